/*
 * Links a car screen to the account in two requests with a question between them. The entered code
 * is first checked, the answer is shown to the user for confirmation, and only a yes sends the
 * same code again to pair. The state moves between a form and a done page: build() shows the form
 * until a linked device is stored, and link() drives the busy flag and the problem text that the
 * form reads. Typed text passes two formatters before it reaches the controller that link() takes
 * the code from.
 */
#include "lib/ui/devices/pair_car_screen.h"

#include "lib/controller/facades/account_facade.h"
#include "lib/core/links/app_links.h"
#include "lib/core/records/garage.h"
#include "lib/core/service/api_errors.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/devices/platform_label.h"
#include "lib/ui/jobscan/code_field.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "toolkit/controls.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QRegularExpression>
#include <utility>

namespace mer {
namespace {
namespace devices_pair {

// Colour of the check mark on the done page.
constexpr quint32 kDoneGreen = 0xFF2E9E5B;

// Keeps only letters, digits and the hyphen of a typed code.
class CodeCharacters : public tk::TextInputFormatter {
public:
    // Filters the whole new text on each edit, so pasted text is treated like typed text: "ab
    // c_d-1" becomes "abcd-1". Case is left alone here. The pattern is static and so is built
    // once.
    tk::TextEditingValue formatEditUpdate(const tk::TextEditingValue&, const tk::TextEditingValue& v) const override {
        static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9-]"));
        tk::TextEditingValue out = v;
        out.text = QString(v.text).remove(other);
        return out;
    }
};

// The confirmation before a car screen is linked.
rt::Task<bool> askToLink(tk::BuildContext& context, CarScreenCheck check) {
    // The platform name and set-up time come from the check's answer, so the user can compare them
    // with the screen at hand before agreeing.
    const auto& l = L10nX::l(context);
    const QString who = platformLabel(l, check.platform);
    // Without a set-up time there is no text, and the dialog leaves that line out.
    const std::optional<QString> setUp = check.setUpAt ? std::optional<QString>(l.pairSetUp(fmtDateTime(context, check.setUpAt))) : std::nullopt;
    // The texts are captured by value, so the builder does not depend on the locals of this
    // coroutine.
    auto dialog = tk::showDialog<bool>(context, [who, setUp](tk::BuildContext& ctx) -> tk::WidgetPtr {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        // The buttons hold a reference to the dialog's own context and test it before closing, so
        // a press after the dialog has gone does nothing.
        const tk::ContextRef ref = ctx.ref();
        return tk::AlertDialog(
            {.title = tk::Column({.mainAxisSize = tk::MainAxisSize::min,
                                  .spacing = 8,
                                  .children = {tk::Icon(merIcon(glyph::security), {.size = 32}), tk::Text(l.pairConfirmTitle())}}),
             .content = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                    .mainAxisSize = tk::MainAxisSize::min,
                                    .spacing = 8,
                                    .children = {tk::Text(who, {.style = text.titleMedium, .key = QStringLiteral("pair-who")}),
                                                 setUp ? tk::Text(*setUp, {.style = text.bodySmall, .key = QStringLiteral("pair-set-up")}) : tk::WidgetPtr(),
                                                 tk::Text(l.pairConfirm()),
                                                 tk::Text(l.pairWarning(), {.style = text.bodyMedium.merge({.fontWeight = 600}),
                                                                            .key = QStringLiteral("pair-warning")})}}),
             .actions = {tk::TextButton({.onPressed = [ref] {
                                             if (ref) tk::Navigator::pop(*ref, false);
                                         },
                                         .child = tk::Text(l.cancel()),
                                         .key = QStringLiteral("pair-no")}),
                         tk::FilledButton({.onPressed = [ref] {
                                               if (ref) tk::Navigator::pop(*ref, true);
                                           },
                                           .child = tk::Text(l.pairYes()),
                                           .key = QStringLiteral("pair-yes")})}});
    });
    const std::optional<bool> answer = co_await std::move(dialog);
    // A dialog closed without pressing either button gives no answer, which counts as no; only an
    // explicit yes links the screen.
    co_return answer.value_or(false);
}

