/*
 * Records a run of the engine and shows it live beside a countdown. Reading starts with the page:
 * initState() opens the live reading, whose passes are gathered in samples_, and a one second
 * timer redraws the clock. The time is counted from the session's start and frozen when reading
 * ends, so waiting for the adapter costs nothing. The finish button closes the page with an
 * EngineRun made from the samples, the time and the answer about the air conditioning.
 */
#include "lib/ui/obd/engine_run_screen.h"

#include "lib/controller/facades/obd_facade.h"
#include "lib/core/buyer/buyer_check.h"
#include "lib/core/obd/link/obd_exception.h"
#include "lib/core/obd/session/basic_reads.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/obd/obd_failure_text.h"
#include "runtime/numbers.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/navigator.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace mer {
namespace engine_run_page {
namespace {

constexpr tk::Color kHotColour{0xFFB42318};
// In degrees Celsius and inclusive: 110 already brings up the warning, 109 does not.
constexpr int kHotC = 110;
// The pause handed to readLive for its passes; it is independent of the one second redraw of the
// clock.
constexpr rt::Micros kRunPause = rt::milliseconds(400);

// Two digits, a leading zero when needed.
QString twoDigits(qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// Has no start button and no second run: one reading belongs to the whole life of the page.
class EngineRunState : public tk::State<EngineRunScreen> {
public:
    // The samples are read until the time limit, the finish button or the
    // page going (which closes their link at once); the countdown starts once
    // the adapter has started.
    void initState() override {
        // The tick changes no field. The remaining time is worked out in build() from the clock,
        // so an empty setState is enough to move the countdown, and once finished_ is set no more
        // redraws are needed.
        clockTimer_.emplace(context().clock(), rt::seconds(1), [this] {
            if (mounted() && !finished_) setState();
        }, true);
        // The time limit is given to readLive as well, which ends the sampling; the countdown on
        // the page only displays it.
        reading_ = obd::readLive(
            AppScope::read<ObdFacade>(context()).sessions(), widget().args.links,
            {.pause = kRunPause, .longest = widget().args.longest, .unheard = obd::Unheard::stopsClosed},
            {.onSession =
                 [this](const obd::ObdSession& session, rt::Instant at) {
                     // startedAt_ is what sets the stopwatch going. Until then elapsed() is zero
                     // and the clock shows the full time.
                     setState([&] {
                         simulated_ = session.simulated;
                         startedAt_ = at;
                     });
                 },
             .onPass = [this](const obd::ObdLive& values, const std::set<int>&) { setState([&] { samples_.add(values); }); },
             .onOver = [this] { setState([this] { finished_ = true; }); }},
            {.onFailed = [this](const obd::ObdException& e) { setState([&] { error_ = e; }); },
             .onEnded =
                 [this] {
                     // The time is frozen before the redraw, so the redraw already shows the final
                     // value. It does nothing if the adapter never started.
                     stopWatch(context().clock());
                     setState();
                 }});
    }

    void dispose() override {
        // Both the reading and the timer call back into this state, so both are dropped here.
        reading_.reset();
        clockTimer_.reset();
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        std::vector<tk::WidgetPtr> list;
        if (simulated_) list.push_back(tk::Align({.alignment = tk::Alignment::centerStart(), .child = SimBadge()}));
        if (error_) list.push_back(SectionCard({.child = tk::Text(obdFailureText(l, *error_)), .key = "run-error"}));
        const std::optional<obd::ObdLive>& last = samples_.last();
        // A missing coolant value counts as 0 and gives no warning. Only the last reading is
        // looked at, so the card goes away when the engine cools, while the highest temperature
        // stays in its row.
        if (last && last->coolant.value_or(0) >= kHotC) {
            list.push_back(SectionCard(
                {.child = tk::Row({.spacing = 12,
                                   .children = {tk::Icon(merIcon(glyph::warning), {.size = 28, .color = kHotColour}),
                                                tk::Expanded({.child = tk::Text(l.buyRunHot(), {.style = text.titleLarge})})}}),
                 .key = "run-hot"}));
        }

        // The count is in microseconds and the division drops the fraction: 125.9 s left gives
        // 125, shown as "02:05". The lower bound of 0 keeps the clock from going negative if the
        // reading runs a little past its limit.
        const qint64 left = std::max<qint64>(0, (widget().args.longest - elapsed()).count()) / 1000000;
        list.push_back(tk::Text(twoDigits(left / 60) + u':' + twoDigits(left % 60),
                                {.style = text.displayMedium.merge({.tabularFigures = true}),
                                 .textAlign = tk::TextAlign::center,
                                 .textDirection = tk::TextDirection::ltr,
                                 .key = "run-clock"}));

        std::vector<tk::WidgetPtr> rows;
        // Adds one line to rows. It is called just for values that are present, so a car that does
        // not report something has no empty line for it.
        const auto row = [&](const QString& label, const QString& value, const char* key) {
            rows.push_back(tk::Row({.spacing = 12,
                                    .children = {tk::Expanded({.child = tk::Text(label)}),
                                                 tk::Text(value, {.style = text.titleMedium.merge({.tabularFigures = true}),
                                                                  .textDirection = tk::TextDirection::ltr,
                                                                  .key = QString::fromLatin1(key)})}}));
        };
        if (last && last->coolant) row(l.obdFreezeCoolant(), fmtNumber(ctx, *last->coolant) + QStringLiteral(" °C"), "run-coolant");
        // Comes from all samples gathered so far, unlike the rows around it, which show the last
        // reading.
        if (const std::optional<qint64> maxC = samples_.maxC()) row(l.buyRunTemp(), fmtNumber(ctx, *maxC) + QStringLiteral(" °C"), "run-max");
        if (last && last->rpm) row(l.obdFreezeRpm(), fmtNumber(ctx, qint64(*last->rpm)), "run-rpm");
        if (last && last->voltage) row(l.liveVoltage(), rt::formatFixed(*last->voltage, 1) + QStringLiteral(" V"), "run-volts");
        // Before the first values arrive there would be nothing in the card, so it is left out.
        if (!rows.empty())
            list.push_back(SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                             .mainAxisSize = tk::MainAxisSize::min,
                                                             .spacing = 10,
                                                             .children = std::move(rows)})}));

