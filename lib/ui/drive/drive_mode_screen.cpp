/*
 * Draws a dark full-page view for use while driving: a card with the car, the time and live
 * readings, three tiles for alerts, service and papers, and a row of large buttons. Each build
 * takes one snapshot of the car's state and fills the tiles and the card from it, while the live
 * line comes from the drive monitor through a listener inside the card. A timer on the app's clock
 * redraws the page, so the time and the snapshot move on without a touch. The buttons open other
 * pages, or the money sheet of a running shift.
 */
#include "lib/ui/drive/drive_mode_screen.h"

#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/controller/facades/drive_facade.h"
#include "lib/controller/facades/garage_facade.h"
#include "lib/controller/facades/home_facade.h"
#include "lib/controller/facades/log_facade.h"
#include "lib/core/base/json_read.h"
#include "lib/core/catalog/catalog.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/drive/drive_monitor.h"
#include "lib/core/shifts/work_desk.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/carcheck/car_screen_snapshot.h"
#include "lib/ui/drive/monitor_parts.h"
#include "lib/ui/drive/monitor_words.h"
#include "lib/ui/kit/car_art.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/shifts/shift_parts.h"
#include "runtime/time.h"
#include "toolkit/controls.h"
#include "toolkit/navigator.h"
#include "toolkit/scaffold.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <cmath>

namespace mer {
namespace drive_mode_detail {

using Rows = std::vector<tk::WidgetPtr>;

// The colours are constants and not taken from the theme, because the page paints its own black
// ground whatever the theme is.
constexpr quint32 kInk = 0xFFF2F4F7;
constexpr quint32 kSoftInk = 0xFFB8BEC9;
constexpr quint32 kTile = 0xFF1C1F26;
// Fill of a tile that calls for attention: any alert, or a first service or papers entry marked
// late.
constexpr quint32 kHot = 0xFF6B3A12;
// Ink of the live line while it shows an alert and not readings.
constexpr quint32 kAlertInk = 0xFFFF9B6A;
constexpr quint32 kButton = 0xFF2A2F38;
constexpr quint32 kAccident = 0xFF7A1F1A;
constexpr quint32 kCarTint = 0xFFC9D3E6;

// One set for low screens and one for tall ones. `button` is the least height of a button's
// content, `label`, `title` and `text` are the font sizes inside a tile, and `titleLines` is where
// a tile's title is cut off.
struct Sizes {
    double button, label, title, text;
    int titleLines;
};

// The first entry of a list in the snapshot, or null if the field is not an array or is empty. The
// pointer leads into `snap`, so it is good only as long as that document lives unchanged.
const rt::Json* firstOf(const rt::Json& snap, const char* key) {
    const rt::Json& list = jField(snap, key);
    return list.is_array() && !list.empty() ? &list.front() : nullptr;
}

// Every text on this page gets its size, weight and colour from here.
tk::TextStyle ink(double size, quint32 colour = kInk, int weight = 400) {
    return tk::TextStyle{.fontSize = size, .fontWeight = weight, .color = tk::Color(colour)};
}

// The live line: the first standing alert, else coolant, voltage and speed.
std::optional<std::pair<QString, bool>> liveLine(const AppLocalizations& l, DriveMonitor* m) {
    // The bool of the result says whether the line is an alert, which decides its colour. No
    // monitor, a monitor that is off, or one with no reading yet gives no line at all.
    if (!m || m->phase() == MonitorPhase::off || !m->live()) return std::nullopt;
    const std::vector<MonitorAlert>& active = m->rules().active;
    // A standing alert takes the whole line: the readings are left out until no alert is active.
    if (!active.empty()) return std::make_pair(alertWords(l, active.front()).title, true);
    const obd::ObdLive& v = *m->live();
    QStringList parts;
    // Numbers are formatted as in English whatever the app's language, and each value is isolated
    // together with its unit so that right-to-left text does not swap the two.
    if (v.coolant) parts << ltrIsolate(fmtNumberIn(QStringLiteral("en"), *v.coolant) + QStringLiteral(" °C"));
    // Always one decimal: 14 reads "14.0 V" and 14.12 reads "14.1 V", so the line does not change
    // its form as the voltage moves.
    if (v.voltage) parts << ltrIsolate(fmtNumberIn(QStringLiteral("en"), *v.voltage, {.maxDecimals = 1, .minDecimals = 1}) + QStringLiteral(" V"));
    if (v.speed) parts << ltrIsolate(fmtNumberIn(QStringLiteral("en"), *v.speed)) + u' ' + l.monKmh();
    // A reading can exist with none of the three values in it; then there is no line, and not an
    // empty one.
    if (parts.isEmpty()) return std::nullopt;
    return std::make_pair(parts.join(QStringLiteral("  ·  ")), false);
}

// One tile: a small label, the entry's title and, if it has one, a line of text. `label` and
// `none` are keys into `words`, not texts to show; `none` names the words used when `entry` is
// null.
tk::WidgetPtr tile(const rt::Json& words, const rt::Json* entry, const char* label, const char* none, bool hot, const Sizes& s, const char* key) {
    Rows c{tk::Text(jTextForm(words, label), {.style = ink(s.label, kSoftInk)}),
           tk::Text(entry ? jTextForm(*entry, "title") : jTextForm(words, none),
                    {.style = ink(s.title, kInk, 600), .maxLines = s.titleLines, .overflow = tk::TextOverflow::ellipsis})};
    // With no entry the text stays empty and its line is left out, so the tile has just two lines.
    const QString text = entry ? jTextForm(*entry, "text") : QString();
    if (!text.isEmpty()) c.push_back(tk::Text(text, {.style = ink(s.text, kSoftInk), .maxLines = 1, .overflow = tk::TextOverflow::ellipsis}));
    // Expanded makes the three tiles share the column's height equally, however much text each
    // holds.
    return tk::Expanded(tk::Container({.padding = tk::EdgeInsets::all(14),
                                       .decoration = tk::BoxDecoration{.color = tk::Color(hot ? kHot : kTile), .borderRadius = tk::BorderRadius::circular(18)},
                                       .alignment = tk::Alignment::centerStart(),
                                       .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                            .mainAxisSize = tk::MainAxisSize::min,
                                                            .spacing = 4,
                                                            .children = std::move(c)}),
                                       .key = tk::Key(QString::fromLatin1(key))}));
}

