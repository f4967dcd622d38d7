/*
 * Builds the monitor page as one scrolling list that depends on the monitor's phase: an
 * introduction with a start button and the adapter while it is off, the live panel with a stop
 * button and recent alerts otherwise, then in both cases the settings and the current car's saved
 * drives. The list sits inside a MonitorListener, so a notification rebuilds it without the
 * scaffold around it. Buttons start coroutines that act on the facade or the monitor, and settings
 * are written through the monitor's configuration. The page holds no copy of these values; it
 * reads them again at each build.
 */
#include "lib/ui/drive/monitor_screen.h"

#include "lib/controller/facades/drive_facade.h"
#include "lib/core/drive/drive_monitor.h"
#include "lib/core/notices/usage_meter.h"
#include "lib/core/records/garage.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/drive/monitor_parts.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/look_parts.h"
#include "lib/ui/obd/obd_failure_text.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/controls/tiles.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <cmath>

namespace mer {
namespace monitor_screen_detail {

using Rows = std::vector<tk::WidgetPtr>;

tk::Key key(const char* k) { return tk::Key(QString::fromLatin1(k)); }

class MonitorState : public tk::State<MonitorScreen> {
public:
    void didChangeDependencies() override {
        DriveFacade& app = AppScope::of<DriveFacade>(context());
        // May run again when the dependencies change; it then passes the same slot, which lives as
        // long as this state.
        usageOpen(usage_, &app.usage(), QStringLiteral("owner.monitor"));
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        DriveFacade& app = AppScope::of<DriveFacade>(ctx);
        // The id is copied out, because the listener's callback runs again on later notifications,
        // after this build has ended, and must not depend on a pointer to the vehicle. A change of
        // car therefore reaches the list through a new run of build(), not through the monitor's
        // notification.
        const std::optional<QString> vehicleId = app.currentVehicle() ? std::optional<QString>(app.currentVehicle()->id) : std::nullopt;
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.monTitle())}),
                             .body = std::make_shared<MonitorListener>([this, vehicleId](tk::BuildContext& c, DriveMonitor* m) { return body(c, m, vehicleId); })});
    }

