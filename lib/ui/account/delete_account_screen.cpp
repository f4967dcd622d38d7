/*
 * Shows what deleting an account removes and keeps, offers a copy of the data, and deletes after a
 * tick, a password for members and a final dialog. Export and deletion both go through
 * runAction(), which owns the busy flag and the error line, so they cannot overlap. Because a
 * successful deletion takes this page away, confirmAndDelete() collects what it needs for the
 * closing message beforehand. Guests use the same page without the contact line, password field
 * and reset link.
 */
#include "lib/ui/account/delete_account_screen.h"

#include "lib/controller/facades/account_facade.h"
#include "lib/ui/account/account_fields.h"
#include "lib/ui/account/forgot_screen.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/look_parts.h"
#include "toolkit/platform/services.h"

namespace mer {
namespace {

// The account's contact: the e-mail, else the phone number.
std::optional<QString> contactOf(const UserInfo& u) {
    // An empty string counts as missing, so an account with an empty e-mail and a phone number
    // shows the number.
    if (u.email && !u.email->isEmpty()) return u.email;
    if (u.phone && !u.phone->isEmpty()) return u.phone;
    return std::nullopt;
}

// The reset page with the account's e-mail; its answer is not used.
rt::Task<void> openForgot(tk::ContextRef ref, QString email) {
    auto page = tk::Navigator::push<bool>(*ref, tk::pageRoute<bool>(ForgotScreen({.email = email})));
    co_await std::move(page);
}

class DeleteState : public tk::State<DeleteAccountScreen> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        AccountFacade& app = AppScope::of<AccountFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const auto& text = theme.textTheme;
        const MerLook look = MerLook::of(ctx);
        const auto& user = app.user();
        // Decides whether a password is asked for. No user at all is treated like a guest, and
        // confirmAndDelete() applies the same test again, so the two must stay alike.
        const bool member = user.has_value() && !user->isGuest;

