/*
 * Builds the OBD screen, where one set of adapter settings serves both a code reading done in
 * place and a dozen or so tools opened on top of it. Button callbacks pass through chosenLink,
 * which waits for the adapter, checks the port, stores the settings and yields a LinkFactory; mode
 * watch skips that path and writes the settings into the drive monitor's configuration. A reading
 * reports back through callbacks that set busy_, step_, scan_ and error_, from which build then
 * draws the progress, the failure or the result. The adapter hold must be requested in initState,
 * before a link is asked for, because chosenLink waits on the future taken from it.
 */
#include "lib/ui/obd/obd_screen.h"

#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/controller/facades/drive_facade.h"
#include "lib/controller/facades/obd_facade.h"
#include "lib/core/buyer/buyer_check.h"
#include "lib/core/buyer/catalyst_verdict.h"
#include "lib/core/drive/drive_monitor.h"
#include "lib/core/drive/monitor_config.h"
#include "lib/core/notices/usage_meter.h"
#include "lib/core/obd/basic/obd_scan.h"
#include "lib/core/obd/link/obd_exception.h"
#include "lib/core/obd/link/obd_link.h"
#include "lib/core/obd/records/obd_choices.h"
#include "lib/core/obd/session/obd_sessions.h"
#include "lib/core/storage/kv_store.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/obd/battery_test_screen.h"
#include "lib/ui/obd/catalyst_check_screen.h"
#include "lib/ui/obd/engine_run_screen.h"
#include "lib/ui/obd/live_screen.h"
#include "lib/ui/obd/obd_failure_text.h"
#include "lib/ui/obd/obd_result.h"
#include "lib/ui/obd/odometer_read_screen.h"
#include "lib/ui/pro/pro_live_screen.h"
#include "lib/ui/pro/pro_scan_screen.h"
#include "runtime/clock.h"
#include "runtime/json.h"
#include "runtime/task.h"
#include "toolkit/controls.h"
#include "toolkit/navigator.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace mer {

