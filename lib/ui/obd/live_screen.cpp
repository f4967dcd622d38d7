/*
 * Draws a page of live engine readings and keeps it fed while it is on screen. A watch started
 * with the state delivers the session, then passes of values, or a failure; its callbacks store
 * what they get inside setState, and build draws from those stored fields. Values present in a
 * pass become formatted tiles, and PIDs reported silent become one line of labels beneath them.
 * Dropping the watch on dispose ends the reading.
 */
#include "lib/ui/obd/live_screen.h"

#include "lib/controller/facades/garage_facade.h"
#include "lib/controller/facades/obd_facade.h"
#include "lib/core/notices/usage_meter.h"
#include "lib/core/obd/basic/obd_live.h"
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
#include "toolkit/controls/layout.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace mer {
namespace live_page {
namespace {

constexpr tk::Color kHotColour{0xFFB42318};

// One tile ready to draw: value is already formatted with its unit, and id serves as the end of
// the widget key, so "rpm" becomes "live-rpm". Ids must differ within one grid.
struct Tile {
    QString id;
    char32_t icon;
    QString label;
    QString value;
};

// Turns one pass into tiles in a fixed order and skips absent values. The tests ask for presence,
// not for a non-zero number, so a standing engine that reports 0 rpm still gets its tile.
std::vector<Tile> tilesOf(tk::BuildContext& ctx, const AppLocalizations& l, const obd::ObdLive& v) {
    std::vector<Tile> tiles;
    if (v.rpm) tiles.push_back({QStringLiteral("rpm"), glyph::speed, l.obdFreezeRpm(), fmtNumber(ctx, *v.rpm)});
    if (v.speed) tiles.push_back({QStringLiteral("speed"), glyph::directions_car, l.obdFreezeSpeed(), l.unitKmh(fmtNumber(ctx, *v.speed))});
    if (v.coolant) tiles.push_back({QStringLiteral("coolant"), glyph::thermostat, l.obdFreezeCoolant(), fmtNumber(ctx, *v.coolant) + QStringLiteral(" °C")});
    // Voltage is fixed to one decimal, so 12.64 becomes "12.6 V".
    if (v.voltage)
        tiles.push_back({QStringLiteral("voltage"), glyph::battery_full, l.liveVoltage(), rt::formatFixed(*v.voltage, 1) + QStringLiteral(" V")});
    if (v.load) tiles.push_back({QStringLiteral("load"), glyph::fitness_center, l.obdFreezeLoad(), fmtNumber(ctx, *v.load) + QStringLiteral("%")});
    if (v.throttle) tiles.push_back({QStringLiteral("throttle"), glyph::tune, l.liveThrottle(), fmtNumber(ctx, *v.throttle) + QStringLiteral("%")});
    if (v.intake) tiles.push_back({QStringLiteral("intake"), glyph::air, l.liveIntake(), fmtNumber(ctx, *v.intake) + QStringLiteral(" °C")});
    if (v.shortTrim) tiles.push_back({QStringLiteral("st"), glyph::local_gas_station, l.obdFreezeShortTrim(), fuelTrimText(*v.shortTrim)});
    if (v.longTrim) tiles.push_back({QStringLiteral("lt"), glyph::local_gas_station, l.obdFreezeLongTrim(), fuelTrimText(*v.longTrim)});
    return tiles;
}

// The labels of the tiles whose values the car did not give (its silent
// PIDs), in the order of the tiles; they are not asked again on this page.
QStringList leftOut(const AppLocalizations& l, const std::set<int>& silent) {
    // The table, not the set, decides the order: a set holding 0x04 and 0x0C iterates 0x04 first,
    // yet the labels come out as engine speed, then load. Keep the rows in step with tilesOf.
    // Voltage has no row, so its absence is not named, and a silent PID outside the table is
    // passed over.
    const std::pair<int, QString> pids[] = {
        {0x0C, l.obdFreezeRpm()}, {0x0D, l.obdFreezeSpeed()},     {0x05, l.obdFreezeCoolant()},   {0x04, l.obdFreezeLoad()},
        {0x11, l.liveThrottle()}, {0x0F, l.liveIntake()},         {0x06, l.obdFreezeShortTrim()}, {0x07, l.obdFreezeLongTrim()},
    };
    QStringList out;
    for (const auto& [pid, label] : pids)
        if (silent.count(pid)) out << label;
    return out;
}

// One reading: icon and label on a line, the value large below, always
// left to right.
tk::WidgetPtr reading(tk::BuildContext& ctx, const Tile& tile) {
    const auto& theme = tk::Theme::of(ctx);
    const auto& text = theme.textTheme;
    tk::TextStyle value = text.headlineSmall;
    // Equal-width digits keep the number from shifting sideways as it changes from pass to pass.
    value.tabularFigures = true;
    return tk::Container(
        {.padding = tk::EdgeInsets::all(14),
         .decoration = tk::BoxDecoration{.color = theme.colorScheme.surface,
                                         .border = tk::BorderSide{.color = theme.colorScheme.outlineVariant, .width = 1},
                                         .borderRadius = tk::BorderRadius::circular(16)},
         .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                              .mainAxisSize = tk::MainAxisSize::min,
                              .spacing = 8,
                              .children = {tk::Row({.spacing = 6,
                                                    .children = {tk::Icon(merIcon(tile.icon), {.size = 18, .color = theme.colorScheme.primary}),
                                                                 tk::Expanded({.child = tk::Text(tile.label, {.style = text.bodySmall,
                                                                                                              .maxLines = 1,
                                                                                                              .overflow = tk::TextOverflow::ellipsis,
                                                                                                              .softWrap = false})})}}),
                                           // The value reads left to right and sits at the start of the tile.
                                           tk::Align({.alignment = tk::Alignment::centerStart(),
                                                      .child = tk::Directionality({.textDirection = tk::TextDirection::ltr,
                                                                                   .child = tk::Text(tile.value, {.style = value,
                                                                                                                  .textAlign = tk::TextAlign::start,
                                                                                                                  .maxLines = 1})})})}}),
         .key = QStringLiteral("live-") + tile.id});
}

