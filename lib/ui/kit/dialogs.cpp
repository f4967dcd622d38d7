/*
 * Asks yes/no questions, shows snack messages and hands phone and chat links to the system.
 * Questions run through confirmDialog(), whose task ends as a plain bool; askDropTyped() builds on
 * it and serves both the navigator's typed input guard and KeepTypedInput. Links start as raw
 * phone text: waNumber() cleans it, the URI builders add it to the shared chat address, and
 * openLink() launches the result. Where work goes on after a wait, the messenger is fetched
 * beforehand together with a token, and the token is tested before the messenger is used again.
 */
#include "lib/ui/kit/dialogs.h"

#include "lib/core/workshop/lenient.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/style.h"
#include "lib/ui/kit/screen_work.h"
#include "toolkit/navigator.h"
#include "toolkit/platform/services.h"
#include "toolkit/scaffold.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QRegularExpression>

namespace mer {

namespace {

// A dialog closed without either button ends with no value, which counts as "no". So callers need
// to tell only true from false.
rt::Task<bool> awaitAnswer(rt::Task<std::optional<bool>> dialog) {
    const std::optional<bool> answer = co_await std::move(dialog);
    co_return answer.value_or(false);
}

// Takes no context, only what it needs from one, because the page may be gone when the system
// answers. An exception from the opener counts as a refusal. The token is tested after the wait,
// since the messenger pointer alone can't show that its owner still exists.
rt::Task<void> launchLink(std::shared_ptr<tk::LinkOpener> links, QUrl uri, tk::ScaffoldMessengerState* messenger,
                          rt::LiveToken messengerAlive, QString failedText) {
    bool ok = false;
    try {
        ok = co_await links->open(std::move(uri));
    } catch (...) {
        ok = false;
    }
    if (ok || !messenger || !messengerAlive) co_return;
    messenger->showSnackBar(tk::SnackBar({.content = tk::Text(failedText)}));
}

// The one stored chat address, built on first use. It is returned by reference so that
// setWhatsappChatBase() can write through it, and each later link uses the new value.
QString& chatBase() {
    static QString base = QStringLiteral("https://wa.me/");
    return base;
}

}  // namespace

// Not a coroutine itself: the context is used while the call runs, and only the dialog's task is
// waited for. The builder captures the three texts by value because it can't rely on this
// function's locals once the call has returned.
rt::Task<bool> confirmDialog(tk::BuildContext& context, QString action, QString message) {
    const QString cancel = L10nX::l(context).cancel();
    auto dialog = tk::showDialog<bool>(context, [action, message, cancel](tk::BuildContext& ctx) -> tk::WidgetPtr {
        const tk::ContextRef ref = ctx.ref();
        return tk::AlertDialog({.content = tk::Text(message),
                                .actions = {tk::TextButton({.onPressed = [ref] {
                                                                // Pops with an explicit false; the test skips the
                                                                // pop when the dialog's context is already gone.
                                                                if (ref) tk::Navigator::pop(*ref, false);
                                                            },
                                                            .child = tk::Text(cancel),
                                                            .key = "confirm-no"}),
                                            tk::FilledButton({.onPressed = [ref] {
                                                                  if (ref) tk::Navigator::pop(*ref, true);
                                                              },
                                                              .child = tk::Text(action),
                                                              .key = "confirm-yes"})}});
    });
    return awaitAnswer(std::move(dialog));
}

rt::Task<bool> askDropTyped(tk::BuildContext& context) {
    const auto& l = L10nX::l(context);
    return confirmDialog(context, l.kitDropTyped(), l.kitDropTypedSure());
}

namespace {

// Every page, sheet and dialog whose fields hold what the user typed asks
// the same question before Escape, its barrier, a drag or the back arrow
// drops it.
[[maybe_unused]] const bool kTypedInputGuard = [] {
    // Runs during static initialization, so including this file in the program installs the guard
    // without a call from start-up code. The bool is there only to give the lambda a place to run;
    // nothing reads it.
    tk::Navigator::setTypedInputGuard([](tk::BuildContext& context) { return askDropTyped(context); });
    return true;
}();

// Refuses the direct back action and decides itself: with nothing typed it pops at once, otherwise
// it asks and pops only on "yes". The flag asking_ keeps it to one open question at a time.
class KeepTypedInputState : public tk::State<KeepTypedInput> {
public:
    tk::WidgetPtr build(tk::BuildContext&) override {
        return tk::PopScope({.canPop = false,
                             .onPopInvoked =
                                 [this](bool didPop) {
                                     // didPop is true when the page has really closed, through
                                     // leave() or the form's own buttons, and then nothing is left
                                     // to do. Only a refused back action leads to leave().
                                     if (!didPop) leave();
                                 },
                             .child = widget().args.child});
    }

private:
    void leave() {
        if (asking_ || !mounted()) return;
        // A missing `typed` callback counts as nothing typed, so such a form closes without a
        // question.
        if (!widget().args.typed || !widget().args.typed()) {
            tk::Navigator::pop(context());
            return;
        }
        // Set before the question starts, so a second back action while the dialog is open returns
        // at the top of leave() and opens no second dialog.
        asking_ = true;
        run(ask());
    }
    rt::Task<void> ask() {
        const bool drop = co_await askDropTyped(context());
        // Cleared after either answer: a user who chose to stay must be asked again at the next
        // back action.
        asking_ = false;
        // Only its own page is closed, and only while that is on top again.
        if (drop && tk::ModalRoute::isOnTop(context())) tk::Navigator::pop(context());
    }
    bool asking_ = false;
};

}  // namespace

std::unique_ptr<tk::StateBase> KeepTypedInput::createState() const { return std::make_unique<KeepTypedInputState>(); }

void showSnack(tk::BuildContext& context, const QString& message) {
    auto* messenger = tk::ScaffoldMessenger::maybeOf(context);
    // Without a messenger above the context the message is dropped silently, so callers need no
    // check of their own.
    if (!messenger) return;
    messenger->hideCurrentSnackBar();
    messenger->showSnackBar(tk::SnackBar({.content = tk::Text(message)}));
}

// The page is held weakly, so a waiting message does not keep a closed route alive.
void showSnack(tk::BuildContext& context, const QString& message, std::weak_ptr<tk::Route> page) {
    auto* messenger = tk::ScaffoldMessenger::maybeOf(context);
    if (!messenger) return;
    messenger->hideCurrentSnackBar();
    messenger->showSnackBar(tk::SnackBar({.content = tk::Text(message), .page = std::move(page)}));
}

rt::Task<bool> shareTextTelling(tk::ContextRef context, QString text) {
    if (!context) co_return false;
    const std::shared_ptr<tk::ShareService> share = tk::PlatformScope::of(*context).share;
    if (!share) co_return false;
    // This, the translated text and the messenger are all fetched before the wait, because the
    // context may no longer exist once sharing ends.
    const bool copies = share->sharedTextIsCopied();
    const QString copied = L10nX::l(*context).shareCopied();
    auto* messenger = tk::ScaffoldMessenger::maybeOf(*context);
    const rt::LiveToken alive = messenger ? messenger->token() : rt::LiveToken();
    const bool sent = co_await share->shareText(std::move(text));
    // The snack appears only if the text was sent, the service works by copying and the messenger
    // is still there. The result is `sent` alone, so a message that could not be shown does not
    // turn a successful share into a failure.
    if (sent && copies && messenger && alive) {
        messenger->hideCurrentSnackBar();
        messenger->showSnackBar(tk::SnackBar({.content = tk::Text(copied)}));
    }
    co_return sent;
}

// Reads everything it needs from the context here and passes it on by value, so the launch itself
// does not depend on the context staying alive.
rt::Task<void> openLink(tk::BuildContext& context, QUrl uri) {
    auto* messenger = tk::ScaffoldMessenger::maybeOf(context);
    rt::LiveToken alive = messenger ? messenger->token() : rt::LiveToken();
    return launchLink(tk::PlatformScope::of(context).links, std::move(uri), messenger, std::move(alive),
                      L10nX::l(context).centerOpenFailed());
}

QUrl phoneUri(const QString& phone) {
    QUrl u;
    u.setScheme(QStringLiteral("tel"));
    u.setPath(phone);
    return u;
}

// Example: "+964 770 123 4567" loses its plus and blanks and stays 9647701234567; "0770 123 4567"
// becomes 07701234567, matches the mobile pattern and gives the same number. No phone at all is
// read as empty text and so ends as none.
std::optional<QString> waNumber(const std::optional<QString>& phone) {
    const QString latin = latinDigits(phone.value_or(QString()));
    QString digits;
    for (const QChar c : latin)
        if (c >= u'0' && c <= u'9') digits += c;
    if (digits.size() < 7) return std::nullopt;
    if (digits.startsWith(QStringLiteral("00"))) return digits.mid(2);
    static const QRegularExpression iraqMobile(QStringLiteral("^0?7\\d{9}$"));
    // The last ten digits are the number without its leading 0, so 07701234567 and 7701234567 both
    // give 9647701234567. A number that doesn't fit the pattern is returned unchanged, without a
    // guess at its country.
    if (iraqMobile.match(digits).hasMatch()) return QStringLiteral("964") + digits.right(10);
    return digits;
}

QString whatsappChatBase() { return chatBase(); }
void setWhatsappChatBase(QString base) { chatBase() = std::move(base); }

// Filters digits but adds no country code and checks no length. A local number should go through
// waNumber() first, as CallRow does.
QUrl whatsappUri(const QString& number) {
    // Arabic-Indic digits count as the digits they are.
    QString digits;
    for (const QChar c : latinDigits(number))
        if (c >= u'0' && c <= u'9') digits += c;
    return QUrl(chatBase() + digits, QUrl::StrictMode);
}

// Example: "a b+c" becomes "a b%2Bc" in the first step and "a+b%2Bc" in the second. In the other
// order the plus signs put in for blanks would be encoded too.
QByteArray formEncoded(const QString& text) {
    // Percent-encoding with the blank kept, then the blank as "+": a "+" of
    // the text itself was encoded as %2B before.
    QByteArray query = QUrl::toPercentEncoding(text, QByteArrayLiteral(" "));
    query.replace(' ', '+');
    return query;
}

// Joined as encoded bytes and parsed with fromEncoded(), so the percent signs are not encoded a
// second time. Empty text still leaves "?text=" at the end, unlike waUri().
QUrl whatsappTextUri(const QString& number, const QString& text) {
    return QUrl::fromEncoded(whatsappUri(number).toEncoded() + "?text=" + formEncoded(text), QUrl::StrictMode);
}

QUrl waUri(const QString& number, const std::optional<QString>& text) {
    const QUrl base = whatsappUri(number);
    // Missing and empty text both give the bare chat link, without a query.
    if (!text || text->isEmpty()) return base;
    // As a URI component: only letters, digits and - _ . ! ~ * ' ( ) stay as they are.
    const QByteArray encoded = QUrl::toPercentEncoding(*text, QByteArrayLiteral("!*'()"));
    // A blank is %20 here, not "+" as in whatsappTextUri(): "Hi (2)" gives "Hi%20(2)".
    return QUrl::fromEncoded(base.toEncoded() + "?text=" + encoded, QUrl::StrictMode);
}

tk::WidgetPtr CallRow::build(tk::BuildContext& context) const {
    const std::optional<QString> clean = waNumber(args.phone);
    // waNumber() already gives none for a missing phone; testing args.phone as well makes its use
    // below plainly valid.
    if (!args.phone || !clean) return tk::SizedBox::shrink();
    const auto& l = L10nX::l(context);
    const tk::ContextRef ref = context.ref();
    // The call keeps the number as it was given, while the chat link needs the cleaned
    // international form.
    const QUrl call = phoneUri(*args.phone);
    const QUrl chat = waUri(*clean, args.text);
    // Makes one press handler per link. Each holds its own copy of the link and a context
    // reference, because the press comes after build() has returned.
    auto open = [ref](QUrl u) {
        return [ref, u] {
            runWhileMounted(ref, [&] { return openLink(*ref, u); });
        };
    };
    return tk::Wrap({.spacing = 8,
                     .runSpacing = 8,
                     .children = {tk::OutlinedButton({.onPressed = open(call),
                                                      .icon = tk::Icon(merIcon(glyph::call), {.size = 18}),
                                                      .child = tk::Text(l.kitCall()),
                                                      .key = "call-row-call"}),
                                  tk::OutlinedButton({.onPressed = open(chat),
                                                      .icon = tk::Icon(merIcon(glyph::chat), {.size = 18}),
                                                      .child = tk::Text(l.kitWhatsapp()),
                                                      .key = "call-row-whatsapp"})}});
}

// Takes its corners from the current style's pill shape, so these buttons follow the theme. The 44
// passed to pill() matches minHeight below; change both together, and the default radius of half
// that height as well.
tk::ButtonStyle codeActionStyle(tk::BuildContext& context) {
    const tk::ShapeBorder pill = MerStyle::of(context).pill(44);
    double radius = 22;  // a stadium of height 44
    // One radius stands for all four corners, taken from topStart. Other shape kinds keep 22.
    if (pill.kind == tk::ShapeBorder::Kind::rounded || pill.kind == tk::ShapeBorder::Kind::bevelled) radius = pill.radii.topStart;
    return tk::ButtonStyle{.radius = radius,
                           .minWidth = 48,
                           .minHeight = 44,
                           .padding = tk::EdgeInsets::symmetric(14, 6),
                           .textStyle = tk::Theme::of(context).textTheme.labelLarge.merge({.fontWeight = 600})};
}

}  // namespace mer