namespace {

// The one caller is the hand-over button; the reading button names its search icon directly. The
// switch has no default, so a compiler can warn when a new mode lacks an icon.
char32_t modeIcon(ObdMode mode) {
    switch (mode) {
        case ObdMode::scan:
        case ObdMode::inspect: return glyph::search;
        case ObdMode::live: return glyph::speed;
        case ObdMode::battery: return glyph::battery_charging_full;
        case ObdMode::catalyst: return glyph::eco;
        case ObdMode::run: return glyph::timer;
        case ObdMode::watch: return glyph::visibility;
        case ObdMode::odometer: return glyph::directions_car;
        case ObdMode::full: return glyph::fact_check;
        case ObdMode::tests: return glyph::assignment_turned_in;
        case ObdMode::computers: return glyph::developer_board;
        case ObdMode::record: return glyph::fiber_manual_record;
    }
    // Reached only by a value that is none of the enumerators; it keeps each path returning an
    // icon.
    return glyph::search;
}

// Modes scan and inspect share a title, since both run the same reading and differ in what happens
// to the scan afterwards.
QString modeTitle(const AppLocalizations& l, ObdMode mode) {
    switch (mode) {
        case ObdMode::scan:
        case ObdMode::inspect: return l.toolObd();
        case ObdMode::live: return l.hubLive();
        case ObdMode::battery: return l.hubBattery();
        case ObdMode::catalyst: return l.catTitle();
        case ObdMode::run: return l.buyStepRun();
        case ObdMode::watch: return l.monPick();
        case ObdMode::odometer: return l.merTitle();
        case ObdMode::full: return l.oxFull();
        case ObdMode::record: return l.oxRecord();
        case ObdMode::tests: return l.oxTests();
        case ObdMode::computers: return l.oxComputers();
    }
    return l.toolObd();
}

QString stepText(const AppLocalizations& l, obd::ObdStep step) {
    switch (step) {
        case obd::ObdStep::adapter: return l.obdStepAdapter();
        case obd::ObdStep::vehicle: return l.obdStepVehicle();
        case obd::ObdStep::lamp: return l.obdStepLamp();
        case obd::ObdStep::stored: return l.obdStepStored();
        case obd::ObdStep::pending: return l.obdStepPending();
        case obd::ObdStep::permanent: return l.obdStepPermanent();
        case obd::ObdStep::freeze: return l.obdStepFreeze();
    }
    // A value outside the enumerators gives an empty text, so the step line would show blank.
    return {};
}

// The port as typed, Arabic-Indic digits read as ASCII; none when it is not
// a whole number in the TCP range.
std::optional<int> portOf(const QString& typed) {
    // The range is tested on the 64-bit value before it is narrowed to int. "35000" gives 35000,
    // while "0" and "70000" give none. A huge input such as 4295002296 is refused too; narrowed
    // first, it could have wrapped round to 35000.
    const std::optional<qint64> port = intOf(typed);
    if (!port || *port <= 0 || *port > 65535) return std::nullopt;
    return int(*port);
}

// A whole number that is no TCP port ("70000", "0"): said as it is typed. A
// text that is no number at all is refused by the number field itself.
bool portOutOfRange(const QString& typed) { return intOf(typed) && !portOf(typed); }

// Holds the typed address, the adapter hold and the outcome of the latest reading. The buttons are
// enabled or disabled while building, so a change to busy_ or to the host text has to go through
// setState to reach them.
class ObdScreenState : public tk::State<ObdScreen> {
public:
    void initState() override {
        obd_ = &AppScope::read<ObdFacade>(context());
        drive_ = &AppScope::read<DriveFacade>(context());
        diagnosis_ = &AppScope::read<DiagnosisFacade>(context());
        // Borrow the adapter from the drive monitor first: every link
        // choice waits until it has let go of its own.
        if (widget().args.mode != ObdMode::watch) {
            // Mode watch takes no hold because there the adapter is being given to the monitor,
            // not borrowed from it. free_ then stays unset, which is why chosenLink tests it
            // before waiting.
            hold_ = obd_->sessions().hold();
            free_ = hold_.free();
        }
        // The fields open with the stored choice, so a returning user can start without typing the
        // address again.
        const obd::AdapterChoice chosen = obd_->adapterChoice();
        host_->setText(chosen.host());
        port_->setText(chosen.port());
        last_ = chosen.device();
    }

    // A reading runs on without the screen; the adapter goes back to the
    // monitor once neither the screen's hold nor a reading holds it.
    void dispose() override {
        stopLooking();
        // The callbacks handed to readCodes capture this. Dropping the watch here stops them from
        // reaching a state object that is about to go, while the reading itself carries on.
        reading_.reset();
    }

    // Counted once per screen, not per build.
    void didChangeDependencies() override { usageOpen(usage_, &AppScope::read<ObdFacade>(context()).usage(), QStringLiteral("owner.obd")); }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        AppScope::of<ObdFacade>(ctx);  // rebuilt with the controller
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const ObdScreen::Args& args = widget().args;
        // Splits the modes in two: scan and inspect read on this screen, the others hand a link
        // factory to another screen or the settings to the monitor.
        const bool reads = args.mode == ObdMode::scan || args.mode == ObdMode::inspect;