        list.push_back(tk::Text(l.buyRunAc(), {.style = text.titleSmall}));
        // The answer has three states: while acCold_ is empty it equals neither true nor false,
        // and neither chip is selected. The chips ignore the bool they are given, so tapping a
        // selected one keeps the answer instead of clearing it.
        list.push_back(tk::Wrap({.spacing = 8,
                                 .runSpacing = 8,
                                 .children = {tk::ChoiceChip({.label = l.buyYes(),
                                                              .selected = acCold_ == true,
                                                              .onSelected = [this](bool) { setState([this] { acCold_ = true; }); },
                                                              .key = "run-ac-yes"}),
                                              tk::ChoiceChip({.label = l.buyNo(),
                                                              .selected = acCold_ == false,
                                                              .onSelected = [this](bool) { setState([this] { acCold_ = false; }); },
                                                              .key = "run-ac-no"})}}));
        // Finishing is possible only when there is a last reading, so a run can't be returned
        // without a sample. It stays possible after the time limit or a failure, with what was
        // gathered.
        if (last)
            list.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                      .child = tk::FilledButton({.onPressed = [this] { finish(); },
                                                                 .icon = tk::Icon(merIcon(glyph::check), {.size = 18}),
                                                                 .child = tk::Text(l.buyRunStop()),
                                                                 .key = "run-finish"})}));

        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.buyStepRun())}),
                             .body = tk::ListView({.padding = tk::EdgeInsets::all(16),
                                                   .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                            .mainAxisSize = tk::MainAxisSize::min,
                                                                            .spacing = 12,
                                                                            .children = std::move(list)})}})});
    }

private:
    // The stopwatch: runs from the adapter's start until sampling ends.
    rt::Micros elapsed() const {
        // The frozen time goes first; otherwise the clock would run on after the sampling has
        // ended.
        if (stoppedAt_) return *stoppedAt_;
        if (!startedAt_) return rt::Micros(0);
        return context().clock().now() - *startedAt_;
    }
    void stopWatch(rt::Clock& clock) {
        // Only the first stop after a start counts, so a repeated call can't lengthen the run.
        if (startedAt_ && !stoppedAt_) stoppedAt_ = clock.now() - *startedAt_;
    }

    void finish() {
        // No setState is needed as the page is closing; the flag just keeps the timer from
        // redrawing it meanwhile.
        finished_ = true;
        // The duration is cut to whole seconds, so 61.9 s is passed as 61. acCold_ may still be
        // empty when the question was not answered.
        tk::Navigator::pop<EngineRun>(context(), samples_.run(elapsed().count() / 1000000, simulated_, acCold_));
    }

    obd::ReadingWatch reading_;
    // Set at the time limit or by the finish button, not by a failure.
    bool finished_ = false;
    std::optional<rt::Timer> clockTimer_;
    std::optional<rt::Instant> startedAt_;
    // A length of time, not a moment, so elapsed() can return it as it is.
    std::optional<rt::Micros> stoppedAt_;
    bool simulated_ = false;
    EngineRunSamples samples_;
    std::optional<bool> acCold_;
    std::optional<obd::ObdException> error_;
};

}  // namespace
}  // namespace engine_run_page

std::unique_ptr<tk::StateBase> EngineRunScreen::createState() const { return std::make_unique<engine_run_page::EngineRunState>(); }

}  // namespace mer
