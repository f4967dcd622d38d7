/*
 * Draws the drive monitor's readings and the saved drives as widgets. A listener state subscribes
 * to the monitor of the surrounding app scope and calls the widget's builder on each notification;
 * the home strip is built through it, while the live panel, the alert row and the drive card are
 * plain functions that read their arguments once and return a finished tree. They share the small
 * number formatters and the alert icon, so a value or an urgent alert looks alike in them.
 * Optional readings stay optional up to the last step, which lets a missing value show as such and
 * not as zero.
 */
#include "lib/ui/drive/monitor_parts.h"

#include "lib/controller/facades/drive_facade.h"
#include "lib/core/drive/drive_monitor.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/drive/monitor_words.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/look_parts.h"
#include "lib/ui/kit/screen_work.h"
#include "runtime/time.h"
#include "toolkit/controls.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <algorithm>
#include <cmath>

namespace mer {
namespace monitor_parts_detail {

using namespace monitor_colours;
using Rows = std::vector<tk::WidgetPtr>;

// Gives exactly one decimal in the "en" number format, whatever language the app shows, so 12
// becomes 12.0 and the figure keeps its width while it changes. The callers wrap it in ltrIsolate
// where it goes into translated text.
QString one(double v) { return fmtNumberIn(QStringLiteral("en"), v, {.maxDecimals = 1, .minDecimals = 1}); }
QString whole(int v) { return fmtNumberIn(QStringLiteral("en"), v); }
QString degreesText(int c) { return ltrIsolate(whole(c) + QStringLiteral(" °C")); }
// Tests whether a value is present, not whether it is zero: an engine speed of 0 is printed as 0,
// and only a missing reading gives the no-value text.
QString wholeOr(const std::optional<int>& v) { return v ? whole(*v) : noValueText(); }

tk::WidgetPtr alertIcon(const MonitorAlert& a, double size) {
    return tk::Icon(merIcon(a.urgent ? glyph::block : glyph::warning), {.size = size, .color = tk::Color(a.urgent ? monitor_colours::kUrgent : monitor_colours::kWarning)});
}

// Holds at most one subscription at a time. monitor_, appAlive_ and listener_ belong together:
// they are set together when a monitor is taken up, and stop() ends that subscription.
class ListenerState : public tk::State<MonitorListener> {
public:
    // The toolkit may call this again when something the widget depends on changes, so an
    // unchanged monitor returns early; without that test each call would end and renew the
    // subscription.
    void didChangeDependencies() override {
        DriveFacade& app = AppScope::of<DriveFacade>(context());
        DriveMonitor* now = &app.monitor();
        if (now == monitor_) return;
        // Has to run before the fields are overwritten, because it needs the old monitor, the old
        // lifetime token and the old listener number to remove the right subscription.
        stop();
        monitor_ = now;
        appAlive_ = app.appLifetime();
        // The callback captures this, so the subscription must not outlive the state; dispose()
        // ends it. The empty setState() only asks for a rebuild, since the builder reads its
        // values from the monitor afresh.
        if (monitor_) listener_ = monitor_->addListener([this] { setState(); });
    }
    void dispose() override { stop(); }
    tk::WidgetPtr build(tk::BuildContext& ctx) override { return widget().builder(ctx, monitor_); }

private:
    void stop() {
        // monitor_ is a plain pointer into the app. Once the weak token has expired the pointer is
        // not touched, and the subscription is merely forgotten. Clearing monitor_ afterwards
        // makes a second call do nothing.
        if (monitor_ && !appAlive_.expired()) monitor_->removeListener(listener_);
        monitor_ = nullptr;
    }
    DriveMonitor* monitor_ = nullptr;
    std::weak_ptr<const void> appAlive_;
    int listener_ = 0;
};

class WalkieStripState : public tk::State<WalkieStrip> {
public:
    void initState() override {
        // A given factory decides alone which radio is used: if it returns null, no default radio
        // is made in its place and the state stays without one.
        radio_ = widget().makeRadio ? widget().makeRadio() : std::make_shared<DeviceWalkie>();
        if (!radio_) return;
        // The current state is taken before listening begins, so walkie_ has a value from the
        // start and does not wait for the first change.
        walkie_ = radio_->state();
        subscription_ = radio_->listen([this](const WalkieState& s) { setState([&] { walkie_ = s; }); });
    }
    // The callback given to the radio captures this, and the radio is shared and may live on
    // elsewhere, so the subscription is cancelled when the state goes.
    void dispose() override { subscription_.cancel(); }
    tk::WidgetPtr build(tk::BuildContext&) override { return tk::SizedBox::shrink(); }

private:
    std::shared_ptr<DeviceWalkie> radio_;
    WalkieState walkie_;
    DeviceWalkie::Subscription subscription_;
};

}  // namespace monitor_parts_detail

std::unique_ptr<tk::StateBase> MonitorListener::createState() const { return std::make_unique<monitor_parts_detail::ListenerState>(); }
std::unique_ptr<tk::StateBase> WalkieStrip::createState() const { return std::make_unique<monitor_parts_detail::WalkieStripState>(); }

// Builds the panel from top to bottom into one list of rows. The readings, settings and active
// alerts are copied first, so the rows of one build agree with each other.
tk::WidgetPtr monitorPanel(tk::BuildContext& ctx, DriveMonitor& monitor) {
    using namespace monitor_parts_detail;
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    // Before the first reading an empty record stands in, so the code below needs no separate
    // case: its gauges get no fraction and show the no-value text.
    const obd::ObdLive live = monitor.live().value_or(obd::ObdLive{});
    const MonitorConfig cfg = monitor.config();
    const std::vector<MonitorAlert> active = monitor.rules().active;
    const bool isLive = monitor.phase() == MonitorPhase::live;
    Rows rows{tk::Row({.mainAxisAlignment = tk::MainAxisAlignment::center,
                       .spacing = 8,
                       .children = {tk::Container({.decoration = tk::BoxDecoration{.color = tk::Color(isLive ? monitor_colours::kLive : monitor_colours::kNotLive), .shape = tk::BoxShape::circle},
                                                   .width = 10,
                                                   .height = 10}),
                                    tk::Text(monitorPhaseText(l, monitor.phase()), {.style = theme.textTheme.titleSmall})},
                       .key = tk::Key(QStringLiteral("mon-phase"))})};
    // The colour follows the user's warning temperature: it changes 3 degrees below it and turns
    // urgent 7 above it. With a limit of 105, 102 gives the warning colour and 112 the urgent one.
    // The higher step is tested first because such a value would also pass the lower test. Below
    // both, heat stays empty and the gauge gets no colour of its own.
    std::optional<tk::Color> heat;
    if (live.coolant && *live.coolant >= cfg.coolantWarn + 7) heat = tk::Color(monitor_colours::kUrgent);
    else if (live.coolant && *live.coolant >= cfg.coolantWarn - 3) heat = tk::Color(monitor_colours::kWarning);
    // The ring covers 20 to 130 degrees: 75 gives (75 - 20) / 110 = 0.5. Colder or hotter values
    // are clamped to an empty or full ring, while the number in the middle still shows the real
    // reading.
    rows.push_back(tk::Center(Gauge({.fraction = live.coolant ? std::optional<double>(std::clamp((*live.coolant - 20) / 110.0, 0.0, 1.0)) : std::nullopt,
                                     .value = wholeOr(live.coolant),
                                     .label = l.monCoolant(),
                                     .unit = QStringLiteral("°C"),
                                     .color = heat,
                                     .size = 176,
                                     .key = tk::Key(QStringLiteral("mon-coolant"))})));
    // The key is made from the kind of alert, so a row keeps its identity when others appear or
    // go. This relies on a kind being in the active list no more than once.
    for (const MonitorAlert& a : active)
        rows.push_back(tk::Row({.spacing = 8,
                                .children = {alertIcon(a, 20), tk::Expanded(tk::Text(alertWords(l, a).title, {.style = tk::TextStyle{.color = tk::Color(a.urgent ? monitor_colours::kUrgent : monitor_colours::kWarning)}}))},
                                .key = tk::Key(QStringLiteral("mon-standing-") + alertKindKey(a.kind))}));
    // Unlike the coolant colour, which is worked out here from the reading, the voltage gauge
    // takes its colour from the monitor's own rules: it is coloured just while a low or high
    // voltage alert is active.
    const bool voltAlert = std::any_of(active.begin(), active.end(), [](const MonitorAlert& a) { return a.kind == AlertKind::voltLow || a.kind == AlertKind::voltHigh; });
    // The three fractions use fixed full scales: 7000 for engine speed, 180 for road speed, and 10
    // to 16 volts for the battery. So 3500 fills half the first ring, and 13 volts gives (13 - 10)
    // / 6 = 0.5. The voltage is shown with one decimal, the other two as whole numbers.
    rows.push_back(tk::Row(
        {.mainAxisAlignment = tk::MainAxisAlignment::spaceEvenly,
         .children = {Gauge({.fraction = live.rpm ? std::optional<double>(*live.rpm / 7000.0) : std::nullopt,
                             .value = wholeOr(live.rpm),
                             .label = l.monRpm(),
                             .size = 96,
                             .key = tk::Key(QStringLiteral("mon-rpm"))}),
                      Gauge({.fraction = live.speed ? std::optional<double>(*live.speed / 180.0) : std::nullopt,
                             .value = wholeOr(live.speed),
                             .label = l.monSpeed(),
                             .unit = l.monKmh(),
                             .size = 96,
                             .key = tk::Key(QStringLiteral("mon-speed"))}),
                      Gauge({.fraction = live.voltage ? std::optional<double>(std::clamp((*live.voltage - 10) / 6.0, 0.0, 1.0)) : std::nullopt,
                             .value = live.voltage ? one(*live.voltage) : noValueText(),
                             .label = l.monVolt(),
                             .unit = QStringLiteral("V"),
                             .color = voltAlert ? std::optional<tk::Color>(tk::Color(monitor_colours::kWarning)) : std::nullopt,
                             .size = 96,
                             .key = tk::Key(QStringLiteral("mon-volt"))})}}));
    // Only values that have a reading are listed, and with none of them the whole line is left
    // out, so no empty row takes up spacing.
    QStringList others;
    if (live.oil) others << l.monOil() + u' ' + degreesText(*live.oil);
    if (live.fuel) others << l.monTank() + u' ' + ltrIsolate(whole(*live.fuel) + u'%');
    if (live.load) others << l.monLoad() + u' ' + ltrIsolate(whole(*live.load) + u'%');
    if (!others.isEmpty())
        rows.push_back(tk::Text(others.join(QStringLiteral(" · ")), {.style = theme.textTheme.bodySmall, .textAlign = tk::TextAlign::center, .key = tk::Key(QStringLiteral("mon-others"))}));
    const DriveMeter& m = monitor.meter();
    // Distance and driving time are present from the start. Litres, consumption and highest
    // coolant temperature join only when the meter has them, which keeps a car without fuel data
    // from showing 0.0 litres.
    QStringList drive{l.unitKm(ltrIsolate(one(m.km))), fmtSpan(ctx, m.driveTime)};
    if (m.fuelSeen) drive << l.monLiters(ltrIsolate(one(m.liters)));
    if (const std::optional<double> per100 = m.per100()) drive << l.monPer100Value(ltrIsolate(one(*per100)));
    if (m.maxCoolant) drive << l.monMaxHeat(degreesText(*m.maxCoolant));
    rows.push_back(tk::Divider());
    rows.push_back(tk::Text(drive.join(QStringLiteral(" · ")), {.textAlign = tk::TextAlign::center, .key = tk::Key(QStringLiteral("mon-drive"))}));
    return Panel({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min, .spacing = 10, .children = std::move(rows)}),
                  .key = tk::Key(QStringLiteral("mon-panel"))});
}

