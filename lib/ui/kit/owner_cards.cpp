/*
 * Builds owner-side widgets: a loader that starts asynchronous work and shows its progress,
 * failure or content, a hint comparing a price with the shared figures, and a card for the next
 * reminder. The loader keeps its own state and redraws through setState as the work starts and
 * ends. The hint and the card hold no state; on each build they read the current vehicle from
 * LogFacade first, because the figures and reminders are looked up by its id.
 */
#include "lib/ui/kit/owner_cards.h"

#include "lib/controller/facades/log_facade.h"
#include "lib/core/carlog/shared_figures.h"
#include "lib/ui/app/app_scope.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/owner/ask_odometer.h"
#include "toolkit/navigator.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/screen_work.h"
#include "toolkit/animation/implicit.h"
#include "toolkit/controls.h"
#include "toolkit/controls/layout.h"

namespace mer {
namespace {

// Awaits the odometer question and drops whatever it yields, giving the Task<void> that the
// reminder card's button starts.
rt::Task<void> askAndForget(tk::ContextRef ref) {
    co_await askOdometer(ref);
}

// Two fields drive the display: loading_ while a load runs, and error_ for the last failure.
// reload() resets both, the completion callbacks settle them, and build() chooses the view from
// them and from hasContent.
class LoaderState : public tk::State<OnlineLoader> {
public:
    // The first load starts with the state. A rebuild with new arguments does not start another by
    // itself; the next reload() picks up the load function the widget has by then.
    void initState() override { reload(); }

    void reload() {
        // The old error is cleared before the work starts, so during a retry the progress display
        // replaces the failure text instead of standing beside it.
        setState([&] {
            loading_ = true;
            error_ = nullptr;
        });
        rt::Task<void> work = start();
        // Success only ends the loading phase: the result is not delivered here, so content
        // appears through the widget's hasContent and builder.
        run(std::move(work), [this] { setState([&] { loading_ = false; }); },
            [this](std::exception_ptr e) {
                setState([&] {
                    error_ = std::move(e);
                    loading_ = false;
                });
            });
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& scheme = tk::Theme::of(ctx).colorScheme;
        const auto& a = widget().args;
        // With content at hand, loading and failure only add a thin bar or a banner above it, so a
        // failed refresh does not hide what is already shown.
        if (a.hasContent) {
            std::vector<tk::WidgetPtr> column;
            if (loading_) column.push_back(tk::SizedBox({.height = 2, .child = tk::LinearProgressIndicator({.key = QStringLiteral("online-progress")})}));
            if (error_) {
                QString text = ownerErrorText(ctx, error_);
                // The time of the cached data is added only when it is known, on the same line
                // after the error.
                if (a.cachedAt) text += QLatin1Char(' ') + l.viewCachedAt(fmtDateTime(ctx, a.cachedAt));
                const tk::Color ink = scheme.onSecondaryContainer;
                column.push_back(tk::AnimatedColor(
                    {.color = scheme.secondaryContainer,
                     .builder = [text, ink](tk::BuildContext&, tk::Color c) -> tk::WidgetPtr {
                         return tk::Container({.padding = tk::EdgeInsets::symmetric(16, 8),
                                               .color = c,
                                               .child = tk::Row({.spacing = 8,
                                                                 .children = {tk::Icon(merIcon(glyph::error), {.size = 18, .color = ink}),
                                                                              tk::Expanded(tk::Text(text, {.style = {.color = ink}}))}})});
                     },
                     .key = QStringLiteral("online-error")}));
            }
            // Without a builder an empty box takes the remaining height, which keeps the column's
            // layout the same.
            column.push_back(tk::Expanded(a.builder ? a.builder(ctx) : tk::WidgetPtr(tk::SizedBox::shrink())));
            return tk::RefreshIndicator({.onRefresh = [this]() -> rt::Task<void> { return refreshed(); },
                                         .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .children = column}),
                                         .key = QStringLiteral("online-refresh")});
        }
        if (loading_) return tk::Center(tk::CircularProgressIndicator({.key = QStringLiteral("online-spinner")}));
        // Reached when there is no content and no load is running. A load that succeeded but left
        // hasContent false has no error to show, so the online-only text stands in.
        const QString message = error_ ? ownerErrorText(ctx, error_) : l.onlineOnly();
        return tk::Center(tk::Padding(
            {.padding = tk::EdgeInsets::all(24),
             .child = tk::Column({.mainAxisAlignment = tk::MainAxisAlignment::center,
                                  .mainAxisSize = tk::MainAxisSize::min,
                                  .spacing = 12,
                                  .children = {tk::Text(message, {.textAlign = tk::TextAlign::center, .key = QStringLiteral("online-message")}),
                                               tk::OutlinedButton({.onPressed = [this] { reload(); },
                                                                   .icon = tk::Icon(merIcon(glyph::refresh)),
                                                                   .child = tk::Text(l.retry()),
                                                                   .key = QStringLiteral("online-retry")})}})}));
    }

private:
    // The caller's load; one that throws at once fails like one that fails later.
    rt::Task<void> start() { return runLoad(widget().args.load); }
    // The function is taken by value so that the coroutine owns it: the callable stays alive
    // across the co_await even if the widget that supplied it is replaced meanwhile. An empty
    // function finishes at once as a success.
    static rt::Task<void> runLoad(std::function<rt::Task<void>()> load) {
        if (!load) co_return;
        co_await load();
    }