private:
    tk::WidgetPtr body(tk::BuildContext& ctx, DriveMonitor* monitor, const std::optional<QString>& vehicleId) {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        Rows rows;
        // Without a monitor there is nothing to read or configure, so the page ends at the
        // introduction. The helpers below take the monitor by reference and rely on this test.
        if (!monitor) return tk::ListView({.padding = tk::EdgeInsets::all(16), .children = {tk::Text(l.monIntro())}});
        const MonitorPhase phase = monitor->phase();
        // A simulated monitor that is off gets no badge, since no values are on show then.
        if (monitor->simulated() && phase != MonitorPhase::off) rows.push_back(SimBadge());
        if (phase == MonitorPhase::off) idle(ctx, *monitor, rows);
        else running(ctx, *monitor, rows);
        rows.push_back(settings(ctx, *monitor));
        rows.push_back(tk::Text(l.monTest(), {.style = theme.textTheme.bodySmall, .key = key("mon-test")}));
        // Saved drives belong to a car, so without a current one the section is left out. It is
        // also left out, heading included, when the car has no drives yet.
        if (vehicleId) {
            const std::vector<DriveRecord> drives = monitor->drives(*vehicleId);
            if (!drives.empty()) {
                rows.push_back(tk::Padding({.padding = tk::EdgeInsets{.left = 4, .top = 12, .right = 4, .bottom = 4},
                                            .child = tk::Text(l.monDrives(), {.style = theme.textTheme.titleMedium, .key = key("mon-drives")})}));
                // At most 20 cards, in the order the monitor returns them. The key carries the
                // record's id, so a card stays tied to its drive when a new one shifts the
                // positions.
                for (std::size_t i = 0; i < drives.size() && i < 20; ++i) rows.push_back(driveCard(ctx, drives[i], tk::Key(QStringLiteral("mon-drive-") + drives[i].id)));
            }
        }
        return tk::ListView({.padding = tk::EdgeInsets::all(16), .children = std::move(rows), .key = key("mon-list")});
    }

    // Appends the rows for the off phase to the caller's list. A failure the monitor still holds
    // is shown above the start button, so the reason is in view before the next try.
    void idle(tk::BuildContext& ctx, DriveMonitor& monitor, Rows& rows) {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        rows.push_back(tk::Text(l.monIntro()));
        if (monitor.failure()) rows.push_back(SectionCard({.child = tk::Text(obdFailureText(l, *monitor.failure()), {.style = {.color = theme.colorScheme.error}}), .key = key("mon-error")}));
        rows.push_back(tk::Center(Orb({.icon = merIcon(glyph::visibility), .label = l.monStart(), .onTap = [this] { run(start()); }, .size = 124, .key = key("mon-start")})));
        rows.push_back(tk::Text(l.monStart(), {.style = theme.textTheme.titleMedium, .textAlign = tk::TextAlign::center}));
        const MonitorConfig cfg = monitor.config();
        // One test decides both the adapter text and the button's wording, so they cannot
        // contradict each other: no adapter goes with choosing, a stored one with changing it.
        const bool has = cfg.hasAdapter();
        rows.push_back(SectionCard({.child = tk::Row({.spacing = 12,
                                                      .children = {LeadingTile({.icon = merIcon(glyph::bluetooth)}),
                                                                   tk::Expanded(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                                                            .mainAxisSize = tk::MainAxisSize::min,
                                                                                            .children = {tk::Text(l.monAdapter(), {.style = theme.textTheme.bodySmall}),
                                                                                                         tk::Text(has ? ltrIsolate(cfg.adapter()) : l.monAdapterNone(),
                                                                                                                  {.key = key("mon-adapter")})}})),
                                                                   tk::TextButton({.onPressed = [this] { run(pickOnly()); },
                                                                                   .child = tk::Text(has ? l.monChange() : l.monChoose()),
                                                                                   .key = key("mon-pick")})}}),
                                    .key = key("mon-adapter-card")}));
    }

    // Serves each phase other than off, so the stop button is also there while the monitor is not
    // yet live.
    void running(tk::BuildContext& ctx, DriveMonitor& monitor, Rows& rows) {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        rows.push_back(monitorPanel(ctx, monitor));
        if (!monitor.background()) rows.push_back(tk::Text(l.monForeground(), {.style = theme.textTheme.bodySmall, .key = key("mon-foreground")}));
        rows.push_back(tk::Center(tk::FilledButton({.onPressed = [this] { run(stop()); }, .child = tk::Text(l.monStop()), .key = key("mon-stop")})));
        rows.push_back(tk::Text(l.monAlerts(), {.style = theme.textTheme.titleMedium, .key = key("mon-alerts")}));
        const std::vector<MonitorAlert>& recent = monitor.recent();
        if (recent.empty()) rows.push_back(tk::Text(l.monNoAlerts(), {.key = key("mon-fine")}));
        // Shows the first 12 recent alerts. The keys are positions and not identities: when the
        // list shifts, mon-alert-0 stands for whichever alert is then first.
        for (std::size_t i = 0; i < recent.size() && i < 12; ++i) rows.push_back(alertRow(ctx, recent[i], tk::Key(QStringLiteral("mon-alert-%1").arg(i))));
    }

    tk::WidgetPtr settings(tk::BuildContext& ctx, DriveMonitor& monitor) {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const MonitorConfig cfg = monitor.config();
        DriveMonitor* m = &monitor;
        // Each control saves through this one path. It takes the configuration at the moment of
        // the change, not the cfg read for this build, edits the one field and hands the whole
        // back, so a setting changed in the meantime is not overwritten with an old value. It
        // captures the monitor's address because the callbacks run after settings() has returned.
        auto store = [this, m](std::function<void(MonitorConfig&)> edit) {
            MonitorConfig c = m->config();
            edit(c);
            run(m->configure(c));
        };
        // The helper captures by reference and is used only inside settings(). The onChanged it
        // creates lives on in the widget, so that one copies store and set.
        auto toggle = [&](const char* k, const QString& title, const QString& hint, bool value, std::function<void(MonitorConfig&, bool)> set) {
            return tk::SwitchListTile({.value = value,
                                       .onChanged = [store, set](bool on) { store([&](MonitorConfig& c) { set(c, on); }); },
                                       .title = tk::Text(title),
                                       .subtitle = hint.isEmpty() ? tk::WidgetPtr() : tk::WidgetPtr(tk::Text(hint)),
                                       .key = key(k)});
        };
        // The temperature slider runs from 95 to 125 in 30 divisions, which makes steps of (125 -
        // 95) / 30 = 1 degree; rounding turns a position such as 104.9999 into 105 where a plain
        // cast would give 104. The speed limit has no separate on/off field: the switch is on
        // while a value exists. Switching it off drops the value, so switching it on again starts
        // at 120 and not at the former limit.
        Rows c{tk::Text(l.monWarnAt(ltrIsolate(fmtNumberIn(QStringLiteral("en"), cfg.coolantWarn) + QStringLiteral(" °C"))), {.style = theme.textTheme.titleSmall}),
               tk::Slider({.value = double(cfg.coolantWarn),
                           .min = 95,
                           .max = 125,
                           .divisions = 30,
                           .onChanged = [store](double v) { store([v](MonitorConfig& c) { c.coolantWarn = int(std::lround(v)); }); },
                           .valueText = [](double v) { return QString::number(std::lround(v)); },
                           .key = key("mon-warn")}),
               tk::Text(l.monWarnHint(), {.style = theme.textTheme.bodySmall}),
               toggle("mon-sound", l.monSound(), {}, cfg.sound, [](MonitorConfig& c, bool v) { c.sound = v; }),
               toggle("mon-speak", l.monSpeak(), l.monSpeakHint(), cfg.speak, [](MonitorConfig& c, bool v) { c.speak = v; }),
               toggle("mon-share", l.monShare(), l.monShareHint(), cfg.shareToCar, [](MonitorConfig& c, bool v) { c.shareToCar = v; }),
               toggle("mon-shift", l.monWithShift(), {}, cfg.withShift, [](MonitorConfig& c, bool v) { c.withShift = v; }),
               toggle("mon-limit", l.monSpeedLimit(), cfg.speedLimit ? ltrIsolate(fmtNumberIn(QStringLiteral("en"), *cfg.speedLimit)) + u' ' + l.monKmh() : QString(), cfg.speedLimit.has_value(),
                      [](MonitorConfig& c, bool v) { c.speedLimit = v ? std::optional<int>(120) : std::nullopt; })};
        // Present only while a limit is set, since the slider needs a value to stand on. From 40
        // to 180 in 28 divisions gives steps of (180 - 40) / 28 = 5.
        if (cfg.speedLimit)
            c.push_back(tk::Slider({.value = double(*cfg.speedLimit),
                                    .min = 40,
                                    .max = 180,
                                    .divisions = 28,
                                    .onChanged = [store](double v) { store([v](MonitorConfig& c) { c.speedLimit = int(std::lround(v)); }); },
                                    .valueText = [](double v) { return QString::number(std::lround(v)); },
                                    .key = key("mon-limit-value")}));
        return SectionCard({.child = tk::ExpansionTile({.title = tk::Text(l.monSettings()), .children = std::move(c), .key = key("mon-settings-tile")}),
                            .padding = tk::EdgeInsets::symmetric(4, 4),
                            .key = key("mon-settings")});
    }

    // Opens the OBD page in its watch mode; it stores the adapter chosen
    // and closes with true.
    rt::Task<void> pickOnly() {
        // The result of the page is dropped. A caller that needs to know whether an adapter was
        // chosen looks at the monitor's configuration afterwards, as start() does.
        auto push = pushRoute(context().ref(), ObdPage<ObdMode::watch>{});
        co_await std::move(push);
    }

    rt::Task<void> start() {
        // The facade is looked up before the first wait, and the steps after it use the pointer,
        // so they need no context once the adapter page has closed.
        DriveFacade& app = AppScope::read<DriveFacade>(context());
        DriveFacade* drive = &app;
        // A drive is watched for a car, so without a current one the button does nothing, and the
        // adapter page is not opened either.
        if (!app.currentVehicle()) co_return;
        if (!drive->monitor().config().hasAdapter()) {
            co_await pickOnly();
            // The user can leave the adapter page without choosing, so the configuration is read
            // again and the start is given up if it still has no adapter. With one chosen, the
            // same tap goes on to start the monitor.
            if (!drive->monitor().config().hasAdapter()) co_return;
        }
        co_await drive->startMonitor();
    }

    // Ends the monitor and waits for its record. An empty result means that no drive was kept, and
    // the message then says only that monitoring ended; otherwise it names the distance with one
    // decimal and the duration, for example 12.0 for a drive of 12 km.
    rt::Task<void> stop() {
        auto end = AppScope::read<DriveFacade>(context()).monitor().stop();
        const std::optional<DriveRecord> kept = co_await std::move(end);
        const auto& l = L10nX::l(context());
        if (!kept) showSnack(context(), l.monEnded());
        else showSnack(context(), l.monSaved(ltrIsolate(fmtNumberIn(QStringLiteral("en"), kept->km, {.maxDecimals = 1, .minDecimals = 1})), fmtSpan(context(), rt::minutes(kept->minutes))));
    }

    // Kept in the state and not in the widget, so it survives rebuilds of the page.
    UsageSlot usage_;
};

}  // namespace monitor_screen_detail

std::unique_ptr<tk::StateBase> MonitorScreen::createState() const { return std::make_unique<monitor_screen_detail::MonitorState>(); }

}  // namespace mer
