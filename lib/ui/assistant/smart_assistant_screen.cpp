/*
 * Shows the stored assistant review of the current car and asks for another on demand. Opening the
 * screen, agreeing to the consent page, two of the buttons and the pull gesture all end in
 * lookTask, which awaits reviewCar and records progress in busy_ and failure in error_. The review
 * is not held here: list reads it from the facade's assistantView on each build, so the setState
 * that ends a request also brings the result into view. Consent is tested both before the first
 * request and in build, and the two tests must agree.
 */
#include "lib/ui/assistant/smart_assistant_screen.h"

#include "lib/controller/facades/assistant_facade.h"
#include "lib/core/assistant/assistant_repo.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/assistant/assistant_cards.h"
#include "lib/ui/assistant/smart_error_text.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/screen_work.h"
#include "toolkit/controls.h"
#include "toolkit/controls/layout.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

namespace mer {
namespace smart_screen_detail {

class SmartState : public tk::State<SmartAssistantScreen> {
public:
    void initState() override {
        // The first look waits until a frame has been drawn, because lookTask calls setState
        // straight away. The screen may be gone by the time this runs, so mounted is tested before
        // the context is used.
        addPostFrameCallback([this] {
            if (!mounted()) return;
            AssistantFacade& app = AppScope::read<AssistantFacade>(context());
            const std::optional<Vehicle> car = app.currentVehicle();
            if (!car) return;
            // With access available but no consent, nothing is requested and build shows the
            // consent page. When access is not available the look goes ahead without consent.
            if (app.assistantView().access().available && !app.aiConsented()) return;
            // A stored review is shown as it is, even when it is marked outdated. Opening the
            // screen asks for a review only when the car has none.
            if (!app.assistantView().review(car->id)) look(false);
        });
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        AssistantFacade& app = AppScope::of<AssistantFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        const AiAccess& access = app.assistantView().access();
        tk::WidgetPtr body;
        // This is the same test that stops the first look in initState. The page's callback starts
        // the look that was held back there.
        if (access.available && !app.aiConsented())
            body = std::make_shared<AiConsentPage>([this] { look(false); });
        else
            body = list(ctx, app);
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.smartTitle())}), .body = body});
    }

