/*
 * Runs both reset stages from one state object: minutes_ stays empty until a code request
 * succeeds, and build picks the fields, the text and the button's action from it. A press or a
 * keyboard submit reaches send or save; both pass through begin, which validates and marks the
 * page busy, and then start a coroutine on copies of the field texts. A failure is stored and
 * handed to end, which frees the controls again, while a successful save closes the page instead.
 * The identifier's controller lives through both stages, so the code is redeemed for the
 * identifier it was requested with.
 */
#include "lib/ui/account/forgot_screen.h"

#include "lib/controller/facades/account_facade.h"
#include "lib/core/workshop/lenient.h"
#include "lib/ui/account/account_fields.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/look.h"

#include <QRegularExpression>

namespace mer {

// The order matters: digits are filtered first and the length is cut afterwards. A pasted "12-34
// 56" becomes 123456; cutting to six characters first would leave "12-34 " and so only four
// digits.
std::vector<tk::FormatterPtr> resetCodeFormatters() {
    static const QRegularExpression digits(QStringLiteral("[0-9\\x{0660}-\\x{0669}\\x{06F0}-\\x{06F9}]"));
    return {tk::formatters::allow(digits), tk::formatters::lengthLimit(6)};
}

namespace {

class ForgotState : public tk::State<ForgotScreen> {
public:
    // Made here because the starting text comes from the widget's arguments; the other two
    // controllers start empty and are made with the object.
    void initState() override { email_ = std::make_shared<tk::TextEditingController>(widget().args.email); }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const auto& text = theme.textTheme;
        const MerLook look = MerLook::of(ctx);
        // The stage is derived, not stored: a separate flag could disagree with minutes_, which
        // the second stage's text dereferences.
        const bool second = minutes_.has_value();

        std::vector<tk::WidgetPtr> col;
        col.push_back(tk::Text(l.forgotTitle(), {.style = text.headlineSmall.merge({.fontWeight = 600})}));
        col.push_back(tk::SizedBox({.height = 8}));
        QString body;
        if (!second) {
            body = l.forgotBody();
        } else {
            // The identifier field is not on screen in this stage, so this is still the text that
            // send trimmed and passed on. Only an email address gets the wording with the minutes;
            // any other identifier gets the phone text, which takes none.
            const QString id = email_->text().trimmed();
            body = isEmail(id) ? l.forgotSent(ltrIsolate(id), ltrIsolate(QString::number(*minutes_))) : l.gwForgotPhone();
        }
        col.push_back(tk::Text(body, {.style = text.bodyMedium.merge({.color = look.muted()}), .key = "forgot-body"}));
        col.push_back(tk::SizedBox({.height = 18}));

        if (!second) {
            col.push_back(accountField(
                {.controller = email_,
                 .validator = [&l](const QString& v) -> std::optional<QString> {
                     if (!isAccountId(v)) return l.gwIdBad();
                     return std::nullopt;
                 },
                 .field = {.decoration = {.labelText = l.gwIdField()},
                           .keyboardType = tk::TextInputType::emailAddress,
                           .textDirection = tk::TextDirection::ltr,
                           .autocorrect = false,
                           .autofillHints = {QStringLiteral("email")},
                           .onSubmitted = [this](const QString&) {
                               // The keyboard can submit without the button, so busy_ is tested
                               // here too; otherwise a second request could start beside the
                               // first.
                               if (!busy_) send();
                           }},
                 .key = "forgot-email"}));
        } else {
            col.push_back(accountField(
                {.controller = code_,
                 .validator = [&l](const QString& v) -> std::optional<QString> {
                     // The formatter caps the length at six, so what fails here is a shorter code.
                     // Each digit it admits takes one QString unit, so size() counts digits.
                     if (v.size() != 6) return l.forgotCodeShort();
                     return std::nullopt;
                 },
                 .field = {.decoration = {.labelText = l.forgotCode()},
                           .keyboardType = tk::TextInputType::number,
                           .textInputAction = tk::TextInputAction::next,
                           .style = {.fontSize = 24, .letterSpacing = 8},
                           .textDirection = tk::TextDirection::ltr,
                           .inputFormatters = resetCodeFormatters(),
                           .autofillHints = {QStringLiteral("oneTimeCode")}},
                 .key = "forgot-code"}));
            col.push_back(tk::SizedBox({.height = 12}));
            col.push_back(accountField(
                {.controller = password_,
                 .validator = passwordRule(l),
                 .field = {.decoration = {.labelText = l.forgotNew(),
                                          .suffixIcon = passwordToggle(show_, l.acctShow(),
                                                                       [this] { setState([&] { show_ = !show_; }); })},
                           .textDirection = tk::TextDirection::ltr,
                           .obscureText = !show_,
                           .autocorrect = false,
                           .enableSuggestions = false,
                           .autofillHints = {QStringLiteral("newPassword")},
                           .onSubmitted = [this](const QString&) {
                               // Same guard as in the first stage: a submit during a running save
                               // is dropped.
                               if (!busy_) save();
                           }},
                 .key = "forgot-password"}));
            col.push_back(tk::SizedBox({.height = 8}));
            // The switch has no callback while a request runs: others_ was copied into that
            // request at its start, so a later flip would not reach it.
            col.push_back(tk::SwitchListTile(
                {.value = others_,
                 .onChanged = busy_ ? std::function<void(bool)>() : [this](bool v) { setState([&] { others_ = v; }); },
                 .title = tk::Text(l.forgotOthers()),
                 .subtitle = tk::Text(l.forgotOthersBody()),
                 .key = "forgot-others"}));
        }
        if (error_) {
            col.push_back(tk::SizedBox({.height = 8}));
            col.push_back(tk::Text(*error_, {.style = text.bodyMedium.merge({.color = theme.colorScheme.error}),
                                             .key = "forgot-error"}));
        }
        col.push_back(tk::SizedBox({.height = 16}));
        tk::WidgetPtr label = busy_ ? tk::WidgetPtr(tk::CircularProgressIndicator({.strokeWidth = 2, .size = 20}))
                                    : tk::WidgetPtr(tk::Text(second ? l.forgotSave() : l.forgotSend()));
        // The closure copies the stage it was built for, and the rebuild after a stage change
        // replaces it, so label and action agree.
        col.push_back(tk::FilledButton({.onPressed = busy_ ? tk::VoidCallback()
                                                           : [this, second] {
                                                                 if (second) save();
                                                                 else send();
                                                             },
                                        .child = label,
                                        .key = "forgot-submit"}));
        if (second) {
            col.push_back(tk::SizedBox({.height = 4}));
            col.push_back(tk::TextButton({.onPressed = busy_ ? tk::VoidCallback()
                                                             : [this] {
                                                                   // Dropping minutes_ is what leads back to the first
                                                                   // stage. The identifier stays in its field for the
                                                                   // next request; the new password and the switch keep
                                                                   // their values too.
                                                                   setState([&] {
                                                                       minutes_.reset();
                                                                       error_.reset();
                                                                   });
                                                                   // Without this the earlier code would still stand in
                                                                   // the field when the second stage is shown again.
                                                                   code_->clear();
                                                               },
                                          .child = tk::Text(l.forgotAgain()),
                                          .key = "forgot-again"}));
        }
        return tk::Scaffold(
            {.appBar = tk::AppBar({}),
             .body = narrowScroll(440, tk::EdgeInsets::symmetric(20, 12), tk::Form({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                               .children = std::move(col)}),
                                          .key = form_}))});
    }