tk::WidgetPtr MonitorStrip::build(tk::BuildContext&) const {
    using namespace monitor_parts_detail;
    // The strip itself keeps nothing: the listener inside it rebuilds on each notification, so the
    // strip appears and vanishes with the monitor's phase without its parent being rebuilt.
    return std::make_shared<MonitorListener>([](tk::BuildContext& ctx, DriveMonitor* monitor) -> tk::WidgetPtr {
        if (!monitor || monitor->phase() == MonitorPhase::off) return tk::SizedBox::shrink();
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const std::vector<MonitorAlert>& active = monitor->rules().active;
        // With several alerts active, only the first in the list gives the title; with none, the
        // icon is a check mark and the title says that the monitor is running.
        Rows row{RingIcon({.icon = merIcon(active.empty() ? glyph::check_circle : glyph::warning), .size = 40}),
                 tk::Expanded(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                          .mainAxisSize = tk::MainAxisSize::min,
                                          .children = {tk::Text(active.empty() ? l.monRunning() : alertWords(l, active.front()).title,
                                                                {.style = theme.textTheme.titleSmall, .key = tk::Key(QStringLiteral("home-monitor-title"))}),
                                                       tk::Text(monitorPhaseText(l, monitor->phase()), {.style = theme.textTheme.bodySmall})}}))};
        if (monitor->live() && monitor->live()->coolant)
            row.push_back(tk::Text(degreesText(*monitor->live()->coolant), {.style = theme.textTheme.headlineSmall}));
        // The tap comes after this build has returned, so the handler keeps a context reference by
        // value and not the ctx parameter.
        const tk::ContextRef ref = ctx.ref();
        return TintCard({.child = tk::Row({.spacing = 12, .children = std::move(row)}),
                         .onTap = [ref] { runWhileMounted(ref, [&] { return pushRoute(ref, MonitorPage{}); }); },
                         .radius = 22,
                         .key = tk::Key(QStringLiteral("home-monitor"))});
    });
}