        std::vector<tk::WidgetPtr> list;
        list.push_back(tk::Text(l.delIntro(), {.style = text.bodyLarge}));
        if (member) {
            // A member with neither contact gets no line. The isolate keeps an address or a number
            // in its own order inside a right-to-left sentence.
            if (const auto contact = contactOf(*user)) {
                list.push_back(tk::SizedBox({.height = 8}));
                list.push_back(tk::Text(l.accountSignedInAs(ltrIsolate(*contact)),
                                        {.style = text.bodyMedium.merge({.color = look.muted()}), .key = "delete-who"}));
            }
        }
        list.push_back(tk::SizedBox({.height = 12}));
        list.push_back(itemsCard(ctx, merIcon(glyph::delete_), l.delGoes(), l.delGoesList(), merIcon(glyph::remove_circle_outline), "delete-goes"));
        list.push_back(itemsCard(ctx, merIcon(glyph::check_circle), l.delStays(), l.delStaysList(), merIcon(glyph::check), "delete-stays"));
        list.push_back(tk::SizedBox({.height = 12}));
        // Copying needs neither the tick nor the password, and guests can use it too.
        list.push_back(tk::OutlinedButton({.onPressed = busy_ ? tk::VoidCallback() : [this] { copy(); },
                                           .icon = tk::Icon(merIcon(glyph::file_download)),
                                           .child = tk::Text(l.delCopy()),
                                           .key = "delete-copy"}));
        if (member) {
            list.push_back(tk::SizedBox({.height = 16}));
            // This is a plain text field with no form around it, so the only check made on the
            // page is that it is not empty. The empty setState() in onChanged rebuilds the page on
            // each edit; without it canDelete below would keep its old value while the user types.
            list.push_back(tk::TextField(
                {.controller = password_,
                 .decoration = {.labelText = l.delPassword(),
                                .suffixIcon = passwordToggle(show_, l.acctShow(), [this] { setState([&] { show_ = !show_; }); })},
                 .textDirection = tk::TextDirection::ltr,
                 .obscureText = !show_,
                 .autocorrect = false,
                 .enableSuggestions = false,
                 .autofillHints = {QStringLiteral("password")},
                 .onChanged = [this](const QString&) { setState([] {}); },
                 .key = "delete-password"}));
            // An account without an e-mail opens the reset page with an empty text.
            const QString email = user->email.value_or(QString());
            list.push_back(tk::Align(
                {.alignment = tk::Alignment::centerStart(),
                 .child = tk::TextButton({.onPressed = busy_ ? tk::VoidCallback()
                                                             : [this, ref = ctx.ref(), email] {
                                                                   if (!ref) return;
                                                                   run(openForgot(ref, email));
                                                               },
                                          .child = tk::Text(l.forgotLink()),
                                          .key = "delete-forgot"})}));
        }
        // The box reports an optional value; no value counts as not ticked, so doubt never enables
        // deletion.
        list.push_back(tk::CheckboxListTile(
            {.value = sure_,
             .onChanged = busy_ ? std::function<void(std::optional<bool>)>()
                                : [this](std::optional<bool> v) { setState([&] { sure_ = v.value_or(false); }); },
             .title = tk::Text(l.delSure()),
             .key = "delete-sure"}));
        if (error_) {
            list.push_back(tk::Padding(
                {.padding = tk::EdgeInsets::symmetric(0, 6),
                 .child = tk::Row({.children = {tk::Icon(merIcon(glyph::warning), {.size = 20, .color = theme.colorScheme.error}),
                                                tk::SizedBox({.width = 8}),
                                                tk::Expanded(tk::Text(*error_, {.style = text.bodyMedium.merge(
                                                                                     {.color = theme.colorScheme.error}),
                                                                                 .key = "delete-error"}))}})}));
        }
        // A guest needs only the tick. A member with the tick and an empty password still gets an
        // inactive button. The text is not trimmed, so a password of spaces counts as entered.
        const bool canDelete = !busy_ && sure_ && (!member || !password_->text().isEmpty());
        list.push_back(tk::SizedBox({.height = 8}));
        // Shares busy_ with the export, so the spinner also turns here while a copy is being made.
        list.push_back(tk::FilledButton(
            {.onPressed = canDelete ? tk::VoidCallback([this] { remove(); }) : tk::VoidCallback(),
             .icon = busy_ ? tk::WidgetPtr(tk::CircularProgressIndicator({.strokeWidth = 2, .size = 18}))
                           : tk::WidgetPtr(tk::Icon(merIcon(glyph::delete_))),
             .child = tk::Text(l.delButton()),
             .style = {.backgroundColor = theme.colorScheme.error, .foregroundColor = theme.colorScheme.onError,
                       .iconColor = theme.colorScheme.onError},
             .key = "delete-go"}));
        list.push_back(tk::Align(
            {.alignment = tk::Alignment::centerStart(),
             .child = tk::TextButton({.onPressed = [this, ref = ctx.ref()] {
                                          if (ref) run(openLink(*ref, privacyUri()));
                                      },
                                      .child = tk::Text(l.privacyTitle()),
                                      .key = "delete-privacy"})}));

        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.delTitle())}),
                             .body = narrowScroll(560, tk::EdgeInsets::all(16),
                                                  tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                              .children = std::move(list)}))});
    }

