/*
 * Collects what is known about the current car into one JSON value and draws that same value as a
 * dark tiled preview. carScreenSnapshot picks the language table, writes the words, then stops
 * early when there is no car; otherwise the list builders each turn one source into an array of
 * small objects with "title" and "text". build() reads nothing about the car except through that
 * value, so the key names written by the builders and read by the drawing code have to stay in
 * step. Missing values are written as null or as an empty array, which the drawing turns into a
 * left-out text or a tile's empty message.
 */
#include "lib/ui/carcheck/car_screen_snapshot.h"

#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/controller/facades/home_facade.h"
#include "lib/controller/facades/log_facade.h"
#include "lib/controller/vehicle_feed.h"
#include "lib/core/base/json_read.h"
#include "lib/core/carlog/documents.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/directory/directory_repo.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/carhistory/page_padding.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/kit/vehicle_titles.h"
#include "runtime/clock.h"
#include "toolkit/controls.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QSet>
#include <algorithm>
#include <vector>

namespace mer {

namespace car_screen_snapshot_detail {

// Upper bounds on the arrays in the snapshot: 20 for alerts, service items and papers, 40 for
// centers. They are separate from kTileRows, so the snapshot can hold more entries than the
// preview draws.
constexpr std::size_t kListMax = 20;
constexpr std::size_t kCentersMax = 40;

// JSON strings are kept as UTF-8, so text going in passes through here and str() below brings it
// back to a QString.
rt::Json text(const QString& s) { return rt::toUtf8(s); }

// Empty parts are dropped before joining so that no separator is left dangling: "High", "" and
// "Simulated" give "High · Simulated". With nothing left the result is empty, and tile() then
// draws no second line.
QString joined(const QStringList& parts) {
    QStringList kept;
    for (const QString& p : parts)
        if (!p.isEmpty()) kept << p;
    return kept.join(QStringLiteral(" · "));
}

// The labels travel inside the snapshot so that they are in the same language as its entries.
// build() looks these keys up by name, so renaming one here means renaming it there too.
rt::Json words(const AppLocalizations& l) {
    rt::Json w = rt::Json::object();
    w["alerts"] = text(l.carFeedAlerts());
    w["noAlerts"] = text(l.carFeedNoAlerts());
    w["service"] = text(l.carFeedService());
    w["noService"] = text(l.carFeedNoService());
    w["papers"] = text(l.carFeedPapers());
    w["noPapers"] = text(l.carFeedNoPapers());
    w["centers"] = text(l.navCenters());
    w["noCenters"] = text(l.carFeedNoCenters());
    w["noCar"] = text(l.carFeedNoCar());
    w["call"] = text(l.kitCall());
    w["go"] = text(l.carFeedGo());
    w["openPhone"] = text(l.carFeedOpenPhone());
    w["simulated"] = text(l.carFeedSimulated());
    return w;
}

// The sign is dropped because the caller has already chosen between the "over" and "remaining"
// wording: both -250 and 250 are written as 250.
QString distance(const AppLocalizations& l, qint64 km) { return l.unitKm(ltrIsolate(QString::number(km < 0 ? -km : km))); }

// Lists one entry per fault code, in the order the feed gives the alerts. An alert whose code has
// no explanation is still listed, with the code alone as its title and a general text as its body.
rt::Json alerts(HomeFacade& app, const AppLocalizations& l, const QString& vehicleId) {
    rt::Json out = rt::Json::array();
    QSet<QString> codes;
    for (const CarEvent& e : app.feed(vehicleId).activeAlerts()) {
        // Events without a code are skipped, and a repeated code keeps its first event: P0300,
        // P0300, P0420 become two entries. The urgency and the simulated mark therefore come from
        // that first event.
        if (!e.code || codes.contains(*e.code)) continue;
        codes.insert(*e.code);
        const std::optional<Explanation> why = app.explanationFor(e);
        // Without an explanation the joined text would end in a space after the code, which
        // trimmed() removes.
        const QString title = (ltrIsolate(*e.code) + u' ' + (why ? why->title : QString())).trimmed();
        QStringList parts;
        if (why) parts << urgencyLabel(l, why->urgency);
        if (e.simulated) parts << l.carFeedSimulated();
        rt::Json a = rt::Json::object();
        a["title"] = text(title);
        a["text"] = text(joined(parts));
        a["body"] = text(why ? why->meaning : l.carFeedUnknown());
        out.push_back(std::move(a));
        // Tested after the push, so the loop ends with exactly 20 entries when there are more;
        // skipped events do not count toward the limit.
        if (out.size() == kListMax) break;
    }
    return out;
}

// Lists the reminders in the order they are kept. No owner log or no reminders for the car gives
// an empty array, which shows as the tile's empty message.
rt::Json service(OwnerLogOps* owner, const AppLocalizations& l, const QString& vehicleId) {
    rt::Json out = rt::Json::array();
    const std::optional<RemindersInfo> kept = owner ? owner->reminders(vehicleId) : std::nullopt;
    if (!kept) return out;
    for (const Reminder& r : kept->reminders) {
        // A reminder in this state is left out even if it carries remaining values.
        if (r.state == u"no_baseline") continue;
        QStringList parts;
        // A negative remainder means the item is past due: -300 reads as over by 300, while 0
        // still reads as 0 remaining. An item with both a distance and a day limit shows both,
        // joined in that order.
        if (r.remainingKm) parts << (*r.remainingKm < 0 ? l.remOverKm(distance(l, *r.remainingKm)) : l.remRemainingKm(distance(l, *r.remainingKm)));
        if (r.remainingDays) parts << (*r.remainingDays < 0 ? l.remOverDays(-*r.remainingDays) : l.remRemainingDays(*r.remainingDays));
        rt::Json s = rt::Json::object();
        s["title"] = text(r.title);
        s["text"] = text(joined(parts));
        // Lateness follows the reminder's own state and not the signs above, so the colour in the
        // tile agrees with the state even when one of the two limits is absent.
        s["late"] = r.state == u"overdue";
        out.push_back(std::move(s));
        if (out.size() == kListMax) break;
    }
    return out;
}

// Lists the papers that have a day count, nearest expiry first. All of them are collected before
// sorting, so the limit cuts off the papers with the most time left and not simply the last ones
// entered.
rt::Json papers(OwnerLogOps* owner, const AppLocalizations& l, const QString& vehicleId, rt::Instant now) {
    // The day count sits beside the JSON so that sorting need not read it back out of the object.
    struct Paper {
        qint64 days;
        rt::Json json;
    };
    std::vector<Paper> kept;
    if (owner)
        for (const CarDocument& d : owner->documentsView().entries(vehicleId)) {
            const std::optional<qint64> days = d.daysLeft(now);
            // A paper without a day count has no place in an order by expiry, so it is left out.
            if (!days) continue;
            rt::Json p = rt::Json::object();
            // An absent or empty title falls back to the name of the document kind, so the row has
            // a heading.
            p["title"] = text(d.title && !d.title->isEmpty() ? *d.title : documentKindLabel(l, d.kind));
            // The sign picks the wording and the late flag together: -2 reads as expired 2 days
            // ago and is late, 0 reads as 0 days left and is not late.
            p["text"] = text(*days < 0 ? l.docExpiredDays(-*days) : l.docDaysLeft(*days));
            p["late"] = *days < 0;
            p["days"] = *days;
            kept.push_back({*days, std::move(p)});
        }
    // Days of 40, -5 and 3 come out as -5, 3, 40, so expired papers lead. The stable sort keeps
    // papers with equal days in their entry order, so the list does not shuffle between snapshots.
    std::stable_sort(kept.begin(), kept.end(), [](const Paper& a, const Paper& b) { return a.days < b.days; });
    rt::Json out = rt::Json::array();
    for (std::size_t i = 0; i < kept.size() && i < kListMax; ++i) out.push_back(std::move(kept[i].json));
    return out;
}

// Takes the first centers in directory order; nothing here sorts them by distance from the car.
rt::Json centers(DiagnosisFacade& app, const QString& lang) {
    rt::Json out = rt::Json::array();
    for (const ServiceCenter& c : app.directory().directory().centers) {
        if (out.size() == kCentersMax) break;
        rt::Json m = rt::Json::object();
        m["title"] = text(c.names.of(lang));
        m["text"] = text(c.addresses.of(lang));
        // An unknown phone or position is written as null and not left out, so an entry has the
        // same keys whatever is known about it. "lat" and "lng" are both set or both null.
        m["phone"] = c.phone ? text(*c.phone) : rt::Json(nullptr);
        m["lat"] = c.point ? rt::Json(c.point->lat) : rt::Json(nullptr);
        m["lng"] = c.point ? rt::Json(c.point->lng) : rt::Json(nullptr);
        out.push_back(std::move(m));
    }
    return out;
}

}  // namespace car_screen_snapshot_detail

QString snapshotThousands(qint64 n) {
    // The sign is taken off first so that the grouping below counts digits only; it is put back at
    // the end, giving "-1,234" for -1234.
    const bool negative = n < 0;
    const QString digits = QString::number(negative ? -n : n);
    QString out;
    for (int i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the number of digits still to come, including it, is a
        // multiple of three. For 1234567 that is at index 1 (6 left) and index 4 (3 left). The
        // test for i > 0 stops 123456 from starting with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += u',';
        out += digits[i];
    }
    return negative ? u'-' + out : out;
}

// Gathers the whole snapshot in one pass. The words are written before the car is looked up
// because the screen without a car needs them as well.
rt::Json carScreenSnapshot(LogFacade& app, HomeFacade& home, DiagnosisFacade& diagnosis) {
    using namespace car_screen_snapshot_detail;
    const QString lang = app.localeCode();
    std::unique_ptr<AppLocalizations> table;
    // A locale without a table falls back to the English words. lang itself is not changed, so the
    // car title and the center names are still asked for in the original language code.
    try {
        table = lookupAppLocalizations(QStringView(lang));
    } catch (const UnsupportedLocaleError&) {
        table = lookupAppLocalizations(QStringView(u"en"));
    }
    // This refers into the object that table owns, so table has to live until the last use of l.
    const AppLocalizations& l = *table;
    rt::Json out = rt::Json::object();
    out["words"] = words(l);
    const std::optional<Vehicle> car = app.currentVehicle();
    // Without a car the lists are still written, as empty arrays, so a reader finds the same
    // top-level keys in both cases.
    if (!car) {
        out["car"] = nullptr;
        for (const char* list : {"alerts", "service", "papers", "centers"}) out[list] = rt::Json::array();
        return out;
    }
    // Read once, so that all papers are counted from the same instant.
    const rt::Instant now = app.clock().now();
    OwnerLogOps* owner = &app.ownerLog();
    rt::Json carJson = rt::Json::object();
    carJson["name"] = text(vehicleTitleIn(lang, l, app.catalog().bundle(), *car));
    // An unknown odometer becomes null, and the head row is then drawn without a distance; a known
    // 0 is shown as 0.
    const std::optional<qint64> km = owner->odometerKm(car->id);
    carJson["km"] = km ? text(l.unitKm(ltrIsolate(snapshotThousands(*km)))) : rt::Json(nullptr);
    out["car"] = std::move(carJson);
    out["alerts"] = alerts(home, l, car->id);
    out["service"] = service(owner, l, car->id);
    // The papers once the car's are read (off the window's thread, whose
    // landing notifies and brings a new snapshot).
    out["papers"] = app.carLogLoaded(car->id, {CarLogPart::documents}) ? papers(owner, l, car->id, now) : rt::Json::array();
    out["centers"] = centers(diagnosis, lang);
    return out;
}

namespace car_screen_snapshot_detail {

// Fixed colours and not theme colours, so the pictured screen keeps its dark look whichever theme
// the app uses around it.
const tk::Color kBackground(0xFF0F1417);
const tk::Color kTile(0xFF1C252B);
const tk::Color kInk(0xFFF1F4F6);
const tk::Color kMuted(0xFF9AA7B0);
const tk::Color kLate(0xFFF97316);
constexpr int kTileRows = 3;

// A value that is null or not text becomes an empty string, so the drawing code needs no check of
// its own.
QString str(const rt::Json& v) { return jText(v).value_or(QString()); }

// Draws one tile: a heading, then either the empty message or up to kTileRows entries. The order
// of items is kept, so whatever the list builder put first is what gets seen.
tk::WidgetPtr tile(const QString& title, const rt::Json& items, const QString& empty, const char* key) {
    std::vector<tk::WidgetPtr> col{tk::Text(title, {.style = tk::TextStyle{.fontSize = 18, .fontWeight = 600, .color = kMuted}})};
    if (items.empty()) col.push_back(tk::Text(empty, {.style = tk::TextStyle{.fontSize = 22, .color = kInk}}));
    int shown = 0;
    for (const rt::Json& item : items) {
        // The counter is compared before it is raised: 0, 1 and 2 pass, and the fourth entry ends
        // the loop.
        if (shown++ == kTileRows) break;
        // Only service items and papers are written with this key. It colours the second line
        // alone; the title keeps its normal colour.
        const bool late = jFlag(item, "late");
        col.push_back(tk::Text(str(jField(item, "title")), {.style = tk::TextStyle{.fontSize = 22, .fontWeight = 600, .color = kInk}, .maxLines = 1,
                                                     .overflow = tk::TextOverflow::ellipsis}));
        const QString line = str(jField(item, "text"));
        if (!line.isEmpty())
            col.push_back(tk::Text(line, {.style = tk::TextStyle{.fontSize = 17, .color = late ? kLate : kMuted}, .maxLines = 1,
                                          .overflow = tk::TextOverflow::ellipsis}));
    }
    return tk::Container({.padding = tk::EdgeInsets::all(18),
                          .decoration = tk::BoxDecoration{.color = kTile, .borderRadius = tk::BorderRadius::circular(18)},
                          .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                               .mainAxisSize = tk::MainAxisSize::min,
                                               .spacing = 6,
                                               .children = std::move(col)}),
                          .key = tk::Key(QString::fromLatin1(key))});
}

}  // namespace car_screen_snapshot_detail