    // Pull to refresh: a new load; the indicator goes when it is started.
    rt::Task<void> refreshed() {
        // This is a plain function, not a coroutine, so reload() runs as soon as it is called. The
        // returned task wraps an empty function and is not tied to the real load, whose progress
        // is shown by loading_ instead.
        reload();
        return runLoad({});
    }

    bool loading_ = true;
    std::exception_ptr error_;
};

}  // namespace

// Turns the numeric result of judge() into a verdict: 2 is far above, 1 above and -1 below, while
// 0 or any other number counts as usual. Without a price nothing is judged.
PriceVerdict priceVerdict(const PriceFigure& figure, std::optional<double> price) {
    if (!price) return PriceVerdict::none;
    switch (figure.judge(*price)) {
        case 2: return PriceVerdict::farAbove;
        case 1: return PriceVerdict::above;
        case -1: return PriceVerdict::below;
        default: return PriceVerdict::usual;
    }
}

QString priceHintText(const AppLocalizations& l, PriceVerdict verdict, const QString& range) {
    switch (verdict) {
        case PriceVerdict::farAbove: return l.priceFarAbove(range);
        case PriceVerdict::above: return l.priceAbove(range);
        case PriceVerdict::below: return l.priceBelow(range);
        case PriceVerdict::usual: return l.priceUsual(range);
        case PriceVerdict::none: break;
    }
    // Only the none verdict gets here, so before a price is entered the hint still states the
    // range, without a judgement.
    return l.priceRange(range);
}

// Takes no space unless there is a current vehicle and a figure for this category in this
// currency. The figure is looked up by currency, so a price is not compared with a range in
// another one.
tk::WidgetPtr PriceHint::build(tk::BuildContext& context) const {
    LogFacade& app = AppScope::of<LogFacade>(context);
    const auto vehicle = app.currentVehicle();
    if (!vehicle) return tk::SizedBox::shrink();
    const std::optional<PriceFigure> figure = app.sharedFigures().prices(vehicle->id).of(args.category, args.currency);
    if (!figure) return tk::SizedBox::shrink();
    // The range is isolated as left-to-right text so that the low figure stays before the high one
    // inside a right-to-left sentence.
    const QString range = ltrIsolate(fmtNumber(context, figure->low) + QStringLiteral(" \u2013 ") + fmtNumber(context, figure->high));
    const PriceVerdict verdict = priceVerdict(*figure, args.price);
    const auto& text = tk::Theme::of(context).textTheme;
    // Only farAbove gets the warning icon and its fixed colour; above shares the plain information
    // icon with the other verdicts and differs in wording alone.
    const tk::WidgetPtr icon = verdict == PriceVerdict::farAbove ? tk::Icon(merIcon(glyph::warning), {.size = 16, .color = tk::Color(0xFFB7791F)})
                                                                 : tk::Icon(merIcon(glyph::info), {.size = 16});
    return tk::Padding({.padding = tk::EdgeInsetsDirectional{.top = 6},
                        .child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                          .spacing = 6,
                                          .children = {icon, tk::Expanded(tk::Text(priceHintText(L10nX::l(context), verdict, range),
                                                                                   {.style = text.bodySmall, .key = QStringLiteral("price-hint")}))}})});
}