private:
    tk::WidgetPtr itemsCard(tk::BuildContext& ctx, tk::IconData icon, const QString& title, const QString& items,
                            tk::IconData itemIcon, const char* key) {
        const auto& text = tk::Theme::of(ctx).textTheme;
        const MerLook look = MerLook::of(ctx);
        std::vector<tk::WidgetPtr> rows{CardTitle({.icon = icon, .title = title}), tk::SizedBox({.height = 8})};
        // The list comes as one translated text with its items separated by a vertical bar:
        // "a|b|c" gives three rows. Empty parts are kept, so "a||b" would show a blank row in the
        // middle.
        for (const QString& item : items.split(u'|')) {
            rows.push_back(tk::Padding(
                {.padding = tk::EdgeInsets::symmetric(0, 4),
                 .child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                   .children = {tk::Icon(itemIcon, {.size = 16, .color = look.muted()}),
                                                tk::SizedBox({.width = 8}),
                                                tk::Expanded(tk::Text(item, {.style = text.bodyMedium}))}})}));
        }
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .children = std::move(rows)}),
                            .key = key});
    }

    using Action = std::function<rt::Task<void>()>;

    // Runs an export or a deletion with the busy flag and the error line.
    rt::Task<void> runAction(Action action) {
        // Set before the action starts, so the buttons are already blocked when it first waits.
        setState([&] {
            busy_ = true;
            error_.reset();
        });
        std::exception_ptr failure;
        try {
            // The action is held by value in this coroutine's frame. That keeps the captures of a
            // coroutine lambda alive while its task is suspended; taking it by reference would
            // leave them dangling.
            co_await action();
        } catch (...) {
            failure = std::current_exception();
        }
        // accountErrorLine() needs a real exception, so success is sorted out first. No line
        // therefore means either success or an unexpected failure.
        const auto line = failure ? accountErrorLine(L10nX::l(context()), failure) : std::nullopt;
        setState([&] {
            if (line) error_ = *line;
            busy_ = false;
        });
        // Only unexpected failures leave this function as exceptions. One with an error line ends
        // it normally, so a caller that must know whether the action succeeded has to record that
        // itself.
        if (failure && !line) std::rethrow_exception(failure);
    }

    void copy() {
        // The facade and the share service are looked up before the task starts, so the lambda
        // needs neither the page nor its context.
        AccountFacade* app = &AppScope::read<AccountFacade>(context());
        std::shared_ptr<tk::ShareService> share = tk::PlatformScope::of(context()).share;
        run(runAction([app, share]() -> rt::Task<void> {
            // If the export fails, sharing is never reached and runAction() deals with the
            // failure.
            const QString json = co_await app->exportAccount();
            co_await share->shareFile(QStringLiteral("Mervane.json"), json.toUtf8(), QStringLiteral("application/json"));
        }));
    }

    void remove() { run(confirmAndDelete(context().ref())); }

    // Order matters here: ask, gather everything for the ending, delete, then leave the page and
    // show the message.
    rt::Task<void> confirmAndDelete(tk::ContextRef ref) {
        const auto& l = L10nX::l(*ref);
        const bool yes = co_await confirmDialog(*ref, l.delButton(), l.delConfirm());
        // Declining leaves the tick, the password and any error line as they were, since busy_ has
        // not been touched yet.
        if (!yes) co_return;
        AccountFacade* app = &AppScope::read<AccountFacade>(context());
        const auto& user = app->user();
        // Stays without a value for a guest. A member's password is passed exactly as typed.
        std::optional<QString> password;
        if (user.has_value() && !user->isGuest) password = password_->text();
        // Taken now: once deleted this page is gone, and the message shows on the first page.
        tk::NavigatorState* nav = tk::Navigator::maybeOf(context());
        // The token tells later whether the navigator still exists. The plain pointer may be used
        // only together with it, and a missing navigator gets an empty token.
        const rt::LiveToken navAlive = nav ? nav->token() : rt::LiveToken();
        tk::ScaffoldMessengerState* messenger = tk::ScaffoldMessenger::maybeOf(context());
        const rt::LiveToken messengerAlive = messenger ? messenger->token() : rt::LiveToken();
        // Copied out now, so showing the message does not depend on looking up texts through this
        // page again.
        const QString done = l.delDone();
        // runAction() also returns normally after a failure with an error line, so its return does
        // not prove the deletion. This flag turns true only after deleteAccount() has finished,
        // and it is shared so that the lambda and this function see the same value.
        auto deleted = std::make_shared<bool>(false);
        auto run = runAction([app, password, deleted]() -> rt::Task<void> {
            co_await app->deleteAccount(password);
            *deleted = true;
        });
        co_await std::move(run);
        // The error line is already on the page, which stays open for another try.
        if (!*deleted) co_return;
        // The navigator and the messenger are checked separately, so losing one does not stop the
        // other's step.
        if (nav && navAlive) nav->popUntilFirst();
        if (messenger && messengerAlive) {
            messenger->hideCurrentSnackBar();
            messenger->showSnackBar(tk::SnackBar({.content = tk::Text(done)}));
        }
    }

    // Read by build() for the button's state and by confirmAndDelete() for the call, after the
    // dialog has been answered.
    std::shared_ptr<tk::TextEditingController> password_ = std::make_shared<tk::TextEditingController>();
    bool sure_ = false;
    bool busy_ = false;
    bool show_ = false;
    std::optional<QString> error_;
};

}  // namespace

std::unique_ptr<tk::StateBase> DeleteAccountScreen::createState() const { return std::make_unique<DeleteState>(); }

}  // namespace mer