private:
    // Checks the fields of this stage and sets busy; false when a check failed.
    bool begin() {
        // A form that is not built has no state, which counts as a failed check. Only the fields
        // of the stage on screen are in the form, so an empty code does not block the first stage.
        auto* form = form_.currentState();
        if (!form || !form->validate()) return false;
        setState([&] {
            busy_ = true;
            error_.reset();
        });
        return true;
    }

    // Ends busy and shows the failure; a failure of another kind passes on.
    void end(std::exception_ptr failure) {
        // A null failure means success and yields no line, so then only busy_ changes.
        const auto line = failure ? accountErrorLine(L10nX::l(context()), failure) : std::nullopt;
        setState([&] {
            if (line) error_ = *line;
            busy_ = false;
        });
        // Comes after setState, so the controls work again even when the exception leaves the
        // calling coroutine.
        if (failure && !line) std::rethrow_exception(failure);
    }

    void send() {
        if (!begin()) return;
        run(sendCode(context().ref(), email_->text().trimmed()));
    }

    // The parameters are values because the coroutine's frame must own them across the wait.
    rt::Task<void> sendCode(tk::ContextRef ref, QString id) {
        AccountFacade& app = AppScope::read<AccountFacade>(*ref);
        std::exception_ptr failure;
        qint64 minutes = 0;
        try {
            minutes = co_await app.forgotPassword(id);
        } catch (...) {
            // Kept and handled after the handler, so success and failure both leave through end.
            failure = std::current_exception();
        }
        // Set only on success: if the service answers 15, the next build shows the second stage
        // with 15 in its text. After a failure the first stage stays, with the error below its
        // field.
        if (!failure) setState([&] { minutes_ = minutes; });
        end(failure);
    }

    // All inputs are read here, before the first wait, so edits made while the request runs do not
    // alter it.
    void save() {
        if (!begin()) return;
        run(saveCode(context().ref(), email_->text().trimmed(), code_->text(), password_->text(), others_));
    }

    rt::Task<void> saveCode(tk::ContextRef ref, QString id, QString code, QString password,
                            bool others) {
        AccountFacade& app = AppScope::read<AccountFacade>(*ref);
        // The message is shown by the messenger taken now, so it stays after the page closes.
        tk::ScaffoldMessengerState* messenger = tk::ScaffoldMessenger::maybeOf(*ref);
        // The messenger may go away during the request; the raw pointer is used afterwards only if
        // this token still holds.
        const rt::LiveToken messengerAlive = messenger ? messenger->token() : rt::LiveToken();
        // The text is looked up before the wait too, so the message needs nothing from the page's
        // context later.
        const QString done = L10nX::l(*ref).forgotDone();
        std::exception_ptr failure;
        try {
            co_await app.resetPassword(id, code, password, others);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure && messenger && messengerAlive) {
            messenger->hideCurrentSnackBar();
            messenger->showSnackBar(tk::SnackBar({.content = tk::Text(done)}));
        }
        if (!failure) {
            // Returns without calling end, so busy_ stays true and the closing page accepts no
            // second save.
            tk::Navigator::pop(context(), true);
            co_return;
        }
        end(failure);
    }

    // One key serves both stages, as build puts either stage's fields into the same form.
    tk::FormKey form_;
    std::shared_ptr<tk::TextEditingController> email_;
    std::shared_ptr<tk::TextEditingController> code_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> password_ = std::make_shared<tk::TextEditingController>();
    // True from a passed check until end; it blocks the button, the switch and keyboard submits.
    bool busy_ = false;
    bool show_ = false;
    bool others_ = true;
    // Holds the number the service answered with; having a value is what selects the second stage.
    std::optional<qint64> minutes_;
    // Cleared when a new attempt passes its checks, and when the user goes back for another code.
    std::optional<QString> error_;
};

}  // namespace

std::unique_ptr<tk::StateBase> ForgotScreen::createState() const { return std::make_unique<ForgotState>(); }

}  // namespace mer