// Takes a new snapshot on each build and draws it inside the app's own page. The page title and
// the note use the app's strings from the context, while everything inside the dark panel comes
// from the snapshot.
tk::WidgetPtr CarScreenSnapshotScreen::build(tk::BuildContext& context) const {
    using namespace car_screen_snapshot_detail;
    LogFacade& app = AppScope::of<LogFacade>(context);
    const auto& l = L10nX::l(context);
    const rt::Json snap = carScreenSnapshot(app, AppScope::of<HomeFacade>(context), AppScope::of<DiagnosisFacade>(context));
    // A reference into snap, which has to stay alive while the texts are being built.
    const rt::Json& w = snap["words"];
    std::vector<tk::WidgetPtr> screen;
    if (snap["car"].is_null()) {
        screen.push_back(tk::Text(str(w["noCar"]), {.style = tk::TextStyle{.fontSize = 26, .color = kInk}, .key = "cs-no-car"}));
    } else {
        // The name takes the width the distance leaves over and is cut with an ellipsis, so a long
        // name cannot push the distance out of the row.
        std::vector<tk::WidgetPtr> head{tk::Expanded({.child = tk::Text(str(snap["car"]["name"]),
                                                                         {.style = tk::TextStyle{.fontSize = 28, .fontWeight = 700, .color = kInk},
                                                                          .maxLines = 1,
                                                                          .overflow = tk::TextOverflow::ellipsis,
                                                                          .key = "cs-car"})})};
        if (snap["car"]["km"].is_string())
            head.push_back(tk::Text(str(snap["car"]["km"]), {.style = tk::TextStyle{.fontSize = 24, .color = kMuted}, .key = "cs-km"}));
        screen.push_back(tk::Row({.spacing = 16, .children = std::move(head)}));
        // Puts two tiles side by side at equal width. They are aligned at the top, so a short tile
        // does not stretch to match a taller neighbour.
        const auto pair = [](tk::WidgetPtr a, tk::WidgetPtr b) {
            return tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                            .spacing = 16,
                            .children = {tk::Expanded({.child = std::move(a)}), tk::Expanded({.child = std::move(b)})}});
        };
        screen.push_back(pair(tile(str(w["alerts"]), snap["alerts"], str(w["noAlerts"]), "cs-alerts"),
                              tile(str(w["service"]), snap["service"], str(w["noService"]), "cs-service")));
        screen.push_back(pair(tile(str(w["papers"]), snap["papers"], str(w["noPapers"]), "cs-papers"),
                              tile(str(w["centers"]), snap["centers"], str(w["noCenters"]), "cs-centers")));
    }
    // Added after both branches, so this line is also there when no car is chosen.
    screen.push_back(tk::Text(str(w["openPhone"]), {.style = tk::TextStyle{.fontSize = 16, .color = kMuted}}));

    const auto& theme = tk::Theme::of(context);
    return tk::Scaffold(
        {.appBar = tk::AppBar({.title = tk::Text(l.carFeedPreviewTitle())}),
         .body = tk::ListView({.padding = historyPagePadding(context),
                               .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                        .mainAxisSize = tk::MainAxisSize::min,
                                                        .spacing = 12,
                                                        .children = {tk::Text(l.carFeedPreviewNote(),
                                                                              {.style = theme.textTheme.bodyMedium.merge(
                                                                                   {.color = theme.colorScheme.onSurfaceVariant}),
                                                                               .key = "cs-note"}),
                                                                     // The car screen speaks the snapshot's language.
                                                                     tk::Directionality({.textDirection = textDirectionOf(app.localeCode()), .child =
                                                                     tk::Container({.padding = tk::EdgeInsets::all(20),
                                                                                    .decoration = tk::BoxDecoration{.color = kBackground,
                                                                                                                    .borderRadius = tk::BorderRadius::circular(24)},
                                                                                    .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                                                         .mainAxisSize = tk::MainAxisSize::min,
                                                                                                         .spacing = 16,
                                                                                                         .children = std::move(screen)}),
                                                                                    .key = "cs-screen"})})}})}})});
}

}  // namespace mer
