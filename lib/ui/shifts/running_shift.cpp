/*
 * Draws the shift that is now running and the sheet that ends it. The running state combines the
 * shift handed in by its widget with the desk's current distance and a stored time, turns them
 * into one report, and derives the money figures from that. A repeating timer, tracker updates and
 * window visibility trigger redraws; the first is stopped while the window is hidden. Taps go the
 * other way, through the desk, in tasks that may outlast the screen, so those tasks carry copies
 * and a liveness token for the messenger rather than the state itself.
 */
#include "lib/controller/facades/drive_facade.h"
#include "lib/core/carlog/places/trip_tracker.h"
#include "lib/core/drive/drive_monitor.h"
#include "lib/core/drive/monitor_config.h"
#include "lib/core/shifts/report_figures.h"
#include "lib/core/shifts/work_desk.h"
#include "lib/core/storage/kv_store.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/look_parts.h"
#include "lib/ui/kit/screen_work.h"
#include "lib/ui/shifts/shift_parts.h"
#include "lib/ui/shifts/shift_views.h"

#include <cmath>

namespace mer {
namespace running_shift_detail {

using Rows = std::vector<tk::WidgetPtr>;
using Controller = std::shared_ptr<tk::TextEditingController>;

// Longest note the end sheet accepts; the field's length formatter enforces it while typing, so
// save() does not check it again.
constexpr int kEndNoteMax = 200;

// Local wall-clock time with both parts padded to two digits, so five past seven gives "07:05" and
// not "7:5".
QString hhmm(rt::Instant at) {
    const auto p = rt::localParts(at);
    return QStringLiteral("%1:%2").arg(p.hour, 2, 10, QLatin1Char('0')).arg(p.minute, 2, 10, QLatin1Char('0'));
}

// The unit word of "km" without a number.
QString kmWord(const AppLocalizations& l) { return l.unitKm(QString()).trimmed(); }

// Keeps the time the figures are drawn at apart from the shift itself: the shift comes from the
// widget, while now_ moves on by itself. Timer and listeners capture this, so dispose() has to
// undo what initState() sets up.
class RunningShiftState : public tk::State<RunningShift> {
public:
    // Takes the first time before anything can draw, then registers both listeners. The timer
    // comes last and depends on the window's state at that moment.
    void initState() override {
        now_ = context().clock().now();
        auto& binding = tk::detail::elementOf(context()).binding();
        visibility_ = &binding.visibilityNotifier();
        visibilityListener_ = visibility_->addListener([this] { visibilityChanged(); });
        DriveFacade& app = AppScope::read<DriveFacade>(context());
        // A weak handle, so this screen does not keep the app alive; dispose() uses it to find out
        // whether tracker_ may still be touched.
        appAlive_ = app.appLifetime();
        tracker_ = &app.tracker();
        trackerListener_ = tracker_->addListener([this] {
            // A distance update redraws the figures at the last drawing's time.
            if (mounted() && shown()) setState();
        });
        // A screen created while the window is hidden starts without a timer; visibilityChanged()
        // starts it when the window is first shown.
        if (binding.visible()) startTimer();
    }

    // Detaches every callback that captures this. The visibility notifier is used without a
    // lifetime test, so the binding has to outlive this state; the tracker gets one through
    // appAlive_.
    void dispose() override {
        if (visibility_) visibility_->removeListener(visibilityListener_);
        // The tracker lives with the app, which may be gone before the screen.
        if (tracker_ && !appAlive_.expired()) tracker_->removeListener(trackerListener_);
        // The repeating callback holds a bare this, so it must not fire after the state is
        // destroyed.
        timer_.cancel();
    }

    // The parent has handed over a possibly changed shift, for example one just paused. The stored
    // time may be almost a full timer interval old, and so earlier than the new pausedAt, hence
    // the fresh reading before the redraw.
    void didUpdateWidget(const RunningShift&) override { now_ = context().clock().now(); }

    // Timers that run now: one while the window is shown, none while hidden.
    bool ticking() const { return timerOn_; }