class DriveModeState : public tk::State<DriveModeScreen> {
public:
    // This can run more than once in the life of the state; the test for an active timer keeps it
    // to a single one.
    void didChangeDependencies() override {
        if (timer_.active()) return;
        // The timer runs on the app's clock, the same one that build takes the time from. With 20
        // seconds between ticks, the minute shown can lag by up to about that much.
        GarageFacade& app = AppScope::read<GarageFacade>(context());
        // Each tick redraws: the time and the snapshot.
        timer_ = rt::Timer(app.clock(), rt::seconds(20), [this] { setState(); }, true);
    }
    // The timer's callback holds `this`, so it has to stop before the state goes.
    void dispose() override { timer_.cancel(); }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        DriveFacade& app = AppScope::of<DriveFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        const tk::MediaQueryData& media = tk::MediaQuery::of(ctx);
        // At a height of 480 the smaller set applies, with buttons from 58 up and tile titles of
        // two lines; 560 itself already counts as tall.
        const bool shortScreen = media.height < 560;
        const Sizes s = shortScreen ? Sizes{58, 13, 18, 14, 2} : Sizes{72, 16, 21, 17, 4};
        // Made anew in each build. `words`, `car` and the entries of the tiles are read out of it,
        // so it has to stay in place until the widgets below are made.
        const rt::Json snap = carScreenSnapshot(AppScope::of<LogFacade>(ctx), AppScope::of<HomeFacade>(ctx), AppScope::of<DiagnosisFacade>(ctx));
        const rt::Json& words = jField(snap, "words");
        const rt::Json& car = jField(snap, "car");
        const QString name = jTextForm(car, "name");
        const QString km = jTextForm(car, "km");
        const rt::DateTimeParts now = rt::localParts(app.clock().now());
        // The minute is padded to two digits and the hour is not: five past nine reads "9:05".
        const QString time = ltrIsolate(QStringLiteral("%1:%2").arg(now.hour).arg(now.minute, 2, 10, QChar(u'0')));
        // Stays empty when the car has no catalog variant or the catalog lacks its model; the
        // drawing is then made without a body style.
        std::optional<QString> body;
        if (const Variant* v = app.currentVariant())
            if (const CarModel* m = app.catalog().bundle().model(v->modelId)) body = m->bodyStyle;
        // Looked up by the current vehicle's id, so without a car there is no shift and no fare
        // button.
        std::optional<Shift> shift;
        if (app.currentVehicle()) shift = app.work().running(app.currentVehicle()->id);
        const tk::ContextRef ref = ctx.ref();