tk::WidgetPtr alertRow(tk::BuildContext& ctx, const MonitorAlert& alert, tk::Key key) {
    using namespace monitor_parts_detail;
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    const AlertWords w = alertWords(l, alert);
    Rows texts{tk::Text(w.title)};
    if (!w.advice.isEmpty()) texts.push_back(tk::Text(w.advice, {.style = theme.textTheme.bodySmall}));
    const rt::DateTimeParts at = rt::localParts(alert.at);
    // Pads hour and minute to two digits, so five past seven reads 07:05.
    const QString time = QStringLiteral("%1:%2").arg(at.hour, 2, 10, QChar(u'0')).arg(at.minute, 2, 10, QChar(u'0'));
    return tk::Padding({.padding = tk::EdgeInsets::symmetric(0, 6),
                        .child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                          .spacing = 10,
                                          .children = {alertIcon(alert, 20),
                                                       tk::Expanded(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                                                .mainAxisSize = tk::MainAxisSize::min,
                                                                                .children = std::move(texts)})),
                                                       tk::Text(ltrIsolate(time), {.style = theme.textTheme.bodySmall})}}),
                        .key = std::move(key)});
}

tk::WidgetPtr driveCard(tk::BuildContext& ctx, const DriveRecord& r, tk::Key key) {
    using namespace monitor_parts_detail;
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    Rows head{tk::Expanded(tk::Text(fmtDateTime(ctx, r.start)))};
    if (r.simulated) head.push_back(SimBadge());
    head.push_back(tk::Text(l.unitKm(ltrIsolate(one(r.km))), {.style = theme.textTheme.titleMedium}));
    QStringList line{fmtSpan(ctx, rt::minutes(r.minutes))};
    // Idling of two minutes or less is left out; 3 is the first value shown.
    if (r.idleMinutes > 2) line << l.monIdle(fmtSpan(ctx, rt::minutes(r.idleMinutes)));
    if (r.maxCoolantC) line << l.monMaxHeat(degreesText(*r.maxCoolantC));
    // Consumption needs a fuel amount and at least 3 km: 2.4 litres over 30 km gives 2.4 / 30 *
    // 100 = 8.0. The limit keeps very short drives from showing wild figures and also rules out a
    // division by zero.
    if (r.liters && r.km >= 3) line << l.monPer100Value(ltrIsolate(one(*r.liters / r.km * 100)));
    Rows rows{tk::Row({.spacing = 8, .children = std::move(head)}), tk::Text(line.join(QStringLiteral(" · ")), {.style = theme.textTheme.bodySmall})};
    // Shows up to three alerts, in the order in which the record holds them; a drive with five
    // gets three lines and no hint of the rest.
    for (std::size_t i = 0; i < r.alerts.size() && i < 3; ++i) {
        const MonitorAlert& a = r.alerts[i];
        rows.push_back(tk::Text(QStringLiteral("• ") + alertWords(l, a).title,
                                {.style = theme.textTheme.bodySmall.merge({.color = tk::Color(a.urgent ? monitor_colours::kUrgent : monitor_colours::kWarning)})}));
    }
    return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min, .spacing = 4, .children = std::move(rows)}),
                        .key = std::move(key)});
}

}  // namespace mer