    // Works out one report first and then builds from top to bottom: the figures panel, quick
    // fares, entry buttons, pause and end, the split and the item lines. The amounts in the panel
    // and the split come from that same report, so they agree with each other within one drawing.
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        DriveFacade& app = AppScope::of<DriveFacade>(ctx);
        WorkDesk* desk = workDeskOf(ctx);
        const QString vehicleId = widget().vehicleId;
        const Shift& shift = widget().shift;
        const bool paused = shift.pausedAt.has_value();
        // The desk's current distance is preferred; without a desk the shift's own figure is used.
        // It may be empty, in which case the distance column shows the no-value text instead of
        // zero.
        const std::optional<double> kmNow = desk ? desk->kmNow(shift) : shift.km();
        // A copy that carries the distance shown on screen, so the report is computed from the
        // same kilometres the driver sees. The widget's shift stays unchanged, and it is that one
        // which is passed to the desk and the sheets.
        Shift live = shift;
        live.measuredKm = kmNow;
        // One shift goes in, so the first report is the one wanted. If the list comes back empty,
        // a blank report with the shift's currency stands in, and front() is not called on an
        // empty vector.
        const std::vector<WorkReport> reports = workReports({live}, now_);
        const WorkReport report = reports.empty() ? WorkReport{.currency = shift.currency} : reports.front();
        const double pocket = reportPocket(report);
        const tk::Color urgent(kShiftUrgent);
        const tk::TextStyle small = theme.textTheme.bodySmall;

        Rows panel;
        // The status line is joined from parts so that a shift without an app leaves no stray
        // separator: state, app if there is one, then the start time.
        QStringList status{paused ? l.shPaused() : l.shRunning()};
        if (shift.app) status << *shift.app;
        // The isolate keeps the digits and colon in order when the surrounding sentence runs right
        // to left.
        status << l.shSinceStart(ltrIsolate(hhmm(shift.startAt)));
        panel.push_back(tk::Row({.mainAxisAlignment = tk::MainAxisAlignment::center,
                                 .spacing = 6,
                                 .children = {tk::Icon(merIcon(paused ? glyph::free_breakfast : shiftModeIcon(shift.mode)), {.size = 18}),
                                              tk::Flexible({.child = tk::Text(status.join(QStringLiteral(" · ")), {.style = theme.textTheme.labelLarge, .key = "shift-status"})})}}));
        panel.push_back(tk::Text(l.shPocket(), {.style = small, .textAlign = tk::TextAlign::center}));
        tk::TextStyle big = theme.textTheme.displaySmall.merge({.fontWeight = 700});
        // Below zero the amount turns to the urgent colour; exactly zero keeps the normal one.
        if (pocket < 0) big = big.merge({.color = urgent});
        panel.push_back(tk::FittedText(fmtMoney(pocket, shift.currency), {.style = big, .textAlign = tk::TextAlign::center, .maxLines = 1, .key = "shift-pocket"}));
        // Without a result from pocketTarget() neither the bar nor its caption is added. With one,
        // the caption is the done text once the target is reached, otherwise the amount left.
        if (const std::optional<PocketTarget> target = pocketTarget(shift.target, pocket)) {
            panel.push_back(tk::LinearProgressIndicator({.value = target->share, .strokeWidth = 9, .key = "shift-target-bar"}));
            panel.push_back(tk::Text(target->reached ? l.shTargetDone() : l.shTodayLeft(fmtMoney(target->left, shift.currency)),
                                     {.style = small, .textAlign = tk::TextAlign::center, .key = "shift-target-left"}));
        }
        QString fares = l.shFares(report.fares);
        // Three equal columns: time, distance and fares. Time is taken from the shift at now_, so
        // it moves with each tick. Distance has exactly one decimal, so 12 reads "12.0" and the
        // width changes little while driving.
        panel.push_back(tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                 .children = {tk::Expanded({.child = ShiftFigure(fmtWorked(l, shift.worked(now_)), l.shTime())}),
                                              tk::Expanded({.child = ShiftFigure(kmNow ? ltrIsolate(fmtNumberIn(QStringLiteral("en"), *kmNow, {.maxDecimals = 1, .minDecimals = 1})) : noValueText(),
                                                                                 l.shDistance() + QStringLiteral(" (") + kmWord(l) + u')')}),
                                              tk::Expanded({.child = ShiftFigure(fares, averageLabel(l, report))})}}));
        // Each rate may be missing on its own, so the line holds one or both, and is left out when
        // there is neither. Rates are rounded to whole currency units: 18.6 per hour is shown as
        // 19.
        const std::optional<double> perHour = reportPerHour(report);
        const std::optional<double> perKm = reportPerKm(report);
        if (perHour || perKm) {
            QStringList rates;
            if (perHour) rates << l.workPerHour(fmtMoney(std::round(*perHour), shift.currency));
            if (perKm) rates << l.finCostPerKm(fmtMoney(std::round(*perKm), shift.currency));
            panel.push_back(tk::Text(rates.join(QStringLiteral(" · ")), {.style = small, .textAlign = tk::TextAlign::center, .key = "shift-rates"}));
        }

