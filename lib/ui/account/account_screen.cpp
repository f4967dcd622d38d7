/*
 * Draws the sign-in and registration form and carries out the call behind it. One flag switches a
 * single page between the two modes, and the text controllers outlive the switch, so typed text is
 * kept. submit() validates the form, sets the busy flag and starts send(), which ends in one of
 * three ways: it closes the page with true, shows an error line, or passes an unexpected failure
 * on. The reset page opened from here can also close this one with true.
 */
#include "lib/ui/account/account_screen.h"

#include "lib/controller/facades/account_facade.h"
#include "lib/controller/facades/garage_facade.h"
#include "lib/controller/facades/shop_facade.h"
#include "lib/core/notices/usage_meter.h"
#include "lib/core/workshop/lenient.h"
#include "lib/ui/account/account_fields.h"
#include "lib/ui/account/forgot_screen.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"

namespace mer {
namespace {

class AccountState : public tk::State<AccountScreen> {
public:
    // The argument only sets the starting mode; from then on the switch owns register_, and
    // rebuilds keep the user's choice.
    void initState() override { register_ = widget().args.registerMode; }

    // Counted once per screen, not per build.
    void didChangeDependencies() override { usageOpen(usage_, &AppScope::read<GarageFacade>(context()).usage(), QStringLiteral("owner.account")); }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        AccountFacade& app = AppScope::of<AccountFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const MerLook look = MerLook::of(ctx);
        const auto& text = theme.textTheme;

        std::vector<tk::WidgetPtr> col;
        col.push_back(tk::Align({.alignment = tk::Alignment::centerStart(), .child = BrandMark({.size = 44})}));
        col.push_back(tk::SizedBox({.height = 16}));
        col.push_back(tk::Text(l.acctTitle(), {.style = text.headlineSmall.merge({.fontWeight = 600})}));
        col.push_back(tk::SizedBox({.height = 6}));
        // The reason shown depends on which side of the app opened the page, not on the chosen
        // mode.
        col.push_back(tk::Text(widget().args.forShop ? l.acctWhyShop() : l.acctWhyCar(),
                               {.style = text.bodyMedium.merge({.color = look.muted()}), .key = "account-why"}));
        // Shown only when there already is a vehicle in the app, in either mode.
        if (!app.vehicles().empty()) {
            col.push_back(tk::SizedBox({.height = 8}));
            col.push_back(tk::Text(l.acctKeepCar(), {.style = text.bodyMedium, .key = "account-keep"}));
        }
        col.push_back(tk::SizedBox({.height = 18}));
        // While a call runs the switch gets an empty callback, so the mode on screen stays the one
        // that was sent.
        col.push_back(tk::SegmentedButton<bool>(
            {.segments = {{.value = true, .label = l.accountRegister()}, {.value = false, .label = l.accountLogin()}},
             .selected = {register_},
             .onSelectionChanged = busy_ ? std::function<void(const std::set<bool>&)>()
                                         : [this](const std::set<bool>& s) {
                                               // An empty selection has no first element to read,
                                               // so it leaves the mode as it is.
                                               if (s.empty()) return;
                                               setState([&] {
                                                   register_ = *s.begin();
                                                   // An error from the other mode would no longer fit
                                                   // the form, so it goes with the switch.
                                                   error_.reset();
                                               });
                                           },
             .showSelectedIcon = false,
             .keyPrefix = QStringLiteral("account-toggle"),
             .key = "account-toggle"}));
        col.push_back(tk::SizedBox({.height = 18}));