private:
    tk::WidgetPtr list(tk::BuildContext& ctx, AssistantFacade& app) {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const tk::TextStyle small = text.bodySmall.merge({.color = MerLook::of(ctx).muted()});
        const AiAccess& access = app.assistantView().access();
        const std::optional<Vehicle> car = app.currentVehicle();
        // Without a current car there is no review, and the list falls back to the waiting text or
        // the problem card above the buttons.
        const std::optional<AiReview> review = car ? app.assistantView().review(car->id) : std::nullopt;
        std::vector<tk::WidgetPtr> items;
        if (busy_) items.push_back(tk::LinearProgressIndicator({.key = "smart-busy"}));
        if (error_) items.push_back(SectionCard({.child = tk::Text(errorText(ctx)), .key = "smart-problem"}));
        // The waiting text fills the gap when nothing else explains the missing review. The
        // progress bar or the problem card takes its place when there is one.
        if (!review && !busy_ && !error_) items.push_back(tk::Text(l.smartWaiting(), {.key = "smart-waiting"}));
        if (review) {
            std::vector<tk::WidgetPtr> summary{tk::Text(review->summary.isEmpty() ? l.smartNothing() : review->summary, {.key = "smart-summary-text"})};
            // The "nothing" text already replaces an empty summary above, so it is added here only
            // under a summary that has words. The two conditions exclude each other and the text
            // cannot appear twice.
            if (!review->summary.isEmpty() && review->findings.empty()) summary.push_back(tk::Text(l.smartNothing()));
            if (review->generatedAt) summary.push_back(tk::Text(l.smartWhen(fmtDateTime(ctx, review->generatedAt)), {.style = small, .key = "smart-when"}));
            if (review->outdated) summary.push_back(tk::Text(l.smartOutdated(), {.style = small, .key = "smart-outdated"}));
            if (review->byRules())
                summary.push_back(tk::Row({.spacing = 6,
                                           .children = {tk::Icon(merIcon(glyph::verified_user), {.size = 16}), tk::Expanded(tk::Text(l.smartByRules(), {.style = small}))},
                                           .key = "smart-rules"}));
            items.push_back(SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 6, .children = std::move(summary)}),
                                         .key = "smart-summary"}));
            for (std::size_t i = 0; i < review->findings.size(); ++i) items.push_back(std::make_shared<FindingCard>(review->findings[i], int(i)));
        }
        // While a request runs, the button holds an empty callback, so a tap cannot start a second
        // one.
        std::vector<tk::WidgetPtr> buttons{tk::FilledButton({.onPressed = busy_ ? tk::VoidCallback() : [this] { look(true); },
                                                             .child = tk::Text(l.smartAgain()),
                                                             .key = "smart-again"})};
        if (access.available) {
            // A deep look also needs some allowance left: with a limit of 3, a used count of 2
            // keeps the callback and 3 leaves it empty. The plain button above does not look at
            // the count.
            buttons.push_back(tk::OutlinedButton({.onPressed = !busy_ && access.used < access.limit ? [this] { look(true, true); } : tk::VoidCallback(),
                                                  .child = tk::Text(l.smartDeep()),
                                                  .key = "smart-deep"}));
            // The tap comes long after build has returned, so the callback keeps a ref and tests
            // it before opening the route instead of holding on to ctx.
            const tk::ContextRef ref = ctx.ref();
            buttons.push_back(tk::TextButton({.onPressed = [ref] {
                                                  if (ref) openRoute(*ref, AiAskPage{});
                                              },
                                              .child = tk::Text(l.hubAsk()),
                                              .key = "smart-ask"}));
        }
        items.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(buttons)}));
        if (access.available) items.push_back(tk::Text(l.aiLeft(access.used, access.limit), {.style = small, .key = "smart-left"}));
        items.push_back(tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                 .spacing = 6,
                                 .children = {tk::Icon(merIcon(glyph::info), {.size = 16}), tk::Expanded(tk::Text(l.smartLabel(), {.style = small}))},
                                 .key = "smart-label"}));
        // The gesture returns the task itself, not look, so the indicator has something to wait
        // for. It forces a new review but not a deep one.
        return tk::RefreshIndicator({.onRefresh = [this] { return lookTask(true, false); },
                                     .child = tk::ListView({.padding = tk::EdgeInsets::all(16),
                                                            .alwaysScrollable = true,
                                                            .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                                     .spacing = 12,
                                                                                     .children = std::move(items)})}})});
    }

    // Rethrowing is how the stored exception gets its type back. Call this only while error_ is
    // set, as list does, because rethrowing a null pointer is undefined.
    QString errorText(tk::BuildContext& ctx) const {
        try {
            std::rethrow_exception(error_);
        } catch (const std::exception& e) {
            return smartErrorText(ctx, e);
        } catch (...) {
            return L10nX::l(ctx).aiFailed();
        }
    }

    // For callers that cannot await, such as button callbacks: the task is handed to run and
    // control returns at once.
    void look(bool force, bool deep = false) { run(lookTask(force, deep)); }

    rt::Task<void> lookTask(bool force, bool deep) {
        AssistantFacade* app = &AppScope::read<AssistantFacade>(context());
        setState([this] {
            busy_ = true;
            // Clearing the old failure here takes its card away as soon as a new attempt starts.
            error_ = nullptr;
        });
        std::exception_ptr failed;
        try {
            // reviewCar takes deep first and force second, the reverse of lookTask. Both are bool,
            // so a swap would compile without complaint.
            co_await app->reviewCar(deep, force);
        } catch (...) {
            failed = std::current_exception();
        }
        // Both fields change in one setState, so no build shows a finished request without its
        // error. A success stores null.
        setState([&] {
            busy_ = false;
            error_ = failed;
        });
    }

    bool busy_ = false;
    // Null while a request runs and after one that succeeded, otherwise the failure of the last
    // request.
    std::exception_ptr error_;
};

}  // namespace smart_screen_detail

std::unique_ptr<tk::StateBase> SmartAssistantScreen::createState() const { return std::make_unique<smart_screen_detail::SmartState>(); }

}  // namespace mer