        Rows col;
        col.push_back(Panel({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min, .spacing = 8, .children = std::move(panel)})}));

        // One-touch fares
        col.push_back(tk::Text(l.shQuick(), {.style = theme.textTheme.titleSmall}));
        Rows quick;
        // Without a desk the suggestions are worked out from an empty list of shifts.
        const std::vector<Shift> shifts = desk ? desk->shifts(vehicleId) : std::vector<Shift>{};
        // Each chip captures its amount by value, because the tap comes long after this loop has
        // ended. The amount also forms the key, so two chips with the same amount would share one.
        for (const Num& n : usualFares(shifts))
            quick.push_back(tk::ChoiceChip({.label = fmtPlain(n.toDouble()),
                                            .avatar = tk::Icon(merIcon(glyph::add_circle), {.size = 18}),
                                            .onSelected = [this, n](bool) { quickFare(n); },
                                            .showCheckmark = false,
                                            .key = "quick-" + amountText(n)}));
        col.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(quick)}));

        // Large buttons
        const tk::ContextRef ref = ctx.ref();
        // Makes the tap handler for one kind of entry. The returned closure outlives build(), so
        // it owns copies of the vehicle id and shift and reaches the screen through a context
        // reference instead of ctx. A fare passes no kind; the spending buttons name theirs.
        auto sheet = [ref, vehicleId, shift](bool income, std::optional<QString> kind) {
            return [ref, vehicleId, shift, income, kind] {
                runWhileMounted(ref, [&] { return showWorkItemSheet(ref, {.vehicleId = vehicleId, .shift = shift, .income = income, .kind = kind}); });
            };
        };
        // The powertrain changes the icon, the label and the stored kind together: an electric car
        // records "charging", any other value records "fuel".
        const bool bev = app.currentPowertrain() == QStringLiteral("bev");
        col.push_back(tk::Row({.children = {big2(ctx, true, glyph::local_taxi, l.shKFare(), sheet(true, std::nullopt), "shift-fare"),
                                            big2(ctx, false, bev ? glyph::ev_station : glyph::local_gas_station, bev ? l.shKCharging() : l.shKFuel(),
                                                 sheet(false, bev ? QStringLiteral("charging") : QStringLiteral("fuel")), "shift-fuel")}}));
        col.push_back(tk::Row({.children = {big2(ctx, false, glyph::build, l.shKRepair(), sheet(false, QStringLiteral("repair")), "shift-repair"),
                                            big2(ctx, false, glyph::more_horiz, l.shMoneyOut(), sheet(false, QStringLiteral("other")), "shift-spend")}}));
        // Icon and text follow the paused flag of this drawing; the handler looks at the widget's
        // shift again when tapped.
        col.push_back(tk::Row({.spacing = 8,
                               .children = {tk::Expanded({.child = tk::OutlinedButton({.onPressed = [this] { breakOrResume(); },
                                                                                        .icon = tk::Icon(merIcon(paused ? glyph::play_arrow : glyph::free_breakfast)),
                                                                                        .child = tk::Text(paused ? l.shResume() : l.shPause()),
                                                                                        .key = "shift-pause"})}),
                                            tk::Expanded({.child = tk::FilledButton::tonal({.onPressed = [ref, vehicleId, shift] {
                                                                                         // Opens the end sheet with the shift as it was when
                                                                                         // this button was drawn; nothing is ended until that
                                                                                         // sheet is saved.
                                                                                         runWhileMounted(ref, [&] { return showShiftEndSheet(ref, vehicleId, shift); });
                                                                                     },
                                                                                     .icon = tk::Icon(merIcon(glyph::flag)),
                                                                                     .child = tk::Text(l.shEnd()),
                                                                                     .key = "shift-end"})})}}));
        col.push_back(ShiftSplit(report, "shift-split"));
        col.push_back(CardTitle({.icon = merIcon(glyph::list), .title = l.shLines()}));
        // The hint replaces the lines of a shift that has no items yet; the heading above stays in
        // both cases.
        if (shift.items.empty()) col.push_back(tk::Text(l.shEmpty(), {.style = small, .key = "shift-empty"}));
        for (const WorkItem& item : shift.items) col.push_back(WorkItemRow(vehicleId, shift, item));
        return tk::ListView({.padding = tk::EdgeInsets{.left = 16, .top = 8, .right = 16, .bottom = 24},
                             .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 10, .children = std::move(col)})}});
    }