        std::vector<tk::WidgetPtr> fields;
        // The name field exists only when registering. Its controller belongs to the state, so a
        // name typed before switching to sign-in is there again after switching back.
        if (register_) {
            fields.push_back(accountField(
                {.controller = name_,
                 .validator = [&l](const QString& v) -> std::optional<QString> {
                     // A name of spaces alone fails here, which fits send(), where the name is
                     // trimmed before it is sent.
                     if (v.trimmed().isEmpty()) return l.validationRequired();
                     return std::nullopt;
                 },
                 .field = {.decoration = {.labelText = l.acctName()},
                           .keyboardType = tk::TextInputType::name,
                           .textInputAction = tk::TextInputAction::next,
                           .autofocus = true,  // typing goes into the page's first field
                           .autofillHints = {QStringLiteral("name")}},
                 .key = "account-name"}));
        }
        // This is the first field when signing in, so it takes the focus then; when registering,
        // the name field has it. The direction is fixed to left to right because addresses and
        // phone numbers read that way in Arabic and Kurdish too.
        fields.push_back(accountField(
            {.controller = id_,
             .validator = [&l](const QString& v) -> std::optional<QString> {
                 if (!isAccountId(v)) return l.gwIdBad();
                 return std::nullopt;
             },
             .field = {.decoration = {.labelText = l.gwIdField()},
                       .keyboardType = tk::TextInputType::emailAddress,
                       .textInputAction = tk::TextInputAction::next,
                       .textDirection = tk::TextDirection::ltr,
                       .autocorrect = false,
                       .autofocus = !register_,
                       .autofillHints = {QStringLiteral("email"), QStringLiteral("telephoneNumber")}},
             .key = "account-email"}));
        // The length rule applies to signing in as well as registering. The autofill hint follows
        // the mode, so a password manager can tell a new password from a stored one. Toggling
        // show_ rebuilds the field and flips both the obscuring and the eye icon.
        fields.push_back(accountField(
            {.controller = password_,
             .validator = passwordRule(l),
             .field = {.decoration = {.labelText = l.fieldPassword(),
                                      .suffixIcon = passwordToggle(show_, l.acctShow(),
                                                                   [this] { setState([&] { show_ = !show_; }); })},
                       .textInputAction = tk::TextInputAction::done,
                       .textDirection = tk::TextDirection::ltr,
                       .obscureText = !show_,
                       .autocorrect = false,
                       .enableSuggestions = false,
                       .autofillHints = {register_ ? QStringLiteral("newPassword") : QStringLiteral("password")},
                       .onSubmitted = [this](const QString&) {
                           // The keyboard's done action does not go through the submit button, so
                           // it needs its own check against a second call.
                           if (!busy_) submit();
                       }},
             .key = "account-password"}));
        col.push_back(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                  .spacing = 12,
                                  .children = std::move(fields)}));
        // Registering shows a note about the identifier, signing in shows the link to the reset
        // page; the link is inactive while a call runs.
        if (register_) {
            col.push_back(tk::SizedBox({.height = 8}));
            col.push_back(tk::Text(l.gwIdNote(), {.style = text.bodySmall.merge({.color = look.muted()})}));
        } else {
            col.push_back(tk::Align(
                {.alignment = tk::Alignment::centerStart(),
                 .child = tk::TextButton({.onPressed = busy_ ? tk::VoidCallback() : [this] { forgot(); },
                                          .child = tk::Text(l.forgotLink()),
                                          .key = "account-forgot"})}));
        }
        // Set by send() for failures that have a text of their own, and cleared by the next submit
        // or a change of mode.
        if (error_) {
            col.push_back(tk::SizedBox({.height = 8}));
            col.push_back(tk::Text(*error_, {.style = text.bodyMedium.merge({.color = theme.colorScheme.error}),
                                             .key = "account-error"}));
        }
        col.push_back(tk::SizedBox({.height = 16}));
        // The spinner takes the label's place inside the button, whose callback is empty at the
        // same time.
        tk::WidgetPtr submitLabel =
            busy_ ? tk::WidgetPtr(tk::CircularProgressIndicator({.strokeWidth = 2, .size = 20}))
                  : tk::WidgetPtr(tk::Text(register_ ? l.accountRegister() : l.accountLogin()));
        col.push_back(tk::FilledButton({.onPressed = busy_ ? tk::VoidCallback() : [this] { submit(); },
                                        .child = submitLabel,
                                        .key = "account-submit"}));
        if (register_) {
            col.push_back(tk::SizedBox({.height = 16}));
            col.push_back(tk::Text(l.acctPrivacyNote(), {.style = text.bodySmall.merge({.color = look.muted()})}));
            col.push_back(tk::Align(
                {.alignment = tk::Alignment::centerStart(),
                 .child = tk::TextButton({.onPressed = [this, ref = ctx.ref()] {
                                              // The context reference is tested before use, since
                                              // it can outlive the page it points to. This link
                                              // stays active during a call because it touches none
                                              // of the form's state.
                                              if (ref) run(openLink(*ref, privacyUri()));
                                          },
                                          .child = tk::Text(l.privacyTitle()),
                                          .key = "account-privacy"})}));
            col.push_back(tk::SizedBox({.height = 8}));
            // The texts and glyphs are paired by index, so both arrays and the loop's bound of 3
            // must change together.
            const QString benefits[] = {l.acctBenefit1(), l.acctBenefit2(), l.acctBenefit3()};
            const char32_t glyphs[] = {glyph::smartphone, glyph::devices, glyph::group};  // phone, devices, family
            for (int i = 0; i < 3; ++i) {
                col.push_back(tk::Padding(
                    {.padding = tk::EdgeInsets::symmetric(0, 4),
                     .child = tk::Row({.children = {tk::Icon(merIcon(glyphs[i]), {.size = 20, .color = theme.colorScheme.primary}),
                                                    tk::SizedBox({.width = 10}),
                                                    tk::Expanded(tk::Text(benefits[i], {.style = text.bodyMedium}))}})}));
            }
        }