        std::vector<tk::WidgetPtr> list;
        // The intro.
        list.push_back(tk::Text(args.job ? l.oxShopIntro() : l.obdIntro(), {.key = "obd-intro"}));
        // How the adapter is reached.
        list.push_back(bluetooth() ? bluetoothPart(l) : wifiPart(l));
        // The main button.
        if (reads) {
            // While busy_ is set the button shows a spinner and its callback is empty, so a second
            // reading cannot be started from it.
            list.push_back(tk::FilledButton({.onPressed = enabled([this] { run(read()); }),
                                             .icon = busy_ ? tk::WidgetPtr(tk::CircularProgressIndicator({.strokeWidth = 2, .size = 18}))
                                                           : tk::WidgetPtr(tk::Icon(merIcon(glyph::search), {.size = 18})),
                                             .child = tk::Text(busy_ ? l.obdReading() : l.obdRead()),
                                             .key = "obd-read"}));
        } else {
            // Needs no busy look: busy_ is set only by startReading, which is reached only from
            // the button of the two reading modes.
            list.push_back(tk::FilledButton({.onPressed = enabled([this] { handOver(); }),
                                             .icon = tk::Icon(merIcon(modeIcon(args.mode)), {.size = 18}),
                                             .child = tk::Text(l.obdContinue()),
                                             .key = "obd-go"}));
        }
        // The owner's other adapter tools.
        if (args.mode == ObdMode::scan) {
            // These tools need the same adapter as the reading, so toolButton passes them through
            // enabled and they go dead while a reading runs or the host is blank.
            list.push_back(tk::Row({.spacing = 8,
                                    .children = {tk::Expanded({.child = toolButton(l.hubLive(), glyph::speed, "obd-live",
                                                                                   [this] { openLive(); })}),
                                                 tk::Expanded({.child = toolButton(l.hubBattery(), glyph::battery_charging_full, "obd-battery",
                                                                                   [this] { openBattery(); })})}}));
            // The full check opened from here passes false for the job; only the hand-over in mode
            // full passes it on.
            list.push_back(tk::Wrap(
                {.spacing = 8,
                 .runSpacing = 8,
                 .children = {toolButton(l.oxFull(), glyph::fact_check, "obd-full", [this] { openPro(ProKind::full, false); }),
                              toolButton(l.oxTests(), glyph::assignment_turned_in, "obd-tests", [this] { openPro(ProKind::tests, false); }),
                              toolButton(l.oxComputers(), glyph::developer_board, "obd-computers",
                                         [this] { openPro(ProKind::computers, false); }),
                              toolButton(l.oxRecord(), glyph::fiber_manual_record, "obd-record", [this] { openRecord(); })}}));
        }
        // The step of a running reading.
        if (busy_ && step_) list.push_back(tk::Text(stepText(l, *step_), {.style = theme.textTheme.bodySmall, .key = "obd-step"}));
        // A failed reading.
        if (error_)
            list.push_back(SectionCard({.child = tk::Text(obdFailureText(l, *error_), {.style = {.color = theme.colorScheme.error}}),
                                        .key = "obd-error"}));
        // The result.
        if (scan_) {
            // Rebuilds pass the same scan_ pointer again, for instance on each key typed in the
            // host field, so the cards below see an unchanged scan and do not restart their work.
            // A new pointer comes only from onDone.
            ObdResultArgs result{.mode = args.mode, .scan = scan_, .explanations = explanations_, .insights = insights_};
            // In mode scan the callback stays empty, as there is no opener waiting for the scan.
            if (args.mode == ObdMode::inspect) result.use = [this] { useScan(); };
            for (tk::WidgetPtr& w : obdResult(ctx, result)) list.push_back(std::move(w));
        }

        // Puts a gap before every entry but the first: three entries become five children, with 12
        // between neighbours and none at the top or the end.
        std::vector<tk::WidgetPtr> spaced;
        for (tk::WidgetPtr& w : list) {
            if (!spaced.empty()) spaced.push_back(tk::SizedBox({.height = 12}));
            spaced.push_back(std::move(w));
        }
        return tk::Scaffold(
            {.appBar = tk::AppBar({.title = tk::Text(modeTitle(l, args.mode), {.maxLines = 1, .overflow = tk::TextOverflow::ellipsis})}),
             .body = tk::ListView({.padding = tk::EdgeInsets::symmetric(16, 12), .children = std::move(spaced)}),
             .key = "obd-screen"});
    }

private:
    // Kept for the life of the state because didChangeDependencies can run more than once; the
    // slot is what lets usageOpen tell a repeat from the first opening.
    UsageSlot usage_;
    // ---- the link part ----

    // Bluetooth is never offered on the desktop.
    static bool bluetooth() { return false; }