// Page state with three faces: connecting while live_ is empty, the grid after the first pass, and
// the failure text once error_ is set.
class LiveState : public tk::State<LiveScreen> {
public:
    // The passes run until the page is left (which closes their link at
    // once) or the link fails.
    void initState() override {
        // The callbacks capture this, so the watch is kept in a member and must end no later than
        // the state. onOver and onEnded are empty: neither changes what the page shows.
        reading_ = obd::readLive(
            AppScope::read<ObdFacade>(context()).sessions(), widget().args.links, {.pause = kLivePause},
            {.onSession = [this](const obd::ObdSession& session, rt::Instant) { setState([&] { session_ = session; }); },
             .onPass =
                 [this](const obd::ObdLive& values, const std::set<int>& silent) {
                     // Both are set in one setState, so a build cannot pair the tiles of one pass
                     // with the silent PIDs of another.
                     setState([&] {
                         live_ = values;
                         silent_ = silent;
                     });
                 },
             .onOver = [] {}},
            {.onFailed = [this](const obd::ObdException& e) { setState([&] { error_ = e; }); }, .onEnded = [] {}});
    }

    // Releases the watch while the state still exists, since its callbacks call setState on this
    // object.
    void dispose() override { reading_.reset(); }

    // Counted once per screen, not per build.
    void didChangeDependencies() override {
        // This hook can run again when an inherited dependency changes, hence the slot kept in
        // usage_. Without a GarageFacade in scope nothing is counted.
        if (GarageFacade* app = AppScope::maybeRead<GarageFacade>(context())) usageOpen(usage_, &app->usage(), QStringLiteral("owner.live"));
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;

        std::vector<tk::WidgetPtr> list;
        // Placed ahead of the three-way choice below, so simulated data stays marked while
        // connecting, with values and after a failure.
        if (session_ && session_->simulated) {
            list.push_back(tk::Align({.alignment = tk::Alignment::centerStart(), .child = SimBadge()}));
            list.push_back(tk::Text(l.obdSimNote(), {.style = text.bodySmall}));
        }

        // The failure is tested first, so it replaces the grid even when live_ still holds the
        // last pass.
        if (error_) {
            list.push_back(SectionCard({.child = tk::Text(obdFailureText(l, *error_)), .key = "live-error"}));
        } else if (!live_) {
            list.push_back(tk::Padding({.padding = tk::EdgeInsets::symmetric(0, 24),
                                        .child = tk::Column({.mainAxisSize = tk::MainAxisSize::min,
                                                             .spacing = 12,
                                                             .children = {tk::Center(tk::CircularProgressIndicator()),
                                                                          tk::Text(l.obdStepVehicle(), {.textAlign = tk::TextAlign::center})}}),
                                        .key = "live-connecting"}));
        } else {
            // A missing coolant value counts as 0 and gives no warning. The limit itself warns:
            // 110 shows the card, 109 does not.
            if (live_->coolant.value_or(0) >= kLiveHotCoolant) {
                list.push_back(SectionCard(
                    {.child = tk::Row({.spacing = 12,
                                       .children = {tk::Icon(merIcon(glyph::warning), {.size = 28, .color = kHotColour}),
                                                    tk::Expanded({.child = tk::Text(l.liveCoolantHot(),
                                                                                    {.style = text.bodyMedium.merge({.fontWeight = 600, .color = kHotColour})})})}}),
                     .key = "live-hot"}));
            }
            std::vector<tk::WidgetPtr> tiles;
            for (const Tile& tile : tilesOf(ctx, l, *live_)) tiles.push_back(reading(ctx, tile));
            // Must be read before the next statement moves tiles away.
            const bool silent = tiles.empty();
            list.push_back(tk::Grid({.columns = 2, .spacing = 10, .runSpacing = 10, .children = std::move(tiles)}));
            const QStringList missing = leftOut(l, silent_);
            // With no tile at all, one general message replaces the list of labels. If five tiles
            // came and 0x0F is silent, the line names just the intake label.
            if (silent)
                list.push_back(tk::Text(l.liveSilent(), {.key = "live-silent"}));
            else if (!missing.isEmpty())
                list.push_back(tk::Text(l.liveLeftOut(missing.join(listSeparator(L10nX::lang(ctx)))), {.key = "live-left-out"}));
        }

        list.push_back(tk::Text(l.liveNote(), {.style = text.bodySmall}));

        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.hubLive())}),
                             .body = tk::ListView({.padding = tk::EdgeInsets::all(16),
                                                   .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                            .mainAxisSize = tk::MainAxisSize::min,
                                                                            .spacing = 12,
                                                                            .children = std::move(list)})}})});
    }

private:
    obd::ReadingWatch reading_;
    std::optional<obd::ObdSession> session_;
    // The latest pass, replaced whole, so a value missing from a new pass loses its tile.
    std::optional<obd::ObdLive> live_;
    std::set<int> silent_;  // the PIDs the car did not give, not asked again
    // Nothing here clears it, so the page stays on the failure text until it is left.
    std::optional<obd::ObdException> error_;
    UsageSlot usage_;
};

}  // namespace
}  // namespace live_page

// The minimum and maximum of decimals are both 1, so 2 gives "+2.0%".
QString fuelTrimText(double percent) {
    // Latin digits and a point in every language, as the gauges write them.
    return fmtSignedIn(QStringLiteral("en"), percent, {.maxDecimals = 1, .minDecimals = 1}) + QStringLiteral("%");
}

std::unique_ptr<tk::StateBase> LiveScreen::createState() const { return std::make_unique<live_page::LiveState>(); }

}  // namespace mer