// States are matched by their exact text, and one that is not listed falls back to grey rather
// than failing.
tk::Color reminderStateColour(const QString& state) {
    if (state == u"overdue") return tk::Color(0xFFC2410C);
    if (state == u"due_soon") return tk::Color(0xFFB7791F);
    if (state == u"upcoming") return tk::Color(0xFF2B6CB0);
    return tk::Color(0xFF5F6272);
}

tk::WidgetPtr NextReminderCard::build(tk::BuildContext& context) const {
    LogFacade& app = AppScope::of<LogFacade>(context);
    const auto& l = L10nX::l(context);
    const auto& text = tk::Theme::of(context).textTheme;
    const auto vehicle = app.currentVehicle();
    std::optional<RemindersInfo> view;
    if (vehicle) view = app.ownerLog().reminders(vehicle->id);
    // Empty both when there is no reminder information, as without a vehicle, and when the
    // information holds no next reminder; the checks on view below tell the two apart.
    const std::optional<Reminder> next = view ? view->next() : std::nullopt;

    std::vector<tk::WidgetPtr> rows;
    rows.push_back(CardTitle({.icon = merIcon(glyph::alarm),
                              .title = l.homeReminderTitle(),
                              .trailing = next ? tk::WidgetPtr(StateChip({.text = reminderStateLabel(l, next->state),
                                                                          .colour = reminderStateColour(next->state)}))
                                               : tk::WidgetPtr()}));
    if (!next) {
        rows.push_back(tk::Text(l.homeNoReminder(), {.key = "reminder-none"}));
        // The missing-plan line needs loaded information that says so; without a vehicle only the
        // general no-reminder text appears.
        if (view && !view->hasPlan) rows.push_back(tk::Text(l.remNoPlan(), {.style = text.bodySmall, .key = "reminder-no-plan"}));
    } else {
        rows.push_back(tk::Text(next->title, {.style = text.bodyLarge, .key = "reminder-next"}));
        for (const QString& line : reminderDueLines(l, *next)) rows.push_back(tk::Text(line, {.style = text.bodySmall}));
        rows.push_back(tk::Text(reminderBasisText(l, *next), {.style = text.bodySmall}));
    }
    // Independent of the branch above: the odometer row can follow a reminder or the no-reminder
    // text.
    if (view && view->needsOdometer) {
        // The button is pressed after build() has returned, so its callback keeps a ContextRef by
        // value instead of the context reference.
        const tk::ContextRef ref = context.ref();
        rows.push_back(tk::Row({.spacing = 8,
                                .children = {tk::Icon(merIcon(glyph::speed), {.size = 18}),
                                             tk::Expanded(tk::Text(l.remOdometerStale(), {.style = text.bodySmall})),
                                             tk::TextButton({.onPressed = [ref] {
                                                                 runWhileMounted(ref, [&] { return askAndForget(ref); });
                                                             },
                                                             .child = tk::Text(l.remUpdateOdometer()),
                                                             .key = "reminder-update-odometer"})}}));
    }
    const tk::ContextRef ref = context.ref();
    // The tap handler is set in every state, so the reminders page can be opened from here even
    // when no reminder is shown.
    return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                             .mainAxisSize = tk::MainAxisSize::min,
                                             .spacing = 6,
                                             .children = rows}),
                        .onTap = [ref] {
                            runWhileMounted(ref, [&] { return pushRoute(ref, RemindersPage{}); });
                        },
                        .padding = tk::EdgeInsets::all(16),
                        .key = "card-reminder"});
}

std::unique_ptr<tk::StateBase> OnlineLoader::createState() const { return std::make_unique<LoaderState>(); }

}  // namespace mer