private:
    // One of two equal halves of a button row. The result is wrapped in Expanded, so it has to be
    // a direct child of a Row or another flex parent. The label stays on one line and is cut with
    // an ellipsis, because the height is fixed.
    tk::WidgetPtr big2(tk::BuildContext& ctx, bool filled, char32_t glyph, const QString& label, tk::VoidCallback onTap, const char* key) {
        // The icon and the label in the button's own ink: on the filled
        // button the colour drawn on its fill, on the others the accent.
        const auto& theme = tk::Theme::of(ctx);
        const tk::Color ink = filled ? theme.colorScheme.onPrimary : theme.colorScheme.primary;
        tk::WidgetPtr face = tk::Column({.mainAxisAlignment = tk::MainAxisAlignment::center,
                                         .mainAxisSize = tk::MainAxisSize::min,
                                         .spacing = 4,
                                         .children = {tk::Icon(merIcon(glyph), {.size = 26, .color = ink}),
                                                      tk::Text(label, {.style = theme.textTheme.labelLarge.merge({.color = ink}),
                                                                       .maxLines = 1,
                                                                       .overflow = tk::TextOverflow::ellipsis})}});
        // Both branches are converted to WidgetPtr since the two button types differ and the
        // conditional needs one common type.
        tk::WidgetPtr button = filled ? tk::WidgetPtr(tk::FilledButton({.onPressed = std::move(onTap), .child = face, .key = QString::fromLatin1(key)}))
                                      : tk::WidgetPtr(tk::OutlinedButton({.onPressed = std::move(onTap), .child = face, .key = QString::fromLatin1(key)}));
        return tk::Expanded({.child = tk::Padding({.padding = tk::EdgeInsets::all(4), .child = tk::SizedBox({.height = 76, .child = button})})});
    }

    // Asks the binding each time rather than keeping a flag, so listeners see the state at the
    // moment they run.
    bool shown() { return tk::detail::elementOf(context()).binding().visible(); }

    // Starts the repeating redraw and sets the flag that goes with it. Call it only when no timer
    // is running; initState() and visibilityChanged() both see to that.
    void startTimer() {
        timer_ = rt::Timer(context().clock(), RunningShift::kRedrawEvery, [this] { tick(); }, true);
        timerOn_ = true;
    }

    // Moves the drawing time forward inside setState(), so the redraw that follows uses the new
    // value. A call on an unmounted state does nothing.
    void tick() {
        if (!mounted()) return;
        setState([&] { now_ = context().clock().now(); });
    }

    // Hidden: the timer stops. Shown again: one redraw at once, then every 20 s.
    void visibilityChanged() {
        if (!mounted()) return;
        if (!shown()) {
            timer_.cancel();
            timerOn_ = false;
            return;
        }
        // A second "shown" notice while the timer runs changes nothing, so the rhythm is not
        // restarted.
        if (timerOn_) return;
        // The repeating timer fires first after a whole interval, and the figures may be as old as
        // the time spent hidden. Without this call they would stay stale until then.
        tick();
        startTimer();
    }

    // Decides by pausedAt of the widget's current shift: set means resume, empty means pause. The
    // new state reaches the screen when the parent passes in an updated shift, as nothing is
    // changed locally.
    void breakOrResume() {
        WorkDesk* desk = workDeskOf(context());
        if (!desk) return;
        const Shift& shift = widget().shift;
        if (shift.pausedAt) run(desk->resume(widget().vehicleId, shift));
        else run(desk->pause(widget().vehicleId, shift));
    }

    // Collects the desk, messenger and texts from the context now, while the screen is known to
    // exist; the task that follows does not go back to this state. With no messenger an empty
    // token is passed, and the fare is still added.
    void quickFare(Num amount) {
        WorkDesk* desk = workDeskOf(context());
        if (!desk) return;
        const Shift& shift = widget().shift;
        tk::ScaffoldMessengerState* messenger = tk::ScaffoldMessenger::maybeOf(context());
        run(addQuick(desk, widget().vehicleId, shift, amount, messenger, messenger ? messenger->token() : rt::LiveToken(), &L10nX::l(context())));
    }

    // The fare belongs to the desk; the snack shows only while the messenger is there.
    static rt::Task<void> addQuick(WorkDesk* desk, QString vehicleId, Shift shift, Num amount, tk::ScaffoldMessengerState* messenger,
                                   rt::LiveToken messengerAlive, const AppLocalizations* l) {
        // The fare inherits the app of the shift, so a one-touch entry needs no further questions.
        NewWorkItem fare{.amount = amount, .app = shift.app, .kind = QStringLiteral("fare")};
        // The stored item is needed below: undo removes this very entry, not some other fare with
        // the same amount.
        const WorkItem item = co_await desk->add(vehicleId, shift, std::move(fare));
        // The messenger may have gone during the wait, so its token is tested after it and before
        // the pointer is used.
        if (!messenger || !messengerAlive) co_return;
        // Undo is tied to the messenger's context rather than to this screen's, so leaving the
        // screen does not by itself disable the button.
        const tk::ContextRef appRef = messenger->context().ref();
        // Takes the previous message away first: tapping 10 and then 15 shows the 15 at once, and
        // the undo on display belongs to the latest fare.
        messenger->hideCurrentSnackBar();
        messenger->showSnackBar(tk::SnackBar({.content = tk::Text(l->shAdded(fmtMoney(amount.toDouble(), shift.currency))),
                                              .action = tk::SnackBarAction{.label = l->shUndo(),
                                                                           .onPressed = [appRef, desk, vehicleId, shift, item] {
                                                                               runWhileMounted(appRef, [&] { return desk->remove(vehicleId, shift, item); });
                                                                           }},
                                              .key = "shift-added"}));
    }

    // The time the figures are computed at. It changes on start, on a new widget and on a tick,
    // but not on a tracker update.
    rt::Instant now_;
    rt::Timer timer_;
    // Kept in step with timer_ by startTimer() and visibilityChanged(); it tells a repeated notice
    // from a real change.
    bool timerOn_ = false;
    tk::Listenable* visibility_ = nullptr;
    tk::ListenerId visibilityListener_ = 0;
    // Borrowed from the app and valid only while appAlive_ has not expired.
    TripTracker* tracker_ = nullptr;
    std::weak_ptr<const void> appAlive_;
    int trackerListener_ = 0;
};