        // The form wraps the whole column, so every field above is checked by one validate() call.
        // Its key is how submit() reaches it.
        return tk::Scaffold(
            {.appBar = tk::AppBar({}),
             .body = narrowScroll(440, tk::EdgeInsets::symmetric(20, 12), tk::Form({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                               .children = std::move(col)}),
                                          .key = form_}))});
    }

private:
    // Nothing is sent unless all the fields pass. Busy is set before the task is started, which
    // closes the way for a second press, and an old error disappears as the new attempt begins.
    void submit() {
        auto* form = form_.currentState();
        if (!form || !form->validate()) return;
        setState([&] {
            busy_ = true;
            error_.reset();
        });
        // The mode and the texts are passed by value, so edits made while the call runs do not
        // change what is sent.
        run(send(context().ref(), register_, id_->text(), password_->text(), name_->text()));
    }

    // Both facades are fetched before the first wait. The failure is kept until after the try
    // block, so registration and sign-in share one ending.
    rt::Task<void> send(tk::ContextRef ref, bool reg, QString id, QString password, QString name) {
        AccountFacade& app = AppScope::read<AccountFacade>(*ref);
        ShopFacade& shop = AppScope::read<ShopFacade>(*ref);
        std::exception_ptr failure;
        try {
            if (reg) {
                const QString t = id.trimmed();
                std::optional<QString> email, phone;
                if (isEmail(t)) email = t;
                else phone = latinDigits(t);
                auto call = app.registerAccount(email, password, name.trimmed(), phone);
                co_await std::move(call);
            } else {
                co_await app.login(signInId(id), password);
                // Someone who has a workshop place but no vehicle is taken to the workshop's side.
                // The test stands after login() because it has to see the state that signing in
                // leaves behind. Registration skips it.
                if (shop.place().has_value() && app.vehicles().empty()) {
                    co_await shop.setShopMode(true);
                }
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            // The page is closed here, so busy_ is left set and the form stays locked on the way
            // out.
            tk::Navigator::pop(context(), true);
            co_return;
        }
        const auto line = accountErrorLine(L10nX::l(context()), failure);
        // Busy is cleared for unexpected failures too, before they are rethrown, so the form can
        // be used again either way.
        setState([&] {
            if (line) error_ = *line;
            busy_ = false;
        });
        // A failure without an error line goes on to whoever runs the task instead of ending
        // silently here.
        if (!line) std::rethrow_exception(failure);
    }

    // Passes on whatever was typed, which may be a phone number or nothing, so the user need not
    // enter it again.
    void forgot() { run(openForgot(context().ref(), id_->text().trimmed())); }

    rt::Task<void> openForgot(tk::ContextRef ref, QString email) {
        auto page = tk::Navigator::push<bool>(*ref, tk::pageRoute<bool>(ForgotScreen({.email = email})));
        // Leaving the reset page with the back action gives no value, which counts as false and
        // keeps this page open. A true closes this page as well, so its opener sees the same
        // result as after a sign-in.
        const std::optional<bool> done = co_await std::move(page);
        if (done.value_or(false)) tk::Navigator::pop(context(), true);
    }

    tk::FormKey form_;
    // The controllers are shared because each build hands copies to the fields' closures. Owned by
    // the state, they keep their text from one build to the next.
    std::shared_ptr<tk::TextEditingController> id_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> password_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> name_ = std::make_shared<tk::TextEditingController>();
    bool register_ = true;
    // True from submit() until send() has failed. The switch, both ways of submitting and the
    // reset link are blocked by it; the text fields are not.
    bool busy_ = false;
    bool show_ = false;
    std::optional<QString> error_;
    UsageSlot usage_;
};

}  // namespace

std::unique_ptr<tk::StateBase> AccountScreen::createState() const { return std::make_unique<AccountState>(); }

}  // namespace mer