class PairCarState : public tk::State<PairCarScreen> {
public:
    void initState() override {
        // A code handed to the page only fills the field. Nothing is sent until the user presses
        // the button, so a prefilled code goes through the same check and confirmation as a typed
        // one.
        const auto& given = widget().args.code;
        code_ = std::make_shared<tk::TextEditingController>(given ? formatPairingCode(*given) : QString());
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        std::vector<tk::WidgetPtr> list;
        // linked_ alone decides which page is shown, and it is never reset, so the done page stays
        // until the screen is closed.
        if (!linked_) {
            list.push_back(tk::Text(l.pairIntro(), {.key = QStringLiteral("pair-intro")}));
            list.push_back(tk::TextField({.controller = code_,
                                          .decoration = {.labelText = l.pairCodeLabel(), .hintText = QStringLiteral("ABCD-EFGH")},
                                          .style = text.headlineSmall.merge({.letterSpacing = 4}),
                                          .textAlign = tk::TextAlign::center,
                                          .textDirection = tk::TextDirection::ltr,
                                          .autocorrect = false,
                                          .enableSuggestions = false,
                                          .maxLength = kCodeFieldLength,
                                          .inputFormatters = {std::make_shared<CodeCharacters>(), pairingCodeFormatter()},
                                          .onChanged = [this](const QString&) { setState([] {}); },
                                          .key = QStringLiteral("pair-code")}));
            if (problem_)
                list.push_back(tk::Text(*problem_, {.style = text.bodyMedium.merge({.color = tk::Theme::of(ctx).colorScheme.error}),
                                                    .key = QStringLiteral("pair-problem")}));
            // Computed afresh in each build, which is why the field's onChanged calls setState
            // with nothing to change. The length is taken from the cleaned code, not the raw field
            // text: 7 characters leave the button off, 8 turn it on, and a running request turns
            // it off again.
            const bool ready = !busy_ && cleanPairingCode(code_->text()).size() == 8;
            // When not ready, the button gets an empty callback, so there is nothing for a press
            // to run.
            list.push_back(tk::FilledButton({.onPressed = ready ? tk::VoidCallback([this] { run(link()); }) : tk::VoidCallback(),
                                             .icon = busy_ ? tk::WidgetPtr(tk::CircularProgressIndicator({.strokeWidth = 2, .size = 18}))
                                                           : tk::WidgetPtr(tk::Icon(merIcon(glyph::link), {.size = 18})),
                                             .child = tk::Text(l.pairAction()),
                                             .key = QStringLiteral("pair-link")}));
            list.push_back(tk::Text(l.pairWhere(), {.style = text.bodySmall}));
        } else {
            list.push_back(tk::Center(tk::Icon(merIconFill(glyph::check_circle), {.size = 56, .color = tk::Color(kDoneGreen)})));
            list.push_back(tk::Text(l.pairDone(), {.style = text.titleLarge, .textAlign = tk::TextAlign::center, .key = QStringLiteral("pair-done")}));
            list.push_back(tk::Text(l.pairDoneHint(), {.textAlign = tk::TextAlign::center}));
            list.push_back(tk::FilledButton({.onPressed = [this] {
                                                 if (mounted()) tk::Navigator::pop(context());
                                             },
                                             .child = tk::Text(l.pairClose()),
                                             .key = QStringLiteral("pair-close")}));
        }
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.pairTitle())}),
                             .body = tk::ListView({.padding = tk::EdgeInsets::symmetric(16, 12),
                                                   .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                            .mainAxisSize = tk::MainAxisSize::min,
                                                                            .spacing = 12,
                                                                            .children = std::move(list)})}})});
    }

private:
    // Checks the code, asks the user, then pairs. busy_ is true only while one of the two requests
    // runs, and each way out of this method leaves it false.
    rt::Task<void> link() {
        // The button's state changes only with the next build, so the flag is tested here too and
        // a quick second press cannot start another request. The mounted test must come before
        // context() is used.
        if (busy_ || !mounted()) co_return;
        AccountFacade* app = &AppScope::read<AccountFacade>(context());
        // Read once and kept, so the code that is paired is the one that was checked, even if the
        // field is edited in between.
        const QString code = cleanPairingCode(code_->text());
        setState([&] {
            busy_ = true;
            problem_.reset();
        });
        std::optional<QString> problem;
        try {
            const CarScreenCheck answer = co_await app->checkCarScreen(code);
            // Cleared before the question is shown, so the form is not left waiting behind the
            // dialog and a no can simply return.
            setState([&] { busy_ = false; });
            // A screen that is linked already ends here with a message; neither the question nor
            // the pairing request follows.
            if (answer.alreadyLinked) {
                setState([&] { problem_ = L10nX::l(context()).pairAlready(); });
                co_return;
            }
            const bool yes = co_await askToLink(context(), answer);
            if (!yes) co_return;
            // Set again for the second request, which starts only after a yes.
            setState([&] { busy_ = true; });
            LinkedDevice device = co_await app->pairCarScreen(code);
            // Both fields change in one step: storing the device switches build() to the done
            // page.
            setState([&] {
                linked_ = std::move(device);
                busy_ = false;
            });
            co_return;
        } catch (const ApiException& e) {
            const auto& l = L10nX::l(context());
            // The service's code for a bad pairing code gets its own text; other service errors
            // use the general one.
            problem = e.code() == u"pairing_invalid" ? l.pairInvalid() : errorText(l, e);
        } catch (const NetworkException&) {
            problem = L10nX::l(context()).shareCarNeedsOnline();
        } catch (...) {
            // Other failures are passed on to the caller, but the flag is cleared first; otherwise
            // the button would stay off with its spinner. No problem text is set for them.
            setState([&] { busy_ = false; });
            throw;
        }
        // Reached only from the two handlers that set a problem, since each path through the try
        // block returns by itself. Both requests share this ending, so a failed pairing reads the
        // same as a failed check.
        setState([&] {
            busy_ = false;
            problem_ = problem;
        });
    }

    // Shared with the text field: the field writes it, and build() and link() read it.
    std::shared_ptr<tk::TextEditingController> code_;
    bool busy_ = false;
    // Cleared at the start of each attempt, so an old message does not stand beside a new request.
    std::optional<QString> problem_;
    std::optional<LinkedDevice> linked_;
};

}  // namespace devices_pair
}  // namespace

std::unique_ptr<tk::StateBase> PairCarScreen::createState() const { return std::make_unique<devices_pair::PairCarState>(); }

}  // namespace mer
