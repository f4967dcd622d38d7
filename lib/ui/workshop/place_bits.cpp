/*
 * Turns a place's rights and type, and its list of jobs, into what the workshop screens show.
 * placeTabIds and moreTiles read the same MyPlace, rights through holds and the type through
 * parts(), so the tab bar and the more tab follow one source. jobFilters sorts a job list into
 * chips and jobMatches tests one job against typed text. reloadAfter and CaseTile serve the tabs'
 * lists: one reads a tab again after a page closes, the other draws a case.
 */
#include "lib/ui/workshop/place_bits.h"

#include "lib/core/workshop/lenient.h"
#include "lib/ui/buyer/case_screen.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QRegularExpression>
#include <algorithm>
#include <utility>

namespace mer {
namespace place_bits_impl {

bool holds(const MyPlace& place, const char* right) { return place.may.contains(QString::fromLatin1(right)); }

}  // namespace place_bits_impl

// The vector is taken by value, so a caller's own list keeps its order unless it is moved in. The
// partition must be stable to keep the order inside each group: a, B, c, D with B and D late
// becomes B, D, a, c.
std::vector<PlaceJob> lateFirst(std::vector<PlaceJob> jobs) {
    std::stable_partition(jobs.begin(), jobs.end(), [](const PlaceJob& j) { return j.late; });
    return jobs;
}

QStringList placeTabIds(const MyPlace& place) {
    using place_bits_impl::holds;
    // Home comes first and more last whatever the rights, so there are at least two ids and the
    // shell can clamp an index into them. A workshop with money gets all five; a parts seller with
    // money gets home, people and more.
    QStringList ids{QStringLiteral("place-home")};
    if (holds(place, "money") && !place.parts()) ids << QStringLiteral("place-cases");
    if (holds(place, "money")) ids << QStringLiteral("place-people");
    if (!place.parts()) ids << QStringLiteral("place-jobs");
    ids << QStringLiteral("place-more");
    return ids;
}

std::vector<MoreTile> moreTiles(const AppLocalizations& l, const MyPlace& place) {
    using place_bits_impl::holds;
    const bool shop = !place.parts();
    std::vector<MoreTile> out;
    // Keeps a tile only when its condition holds; the order of the calls below is the order on
    // screen.
    auto add = [&out](bool shown, const char* key, QString title, std::optional<QString> sub, char32_t icon, std::optional<AnyPage> page) {
        if (shown) out.push_back({QString::fromLatin1(key), std::move(title), std::move(sub), icon, std::move(page)});
    };
    add(holds(place, "work"), "more-search", l.doSearch(), l.doSearchHint(), glyph::search, DeskSearchPage{});
    add(holds(place, "sell"), "more-sell", l.gwSell(), std::nullopt, glyph::shopping_cart, QuickSalePage{});
    add(holds(place, "money"), "more-docs", l.djDocs(), std::nullopt, glyph::description, DeskDocsPage{});
    add(holds(place, "jobs") && shop, "more-due", l.doDue(), std::nullopt, glyph::event, DuePage{});
    add(holds(place, "stock"), "more-stock", l.gwStock(), std::nullopt, glyph::storage, StockPage{});
    add(holds(place, "stock"), "more-buy", l.dsBuy(), std::nullopt, glyph::add_shopping_cart, BuyPage{});
    add(holds(place, "stock"), "more-asks", l.gwPartsAsk(), std::nullopt, glyph::forum, PartsAsksPage{});
    add(holds(place, "money"), "more-cash", l.gwCash(), std::nullopt, glyph::attach_money, CashPage{});
    add(holds(place, "reports"), "more-reports", l.doReports(), std::nullopt, glyph::bar_chart, ReportsPage{});
    add(holds(place, "setup"), "more-setup", l.gwSetup(), std::nullopt, glyph::settings, ShopSettingsPage{});
    add(holds(place, "work") && shop, "more-mail", l.mlTile(), l.mlTileSub(), glyph::email, DeskMailPage{});
    add(shop, "more-scan", l.gwScan(), std::nullopt, glyph::build, CenterScanPage{});
    add(shop, "more-full", l.oxFull(), l.oxFullShopSub(), glyph::store, ProJobPickPage{});
    add(shop, "more-record", l.oxRecord(), std::nullopt, glyph::fiber_manual_record, ObdPage<ObdMode::record>{});
    add(shop, "more-wiring", l.wirTitle(), std::nullopt, glyph::power, WiringPage{});
    add(shop, "more-circuits", l.cirTitle(), std::nullopt, glyph::location_searching, CircuitsPage{});
    // No page from here on: openTile acts on these three keys itself. The last two are added
    // whatever the rights, so the list is never empty and the way back is always there.
    add(shop, "more-code", l.codeTitle(), std::nullopt, glyph::info, std::nullopt);
    add(true, "more-settings", l.settingsTitle(), std::nullopt, glyph::settings, std::nullopt);
    add(true, "more-mycar", l.gwToMyCar(), std::nullopt, glyph::directions_car, std::nullopt);
    return out;
}

std::vector<JobFilter> jobFilters(const AppLocalizations& l, const MyPlace& place, const std::vector<PlaceJob>& jobs) {
    std::vector<PlaceJob> mine, ready, late;
    // A technician's own jobs are those marked so and every job that names a technician.
    const bool technician = place.role == u"technician";
    for (const PlaceJob& j : jobs) {
        if (j.mine || (technician && j.technician && !j.technician->isEmpty())) mine.push_back(j);
        if (j.status == u"ready") ready.push_back(j);
        if (j.late) late.push_back(j);
    }
    std::vector<JobFilter> out{{QStringLiteral("all"), l.gwAll(), jobs}};
    // The chip is left out only for someone who is not a technician and has no own job; they get
    // all, ready and late. A technician gets it even when it is empty.
    if (technician || !mine.empty()) out.push_back({QStringLiteral("mine"), l.gwMine(), std::move(mine)});
    out.push_back({QStringLiteral("ready"), l.gwReady(), std::move(ready)});
    out.push_back({QStringLiteral("late"), l.gwLate(), std::move(late)});
    return out;
}

bool jobMatches(const PlaceJob& job, const QString& query) {
    // The query and the job text go through the same digit and case folding, else a number typed
    // in other digits would not be found.
    const QString q = latinDigits(query.trimmed()).toLower();
    if (q.isEmpty()) return true;
    QStringList parts{job.no};
    for (const std::optional<QString>* f : {&job.car, &job.name, &job.phone, &job.complaint, &job.found, &job.technician})
        if (*f) parts << **f;
    // The space between the fields keeps a word from matching across the end of one and the start
    // of the next. With number 12 and car Golf, "golf 12" and "12 go" both match, but "12golf"
    // does not.
    const QString hay = latinDigits(parts.join(u' ')).toLower();
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QStringList words = q.split(space, Qt::SkipEmptyParts);
    return std::all_of(words.begin(), words.end(), [&hay](const QString& w) { return hay.contains(w); });
}

rt::Task<void> reloadAfter(LoadsCore* tab, rt::LiveToken alive, rt::Task<void> page) {
    // The tab is a plain pointer, so the task is bound to its token before the wait; once the page
    // closes, the pointer is used only while the token lives.
    co_await rt::ownedBy(alive);
    co_await std::move(page);
    co_await tab->tried();
}

// The base class is set up before args, so the id is read from a before a is moved from.
CaseTile::CaseTile(CaseTileArgs a)
    : tk::StatelessWidget(a.key.isNull() ? tk::Key(QStringLiteral("case-") + QString::number(a.shopCase.id)) : a.key), args(std::move(a)) {}

tk::WidgetPtr CaseTile::build(tk::BuildContext& context) const {
    const auto& l = L10nX::l(context);
    const auto& text = tk::Theme::of(context).textTheme;
    const ShopCase& c = args.shopCase;
    QStringList line;
    const std::optional<QString> other = args.shopSide ? c.name : (c.shop ? std::optional<QString>(c.shop->name) : std::nullopt);
    // Absent and empty parts are dropped before the join, so no separator is left without text
    // beside it.
    for (const std::optional<QString>* part : {&other, &c.carName, &c.carPlate})
        if (*part && !(*part)->isEmpty()) line << autoIsolate(**part);
    std::vector<tk::WidgetPtr> labels{Pill({.text = caseStatusText(l, c.status), .strong = c.unread})};
    if (c.simulated) labels.push_back(std::make_shared<SimBadge>());
    if (c.bookedAt) labels.push_back(Pill({.text = fmtDateTime(context, c.bookedAt)}));
    const tk::TextStyle title = text.titleSmall.merge({.fontWeight = c.unread ? 700 : 500});
    return SectionCard(
        {.child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                           .spacing = 12,
                           .children = {LeadingTile({.icon = merIcon(c.kind == u"fault" ? glyph::warning : glyph::chat)}),
                                        tk::Expanded(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                                 .mainAxisSize = tk::MainAxisSize::min,
                                                                 .spacing = 4,
                                                                 .children = {tk::Text(c.title, {.style = title, .maxLines = 2, .overflow = tk::TextOverflow::ellipsis}),
                                                                              tk::Text(line.join(QStringLiteral(" · ")), {.style = text.bodySmall}),
                                                                              tk::Wrap({.spacing = 6, .runSpacing = 4, .children = std::move(labels)})}}))}}),
         .onTap = args.onTap});
}

}  // namespace mer