// Form for the closing odometer readings and a note. It checks the readings itself, hands the rest
// to a task and closes without waiting for that task.
class EndSheetState : public tk::State<ShiftEndSheet> {
public:
    void initState() override {
        const Shift& s = widget().shift;
        // A known start reading is filled in so it can be corrected here; an unknown one leaves
        // the field blank.
        if (s.startKm) start_->setText(QString::number(*s.startKm));
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        return tk::SingleChildScrollView(
            {.padding = tk::EdgeInsets{.left = 20, .top = 4, .right = 20, .bottom = 20},
             .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                  .mainAxisSize = tk::MainAxisSize::min,
                                  .spacing = 12,
                                  .children = {tk::Text(l.shEndTitle(), {.style = theme.textTheme.titleLarge}),
                                               tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                        .spacing = 12,
                                                        .children = {tk::Expanded({.child = NumberField({.controller = start_, .label = l.shKmStart(), .key = "end-start-km"})}),
                                                                     tk::Expanded({.child = NumberField({.controller = end_, .label = l.shKmEnd(), .errorText = error_, .key = "end-km"})})}}),
                                               tk::TextField({.controller = note_,
                                                              .decoration = {.labelText = l.expNote()},
                                                              .inputFormatters = {tk::formatters::lengthLimit(kEndNoteMax)},
                                                              .key = "end-note"}),
                                               tk::FilledButton({.onPressed = [this] { save(); },
                                                                 .icon = tk::Icon(merIcon(glyph::flag)),
                                                                 .child = tk::Text(l.shEnd()),
                                                                 .key = "end-save"})}})});
    }