        // 1. the car card
        auto carCard = [&, car]() -> tk::WidgetPtr {
            // The listener's builder can run after this build has returned, so it captures its
            // texts and `words` by value. The outer lambda takes the rest by reference, which
            // holds because it is called only within this build.
            return std::make_shared<MonitorListener>([name, time, body, km, hasCar = car.is_object(), words](tk::BuildContext& c, DriveMonitor* m) -> tk::WidgetPtr {
                // Taken from the listener's own context, as the `l` of build is not captured.
                const auto& l = L10nX::l(c);
                Rows col{tk::Row({.spacing = 12,
                                  .children = {tk::Expanded(tk::Text(name.isEmpty() ? QStringLiteral("Mervane") : name,
                                                                     {.style = ink(22, kInk, 600), .maxLines = 1, .overflow = tk::TextOverflow::ellipsis, .key = tk::Key(QStringLiteral("drive-car"))})),
                                               tk::Text(time, {.style = ink(26, kInk, 600), .key = tk::Key(QStringLiteral("drive-time"))})}}),
                         tk::Expanded(CarArt({.bodyStyle = body, .color = kCarTint, .label = l.dashCarDrawing()}))};
                // `m` can be null here; liveLine covers that case and the card then has no live
                // line.
                if (const auto line = liveLine(l, m))
                    col.push_back(tk::Text(line->first, {.style = ink(24, line->second ? kAlertInk : kInk, 600), .maxLines = 2, .key = tk::Key(QStringLiteral("drive-live"))}));
                // The odometer text if there is one; otherwise the card says either that the
                // reading is unknown or that there is no car. Both forms carry the same key.
                if (!km.isEmpty()) col.push_back(tk::Text(km, {.style = ink(30, kInk, 700), .maxLines = 2, .key = tk::Key(QStringLiteral("drive-km"))}));
                else col.push_back(tk::Text(hasCar ? l.dashOdometerUnknown() : jTextForm(words, "noCar"), {.style = ink(18, kSoftInk), .maxLines = 2, .key = tk::Key(QStringLiteral("drive-km"))}));
                return tk::Padding({.padding = tk::EdgeInsets::all(12),
                                    .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 6, .children = std::move(col)})});
            });
        };

        // 2. the tiles
        const rt::Json* alert = firstOf(snap, "alerts");
        // Only the first entry of each list is shown, so the order in the snapshot decides what
        // the driver sees.
        const rt::Json* service = firstOf(snap, "service");
        const rt::Json* papers = firstOf(snap, "papers");
        // Service and papers turn hot only if their first entry is marked late, while the alerts
        // tile is hot as soon as it has an entry.
        auto late = [](const rt::Json* e) { return e && jFlag(*e, "late"); };
        tk::WidgetPtr tiles = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                          .spacing = 10,
                                          .children = {tile(words, alert, "alerts", "noAlerts", alert != nullptr, s, "drive-alerts"),
                                                       tile(words, service, "service", "noService", late(service), s, "drive-service"),
                                                       tile(words, papers, "papers", "noPapers", late(papers), s, "drive-papers")}});

        // 3. the buttons
        auto button = [&](const char* key, char32_t icon, const QString& label, quint32 fill, tk::VoidCallback tap) -> tk::WidgetPtr {
            // The buttons share the row's width equally, five of them or six with a shift running.
            // The minimum width of 0 and the one-line label let them shrink on a narrow screen,
            // where a long label is cut with an ellipsis.
            return tk::Expanded(tk::FilledButton(
                {.onPressed = std::move(tap),
                 .child = tk::ConstrainedBox({.minHeight = s.button,
                                              .child = tk::Column({.mainAxisAlignment = tk::MainAxisAlignment::center,
                                                                   .mainAxisSize = tk::MainAxisSize::min,
                                                                   .spacing = 4,
                                                                   .children = {tk::Icon(merIcon(icon), {.size = 28, .color = tk::Color(kInk)}),
                                                                                tk::Text(label, {.style = ink(15), .maxLines = 1, .overflow = tk::TextOverflow::ellipsis})}})}),
                 .style = tk::ButtonStyle{.backgroundColor = tk::Color(fill),
                                         .foregroundColor = tk::Color(kInk),
                                         .minWidth = 0,
                                         .padding = tk::EdgeInsets::symmetric(4, 6)},
                 .key = tk::Key(QString::fromLatin1(key))}));
        };
        // The page value is moved into the handler, which runs long after this build; the context
        // is tested first because the screen may have closed.
        auto open = [ref](AnyPage page) {
            return tk::VoidCallback([ref, page = std::move(page)] {
                if (ref) openRoute(*ref, page);
            });
        };
        Rows buttons;
        // The fare button opens the running shift's item sheet for money in.
        if (shift)
            buttons.push_back(button("drive-shift", glyph::attach_money, l.shKFare(), kButton,
                                     [this, ref, vehicleId = app.currentVehicle()->id, running = *shift] {
                                         // The vehicle id and the shift were copied when the
                                         // button was built, so the sheet is opened for those; a
                                         // later rebuild makes the button anew from the shift
                                         // running then.
                                         if (ref) run(showWorkItemSheet(ref, {.vehicleId = vehicleId, .shift = running, .income = true}));
                                     }));
        buttons.push_back(button("drive-monitor", glyph::visibility, l.monTitle(), kButton, open(MonitorPage{})));
        buttons.push_back(button("drive-trip", glyph::map, l.tripTitle(), kButton, open(TripsPage{})));
        buttons.push_back(button("drive-centers", glyph::build, l.navCenters(), kButton, open(CentersPage{})));
        // The one button with its own fill, to stand out from the rest of the row.
        buttons.push_back(button("drive-accident", glyph::warning, l.accTitle(), kAccident, open(AccidentPage{})));
        buttons.push_back(button("drive-close", glyph::close, l.close(), kButton, [ref] {
            if (ref) tk::Navigator::maybePop(*ref);
        }));
        tk::WidgetPtr row = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 8, .children = std::move(buttons), .key = tk::Key(QStringLiteral("drive-buttons"))});

        tk::WidgetPtr content;
        // Wider than high puts the card beside the tiles, otherwise it goes above them; a square
        // screen counts as upright. The button row is outside the flexible part in both forms, so
        // it takes its own height first. With 900 units left across, the card gets 500 and the
        // tiles 400 (5 to 4); with 900 left down, they get 360 and 540 (4 to 6).
        if (media.width > media.height)
            content = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                  .spacing = 12,
                                  .children = {tk::Expanded(tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                     .spacing = 12,
                                                                     .children = {tk::Flexible({.flex = 5, .fit = tk::FlexFit::tight, .child = carCard()}),
                                                                                  tk::Flexible({.flex = 4, .fit = tk::FlexFit::tight, .child = tiles})}})),
                                               row}});
        else
            content = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                  .spacing = 12,
                                  .children = {tk::Flexible({.flex = 4, .fit = tk::FlexFit::tight, .child = carCard()}),
                                               tk::Flexible({.flex = 6, .fit = tk::FlexFit::tight, .child = tiles}), row}});
        return tk::Scaffold({.body = tk::Container({.padding = tk::EdgeInsets::all(12), .color = tk::Color(0xFF000000), .child = content, .key = tk::Key(QStringLiteral("drive-page"))}),
                             .backgroundColor = tk::Color(0xFF000000)});
    }

private:
    // Set in didChangeDependencies and cancelled in dispose.
    rt::Timer timer_;
};

}  // namespace drive_mode_detail

std::unique_ptr<tk::StateBase> DriveModeScreen::createState() const { return std::make_unique<drive_mode_detail::DriveModeState>(); }

}  // namespace mer