    // The host's onChanged carries an empty setState on purpose: canAct reads the host text during
    // build, so without the rebuild the buttons would not wake when the first character is typed.
    // The port field shows its error for two reasons, a number out of range as typed or a refusal
    // left by typedPort.
    tk::WidgetPtr wifiPart(const AppLocalizations& l) {
        const auto& theme = tk::Theme::of(context());
        return tk::Column(
            {.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
             .mainAxisSize = tk::MainAxisSize::min,
             .spacing = 8,
             .children = {tk::Text(l.obdWifiHint(), {.style = theme.textTheme.bodySmall, .key = "obd-wifi-hint"}),
                          tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                   .spacing = 8,
                                   .children = {tk::Expanded({.flex = 3,
                                                              .child = tk::TextField({.controller = host_,
                                                                                      .decoration = {.labelText = l.obdHost()},
                                                                                      .keyboardType = tk::TextInputType::url,
                                                                                      .textDirection = tk::TextDirection::ltr,
                                                                                      .autocorrect = false,
                                                                                      .enableSuggestions = false,
                                                                                      // The adapter's address is stored when a
                                                                                      // reading uses it: leaving asks nothing.
                                                                                      .keepsInput = false,
                                                                                      .onChanged = [this](const QString&) { setState([] {}); },
                                                                                      .key = "obd-host"})}),
                                                tk::Expanded({.flex = 2,
                                                              .child = NumberField({.controller = port_,
                                                                                    .label = l.obdPort(),
                                                                                    .maxLength = 5,
                                                                                    .errorText = portRefused_ || portOutOfRange(port_->text())
                                                                                                     ? std::optional<QString>(l.obdPortBad())
                                                                                                     : std::nullopt,
                                                                                    .onChanged = [this](const QString&) {
                                                                                        // Editing withdraws the refusal, and the rebuild
                                                                                        // judges the new text by portOutOfRange alone.
                                                                                        // "70000" is marked at once, while a text that is no
                                                                                        // number gets this error only when a button is
                                                                                        // pressed.
                                                                                        setState([this] { portRefused_ = false; });
                                                                                    },
                                                                                    .field = {.keepsInput = false},
                                                                                    .key = "obd-port"})})}})}});
    }

    tk::WidgetPtr bluetoothPart(const AppLocalizations& l) const { return tk::Text(l.obdBtIosNote(), {.key = "obd-bt-note"}); }

    // The callback is filtered through enabled at build time, so callers pass the plain action and
    // need no check of their own.
    tk::WidgetPtr toolButton(const QString& label, char32_t icon, const char* key, tk::VoidCallback onPressed) const {
        return tk::OutlinedButton({.onPressed = enabled(std::move(onPressed)),
                                   .icon = tk::Icon(merIcon(icon), {.size = 18}),
                                   .child = tk::Text(label, {.maxLines = 1, .overflow = tk::TextOverflow::ellipsis}),
                                   .key = tk::Key(QString::fromLatin1(key))});
    }

    // A button does something only when no reading runs and an adapter is given.
    bool canAct() const {
        // A running reading has the adapter, so the tools and a further reading have to wait for
        // it to end.
        if (busy_) return false;
        // A host of blanks only, such as "   ", trims to nothing and counts as missing. The port
        // is not looked at here: the button stays live with a bad port, and pressing it makes
        // typedPort show the refusal.
        return bluetooth() ? picked_.has_value() : !host_->text().trimmed().isEmpty();
    }
    // Decides once per build whether the button gets its action or an empty callback; it does not
    // check again at the moment of the tap.
    tk::VoidCallback enabled(tk::VoidCallback fn) const { return canAct() ? std::move(fn) : tk::VoidCallback(); }

    void stopLooking() {}

    // ---- the link choice ----

    // The typed port; none, with the refusal shown at the field, when it is
    // no TCP port.
    std::optional<int> typedPort() {
        // Reads the field when the action runs, not when the button was built. Only a failure
        // touches the state, and the flag stays up until the port is edited.
        const std::optional<int> port = portOf(port_->text());
        if (!port) setState([this] { portRefused_ = true; });
        return port;
    }

    // A factory of fresh links to the chosen adapter once the monitor has let
    // go of it; none when the screen closed meanwhile or no adapter is chosen.
    rt::Task<std::optional<LinkFactory>> chosenLink() {
        // The future is copied into the coroutine, so the wait does not depend on the member while
        // suspended.
        const rt::SharedFuture<void> free = free_;
        // The monitor may still be using the adapter when a button is pressed; connecting before
        // this completes would put two users on one adapter.
        if (free.valid()) co_await free;
        const obd::AdapterChoice chosen = obd_->adapterChoice();
        rt::Clock* clock = &context().clock();
        if (!bluetooth()) {
            // Host and port are read after the wait, so an edit made while the monitor was letting
            // go still counts.
            const QString host = host_->text().trimmed();
            const std::optional<int> typed = typedPort();
            // Leaving before keepWifi means a refused port is never stored as the adapter choice.
            if (!typed) co_return std::nullopt;
            const int port = *typed;
            co_await chosen.keepWifi(host, port);
            // The factory captures the host and port by value and not this, because a reading may
            // go on making links after the screen and its text fields are gone. The clock is held
            // by pointer and has to outlive the factory.
            co_return LinkFactory([host, port, clock] { return obd::tcpObdLink(host, port, *clock); });
        }
        if (!picked_) co_return std::nullopt;
        const obd::ObdDevice device = *picked_;
        stopLooking();
        co_await chosen.keepDevice(device);
        co_return LinkFactory([device, clock] { return obd::bluetoothObdLink(device, *clock); });
    }

    // Pushes the screen made from the link factory and waits until it closes.
    rt::Task<void> open(std::function<tk::WidgetPtr(LinkFactory)> builder) {
        // The builder is a by-value parameter, so it lives in the coroutine's own frame and is
        // still valid after this wait, although the caller's lambda was a temporary.
        const std::optional<LinkFactory> links = co_await chosenLink();
        // No factory means nothing is pushed, and the user stays here with the port error showing.
        if (!links) co_return;
        co_await tk::Navigator::push(context(), tk::pageRoute(builder(*links)));
    }

    // As open; a result of the pushed screen closes this one with it.
    template <typename T>
    rt::Task<void> openFor(std::function<tk::WidgetPtr(LinkFactory)> builder) {
        const std::optional<LinkFactory> links = co_await chosenLink();
        if (!links) co_return;
        std::optional<T> result = co_await tk::Navigator::push<T>(context(), tk::pageRoute<T>(builder(*links)));
        // Closing the pushed screen without a result leaves this one open, so the user can try
        // again with the same settings.
        if (!result) co_return;
        // T is also the type this screen returns to its own opener, which must expect a
        // CatalystVerdict in mode catalyst, an EngineRun in mode run and an ObdScan in mode
        // odometer.
        tk::Navigator::pop<T>(context(), std::move(*result));
    }

    // ---- the hand-over of each mode ----

    void handOver() {
        // Serves the continue button. Modes catalyst, run and odometer close this screen with a
        // result and watch closes it with true; live, battery, full, tests, computers and record
        // come back here when their screen closes.
        const ObdScreen::Args& args = widget().args;
        switch (args.mode) {
            case ObdMode::live: openLive(); break;
            case ObdMode::battery: openBattery(); break;
            case ObdMode::catalyst:
                run(openFor<CatalystVerdict>([](LinkFactory links) -> tk::WidgetPtr {
                    return std::make_shared<CatalystCheckScreen>(CatalystCheckScreen::Args{.links = std::move(links), .longest = rt::seconds(45)});
                }));
                break;
            case ObdMode::run:
                run(openFor<EngineRun>([](LinkFactory links) -> tk::WidgetPtr {
                    // The limit of 600 seconds gives the engine run ten minutes, against 45
                    // seconds for the catalyst check above.
                    return std::make_shared<EngineRunScreen>(EngineRunScreen::Args{.links = std::move(links), .longest = rt::seconds(600)});
                }));
                break;
            case ObdMode::odometer:
                // The make is copied into the lambda because the builder runs later, once
                // chosenLink has finished waiting.
                run(openFor<obd::ObdScan>([make = args.make](LinkFactory links) -> tk::WidgetPtr {
                    return std::make_shared<OdometerReadScreen>(OdometerReadScreen::Args{.links = std::move(links), .make = make});
                }));
                break;
            case ObdMode::full: openPro(ProKind::full, true); break;
            case ObdMode::tests: openPro(ProKind::tests, false); break;
            case ObdMode::computers: openPro(ProKind::computers, false); break;
            case ObdMode::record: openRecord(); break;
            case ObdMode::watch: run(choose()); break;
            // Nothing to hand over: in these two modes the main button calls read and never comes
            // here.
            case ObdMode::scan:
            case ObdMode::inspect: break;
        }
    }

    void openLive() {
        run(open([](LinkFactory links) -> tk::WidgetPtr {
            return std::make_shared<LiveScreen>(LiveScreen::Args{.links = std::move(links)});
        }));
    }

    void openBattery() {
        run(open([](LinkFactory links) -> tk::WidgetPtr {
            return std::make_shared<BatteryTestScreen>(BatteryTestScreen::Args{.links = std::move(links), .startWindow = rt::seconds(45)});
        }));
    }

    // The pro scan; the workshop job goes with the full check only.
    void openPro(ProKind kind, bool withJob) {
        const ObdScreen::Args& args = widget().args;
        // With withJob false the job is dropped even when the screen was opened with one, so tests
        // and computers never carry it.
        std::optional<PlaceJob> job = withJob ? args.job : std::nullopt;
        // Kind, job and make are captured by value, since openPro has returned by the time the
        // builder is called.
        run(open([kind, job, make = args.make](LinkFactory links) -> tk::WidgetPtr {
            return std::make_shared<ProScanScreen>(
                ProScanScreen::Args{.links = std::move(links), .kind = kind, .job = job, .make = make, .timeLimit = rt::seconds(45)});
        }));
    }

    void openRecord() {
        // A recordScreen given by the opener is used only in mode record. The record button in
        // mode scan, or a mode record without that builder, falls through to ProLiveScreen.
        const ObdScreen::Args& args = widget().args;
        // The owner's record button always opens the live-and-record screen.
        std::function<tk::WidgetPtr(LinkFactory)> own = args.mode == ObdMode::record ? args.recordScreen : nullptr;
        if (own) {
            run(open(std::move(own)));
            return;
        }
        run(open([](LinkFactory links) -> tk::WidgetPtr {
            return std::make_shared<ProLiveScreen>(ProLiveScreen::Args{.links = std::move(links), .interval = rt::milliseconds(150)});
        }));
    }

    // Mode watch: the chosen adapter becomes the drive monitor's.
    rt::Task<void> choose() {
        // No wait for free_ here, as mode watch never asked the monitor to let go.
        DriveMonitor* monitor = &drive_->monitor();
        const obd::AdapterChoice chosen = obd_->adapterChoice();
        // This is a working copy: the monitor sees none of the edits until configure is called,
        // and settings not written below keep their values. Choosing Wi-Fi, for example, changes
        // via, host and port but leaves name and address as they were.
        MonitorConfig config = monitor->config();
        if (bluetooth()) {
            if (!picked_) co_return;
            const obd::ObdDevice device = *picked_;
            stopLooking();
            co_await chosen.keepDevice(device);
            config.via = device.ble ? QStringLiteral("ble") : QStringLiteral("bt");
            config.name = device.name;
            config.address = device.address;
        } else {
            const QString host = host_->text().trimmed();
            const std::optional<int> typed = typedPort();
            // A refused port ends the hand-over before anything is stored or configured, and the
            // screen stays open with the error at the field.
            if (!typed) co_return;
            const int port = *typed;
            co_await chosen.keepWifi(host, port);
            config.via = QStringLiteral("wifi");
            config.host = host;
            config.port = port;
        }
        {
            auto configure = monitor->configure(config);
            // The monitor must have finished taking the new settings before the screen closes,
            // because the opener takes true to mean the change is done. The inner scope also ends
            // the task object before the pop.
            co_await std::move(configure);
        }
        tk::Navigator::pop<bool>(context(), true);
    }

    // ---- the reading ----

    rt::Task<void> read() {
        if (busy_) co_return;
        // A new attempt: the last one's failure goes, also when this one
        // stops at the port.
        if (error_) setState([this] { error_.reset(); });
        // busy_ is still false during this wait, so the button stays live and a second tap can
        // start another read. Whichever resumes first starts the reading; the other finds busy_
        // set on the next check and stops.
        const std::optional<LinkFactory> links = co_await chosenLink();
        if (!links || busy_) co_return;
        startReading(*links);
    }

    // The adapter's owner runs the reading to its end, also when the screen
    // goes (mode scan still records the scan); the screen hears it while shown.
    void startReading(LinkFactory links) {
        // Clears the old outcome before readCodes is called, so a callback can only add to a fresh
        // state. The step starts at adapter to give the user a line to read before the first
        // onStep. explanations_ keeps its old map, which is not drawn while scan_ is empty.
        setState([this] {
            busy_ = true;
            step_ = obd::ObdStep::adapter;
            scan_.reset();
            error_.reset();
            insights_.clear();
        });
        // The second argument is true only in mode scan and decides whether the scan is recorded;
        // an inspected car's scan goes to the opener instead. onDone and onFailed only store their
        // outcome, and it is onEnded that clears busy_, so the buttons come back after a success
        // and a failure alike.
        reading_ = diagnosis_->readCodes(
            std::move(links), widget().args.mode == ObdMode::scan,
            {.onStep = [this](obd::ObdStep s) { setState([this, s] { step_ = s; }); },
             .onDone =
                 [this](std::shared_ptr<const obd::ObdScan> scan, std::shared_ptr<const ExplainMap> explanations,
                        std::vector<ScanInsight> insights) {
                     // Scan, explanations and insights are replaced in one setState, so no build
                     // can pair a new scan with the explanations of the last one.
                     setState([&] {
                         scan_ = std::move(scan);
                         explanations_ = std::move(explanations);
                         insights_ = std::move(insights);
                     });
                 }},
            {.onFailed = [this](const obd::ObdException& e) { setState([&] { error_ = e; }); },
             .onEnded = [this] { setState([this] { busy_ = false; }); }});
    }

    // Mode inspect: the scan goes back to the opener.
    void useScan() {
        // Guards against a tap that arrives when a new reading has cleared the scan or the screen
        // has already been taken down.
        if (!scan_ || !mounted()) return;
        // Returns a copy, because the scan itself is shared and const and the result cards may
        // still hold it.
        tk::Navigator::pop<obd::ObdScan>(context(), *scan_);
    }

    // The three facades are looked up once in initState and not owned here; they must outlive the
    // state.
    ObdFacade* obd_ = nullptr;
    DriveFacade* drive_ = nullptr;
    DiagnosisFacade* diagnosis_ = nullptr;
    obd::AdapterHold hold_;
    rt::SharedFuture<void> free_;
    // Assigned by startReading and reset in dispose; it ties the callbacks to this screen, not the
    // reading to it.
    obd::ReadingWatch reading_;
    // Shared with the text field built from it, so the typed text survives each rebuild.
    std::shared_ptr<tk::TextEditingController> host_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> port_ = std::make_shared<tk::TextEditingController>();
    std::optional<obd::ObdDevice> last_;
    std::optional<obd::ObdDevice> picked_;

    // True from startReading until onEnded. It gates the buttons through canAct and the start of a
    // reading in read.
    bool busy_ = false;
    // Set when an action was refused for its port, cleared by the next edit of that field.
    bool portRefused_ = false;
    // Keeps its last value after a reading ends; build shows it only together with busy_.
    std::optional<obd::ObdStep> step_;
    std::shared_ptr<const obd::ObdScan> scan_;
    std::optional<obd::ObdException> error_;
    // Starts as an empty map and not as null, so there is a valid map to pass on before the first
    // reading.
    std::shared_ptr<const ExplainMap> explanations_ = std::make_shared<const ExplainMap>();
    std::vector<ScanInsight> insights_;
};

}  // namespace

std::unique_ptr<tk::StateBase> ObdScreen::createState() const { return std::make_unique<ObdScreenState>(); }

}  // namespace mer