private:
    // Checks first, then gathers all that the task needs, starts it and closes the sheet, in that
    // order. Once the sheet is popped its context can no longer be relied on.
    void save() {
        // A second tap while the sheet is closing must not end the shift twice. The flag is set
        // after the check of the readings, so a rejected entry can be corrected and saved again.
        if (saving_) return;
        const std::optional<qint64> startKm = intOf(*start_);
        const std::optional<qint64> endKm = intOf(*end_);
        // Readings are compared only when both are present. A start of 45200 with an end of 45180
        // is refused, 45200 with 45200 passes, and a blank on either side passes too.
        if (startKm && endKm && *endKm < *startKm) {
            setState([&] { error_ = L10nX::l(context()).workKmBad(); });
            return;
        }
        tk::BuildContext& ctx = context();
        WorkDesk* desk = workDeskOf(ctx);
        DriveFacade& app = AppScope::read<DriveFacade>(ctx);
        tk::ScaffoldMessengerState* messenger = tk::ScaffoldMessenger::maybeOf(ctx);
        rt::LiveToken messengerAlive = messenger ? messenger->token() : rt::LiveToken();
        const QString saved = L10nX::l(ctx).shSaved();
        // A copy of the settings, so the choice to stop monitoring with the shift is the one in
        // force at the tap.
        const MonitorConfig config = app.monitor().config();
        saving_ = true;
        if (desk)
            runWhileMounted(ctx.ref(), [&] {
            return ending(desk, &app.monitor(), widget().vehicleId, widget().shift, ShiftEnd{.endKm = endKm, .note = note_->text(), .startKm = startKm},
                          config.withShift, messenger, std::move(messengerAlive), saved);
            });
        tk::Navigator::pop(ctx);
    }

    // Static and fed by value, because the sheet is popped while this runs. The shift is ended
    // first, then monitoring stops if the settings tie the two together, and the message comes
    // after both.
    static rt::Task<void> ending(WorkDesk* desk, DriveMonitor* monitor, QString vehicleId, Shift shift, ShiftEnd end, bool withShift,
                                 tk::ScaffoldMessengerState* messenger, rt::LiveToken messengerAlive, QString saved) {
        co_await desk->end(vehicleId, std::move(shift), std::move(end));
        if (withShift) {
            // Looked up after the shift has ended, so it reflects the monitor's state at that
            // time. Monitoring that is off, or that follows another vehicle, is left alone.
            if (monitor->phase() != MonitorPhase::off && monitor->vehicleId() == vehicleId) {
                co_await monitor->stop();
            }
        }
        if (!messenger || !messengerAlive) co_return;
        messenger->hideCurrentSnackBar();
        messenger->showSnackBar(tk::SnackBar({.content = tk::Text(saved), .key = "shift-saved"}));
    }

    // Shared with the text fields, which get the same controllers on each build, so typed text
    // survives a redraw such as the one that shows the error.
    Controller start_ = std::make_shared<tk::TextEditingController>();
    Controller end_ = std::make_shared<tk::TextEditingController>();
    Controller note_ = std::make_shared<tk::TextEditingController>();
    // Text under the end reading; empty means no error is shown.
    std::optional<QString> error_;
    bool saving_ = false;
};

}  // namespace running_shift_detail

std::unique_ptr<tk::StateBase> RunningShift::createState() const { return std::make_unique<running_shift_detail::RunningShiftState>(); }
std::unique_ptr<tk::StateBase> ShiftEndSheet::createState() const { return std::make_unique<running_shift_detail::EndSheetState>(); }

// Takes its arguments by value, since a coroutine may still need them after the caller has moved
// on. The builder keeps its own copies, so the sheet works on the shift as it was when opened.
rt::Task<void> showShiftEndSheet(tk::ContextRef context, QString vehicleId, Shift shift) {
    // The context may have gone before the task starts; then nothing is opened and the task simply
    // finishes.
    if (!context) co_return;
    auto sheet = tk::showModalBottomSheet(
        *context, [vehicleId, shift](tk::BuildContext&) -> tk::WidgetPtr { return std::make_shared<ShiftEndSheet>(vehicleId, shift); },
        {.showDragHandle = true, .isScrollControlled = true, .name = QStringLiteral("ShiftEndSheet")});
    co_await std::move(sheet);
}

}  // namespace mer
