/*
 * Offers the service procedures that suit a car: a list page, a sheet to pick the car and a page
 * for one kind of procedure. The list waits for the book, settles on a car and asks the book what
 * it offers for that car, then shows one card per offer or the hits of a search. A tap hands book,
 * car, name and offer to the kind page, which therefore loads and chooses nothing itself. The
 * sheet returns a record with the car and its display name, which replaces the list's starting car
 * and is remembered when it names a model. The free functions at the end turn catalog data into
 * such records, year lists and labels.
 */
#include "lib/ui/wiring/procedures_screen.h"

#include "lib/controller/facades/shop_facade.h"
#include "lib/controller/facades/wiring_facade.h"
#include "lib/core/catalog/catalog.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/catalog/model_search.h"
#include "lib/core/storage/kv_store.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/vehicle_titles.h"
#include "lib/core/wiring/book_text.h"
#include "lib/core/wiring/wiring_choices.h"
#include "lib/ui/wiring/book_wait.h"

#include <QUrl>
#include <algorithm>
#include <functional>
#include <map>
#include <set>

namespace mer {
namespace procedures_screen_detail {

using wiring::ProcedureBook;
using wiring::ProcedureCar;
using wiring::ProcedureEntry;
using wiring::ProcedureKind;
using wiring::ProcedureOffer;

// Maps a kind's key to its icon. A key that is not in the table gets the general build icon, so a
// new kind in the book shows up without a change here. The table is built once, on the first call.
char32_t kindGlyph(const QString& key) {
    static const std::map<QString, char32_t> glyphs = {
        {QStringLiteral("oil_reset"), glyph::oil_barrel}, {QStringLiteral("brake_pads"), glyph::disc_full},    {QStringLiteral("inspection"), glyph::fact_check},
        {QStringLiteral("transmission"), glyph::settings}, {QStringLiteral("tpms"), glyph::tire_repair},       {QStringLiteral("dpf"), glyph::air},
        {QStringLiteral("throttle"), glyph::car_repair},  {QStringLiteral("air_suspension"), glyph::air}, {QStringLiteral("battery"), glyph::battery_full},
        {QStringLiteral("wipers"), glyph::cleaning_services},    {QStringLiteral("windows"), glyph::window},       {QStringLiteral("injectors"), glyph::local_gas_station},
        {QStringLiteral("epb"), glyph::local_parking},       {QStringLiteral("srs"), glyph::health_and_safety},           {QStringLiteral("steering_angle"), glyph::directions_car}};
    const auto it = glyphs.find(key);
    return it == glyphs.end() ? glyph::build : it->second;
}

// Any level other than the three named ones reads as general, so an unknown value never claims a
// closer match to the car than the book states.
QString levelWords(const AppLocalizations& l, const QString& level) {
    if (level == u"model") return l.prLevelModel();
    if (level == u"near") return l.prLevelNear();
    if (level == u"make") return l.prLevelMake();
    return l.prLevelGeneral();
}

// Falls back to the trade wording, so an unknown basis is not presented as coming from a manual, a
// workshop or a bulletin.
QString basisWords(const AppLocalizations& l, const QString& basis) {
    if (basis == u"manual") return l.prBasisManual();
    if (basis == u"workshop") return l.prBasisWorkshop();
    if (basis == u"bulletin") return l.prBasisBulletin();
    if (basis == u"writeups") return l.prBasisWriteups();
    return l.prBasisTrade();
}

// How a tag looks: strong fills it and thickens the text, warn colours it with the accent. When
// both are set, warn decides the colours.
struct TagArgs {
    QString text;
    bool strong = false;
    bool warn = false;
    tk::Key key;
};

tk::WidgetPtr tag(tk::BuildContext& ctx, TagArgs a) {
    const MerLook look = MerLook::of(ctx);
    const auto& theme = tk::Theme::of(ctx);
    // Colour 0 has zero alpha, so a plain tag shows only its border and text.
    tk::Color fill = a.strong ? look.tile() : tk::Color(0);
    tk::Color border = look.divider();
    tk::Color ink = look.ink();
    if (a.warn) {
        fill = look.accent();
        // Keeps the accent's red, green and blue and replaces the alpha byte: 0xFFE06010 becomes
        // 0x22E06010, about 13 percent opaque. Text in the full accent colour stays readable on
        // it.
        fill.argb = (fill.argb & 0x00FFFFFFu) | 0x22000000u;
        border = look.accent();
        ink = look.accent();
    }
    return tk::Container({.padding = tk::EdgeInsets::symmetric(10, 4),
                          .decoration = tk::BoxDecoration{.color = fill, .border = tk::BorderSide{.color = border, .width = 1}, .borderRadius = tk::BorderRadius::circular(12)},
                          .child = tk::Text(a.text, {.style = theme.textTheme.labelSmall.merge({.fontWeight = (a.strong || a.warn) ? 600 : 400, .color = ink})}),
                          .key = std::move(a.key)});
}

// Draws a titled box with one bullet per line. The kind page uses it for the cautions of the whole
// kind and again for those of a single entry.
tk::WidgetPtr warnBox(tk::BuildContext& ctx, const QString& title, const QStringList& lines, tk::Key key) {
    const MerLook look = MerLook::of(ctx);
    const auto& theme = tk::Theme::of(ctx);
    tk::Color fill = look.accent();
    // The same alpha swap as in tag, but fainter: 0x1A is 26 of 255, about 10 percent.
    fill.argb = (fill.argb & 0x00FFFFFFu) | 0x1A000000u;
    std::vector<tk::WidgetPtr> rows{tk::Row({.spacing = 8,
                                             .children = {tk::Icon(merIcon(glyph::warning), {.size = 20, .color = look.accent()}),
                                                          tk::Expanded({.child = tk::Text(title, {.style = theme.textTheme.titleSmall})})}})};
    for (const QString& line : lines) rows.push_back(tk::Text(QStringLiteral("•  ") + line));
    return tk::Container({.padding = tk::EdgeInsets::all(12),
                          .decoration = tk::BoxDecoration{.color = fill, .borderRadius = tk::BorderRadius::circular(14)},
                          .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 6, .children = std::move(rows)}),
                          .key = std::move(key)});
}

// Returns loose widgets and not a finished column, so the caller can move them in among its own
// rows and its spacing applies between them.
std::vector<tk::WidgetPtr> bullets(const QStringList& lines) {
    std::vector<tk::WidgetPtr> out;
    for (const QString& line : lines) out.push_back(tk::Text(QStringLiteral("•  ") + line));
    return out;
}

// ---- the car sheet

class CarSheet : public tk::StatefulWidget {
public:
    // The sheet gets all its data up front. Sharing the bundle keeps the catalog alive while the
    // sheet is open, even if the app drops its own reference in the meantime.
    CarSheet(std::vector<ProcedureCarRecord> garage, std::shared_ptr<const CatalogBundle> bundle, QString lang)
        : garage(std::move(garage)), bundle(std::move(bundle)), lang(std::move(lang)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    std::vector<ProcedureCarRecord> garage;
    std::shared_ptr<const CatalogBundle> bundle;
    QString lang;
};

// Works in two steps that modelId_ switches between: first garage cars and model search, then the
// years of the chosen model. A tap on a garage car ends the sheet at once; a model needs the
// second step. Both ways pop the same type of record.
class CarSheetState : public tk::State<CarSheet> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const CatalogBundle& bundle = *widget().bundle;
        const QString lang = widget().lang;
        std::vector<tk::WidgetPtr> rows;
        // Looks the model up again on each build from its id. An id that the bundle does not know
        // gives null, and the sheet falls back to the first step.
        const CarModel* model = modelId_ ? bundle.model(*modelId_) : nullptr;
        if (!model) {
            for (std::size_t i = 0; i < widget().garage.size(); ++i) {
                // A copy, because the tap handler runs after this loop has ended. The key uses the
                // index and not the name, since two garage cars may have the same name.
                const ProcedureCarRecord rec = widget().garage[i];
                rows.push_back(tk::ListTile({.leading = tk::Icon(merIcon(glyph::settings_input_component)),
                                             .title = tk::Text(rec.name),
                                             .onTap = [this, rec] { tk::Navigator::pop(context(), rec); },
                                             .key = tk::Key(QStringLiteral("pr-garage-%1").arg(i))}));
            }
            // The empty setState only asks for a rebuild; build then reads the new text from
            // search_ and searches again.
            rows.push_back(tk::TextField({.controller = search_,
                                          .decoration = {.hintText = l.prSearchCar(), .prefixIcon = tk::Icon(merIcon(glyph::search))},
                                          .onChanged = [this](const QString&) { setState([] {}); },
                                          .key = "pr-search-car"}));
            for (const CarModel* m : searchModels(bundle, search_->text(), 30)) {
                const QString id = m->id;
                rows.push_back(tk::ListTile({.title = tk::Text(procedureModelName(bundle, *m, lang)),
                                             .onTap = [this, id] { setState([&] { modelId_ = id; }); },
                                             .key = tk::Key(QStringLiteral("pr-model-") + id)}));
            }
        } else {
            // Clears the model alone. The search text remains in its controller, so the user
            // returns to the same results.
            rows.push_back(tk::ListTile({.leading = tk::Icon(merIcon(glyph::arrow_back)),
                                         .title = tk::Text(procedureModelName(bundle, *model, lang), {.style = theme.textTheme.titleMedium}),
                                         .onTap = [this] { setState([&] { modelId_.reset(); }); },
                                         .key = "pr-model-back"}));
            // Holds its own share of the bundle as b because model is a plain pointer into catalog
            // data, which has to live until a year is tapped.
            const auto pick = [this, model, lang, b = widget().bundle](std::optional<qint64> year) {
                tk::Navigator::pop(context(), procedureCarNamed(*b, *model, year, lang));
            };
            // Without a year the record leaves both year bounds empty, and its name is just make
            // and model.
            rows.push_back(tk::ListTile({.title = tk::Text(l.prYearUnknown()), .onTap = [pick] { pick(std::nullopt); }, .key = "pr-year-none"}));
            for (qint64 y : procedureModelYears(bundle, model->id))
                rows.push_back(tk::ListTile({.title = tk::Text(ltrIsolate(QString::number(y))),
                                             .onTap = [pick, y] { pick(y); },
                                             .key = tk::Key(QStringLiteral("pr-year-%1").arg(y))}));
        }
        const auto& media = tk::MediaQuery::of(ctx);
        // Takes 80 percent of the screen height, for example 640 of 800. The system's bottom inset
        // is added to the list's padding: an inset of 34 gives 46, which lets the last row scroll
        // clear of it.
        return tk::SizedBox({.height = media.height * 0.8,
                             .child = tk::ListView({.padding = tk::EdgeInsets{.left = 16, .top = 8, .right = 16, .bottom = 12 + media.padding.bottom},
                                                    .children = std::move(rows)}),
                             .key = "pr-car-sheet"});
    }

private:
    std::shared_ptr<tk::TextEditingController> search_ = std::make_shared<tk::TextEditingController>();
    std::optional<QString> modelId_;
};

std::unique_ptr<tk::StateBase> CarSheet::createState() const { return std::make_unique<CarSheetState>(); }

// ---- the list

class ListState : public tk::State<ProceduresScreen> {
public:
    // Asks for the book here and not in build, with the language now in force, so a change of
    // language leads to a new request for the book.
    void didChangeDependencies() override { wait_.take(L10nX::lang(context()), *this); }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        WiringFacade& app = AppScope::of<WiringFacade>(ctx);
        // A shared copy that the tap handlers below capture, so they go on using the book that
        // their cards were built from.
        const ProcedureBook::Ptr book = wait_.book;
        const auto appBar = tk::AppBar({.title = tk::Text(l.prTitle())});
        // Everything below needs the book. Until it is there the page shows the waiting view,
        // which offers a retry through wait_ when loading has failed.
        if (!book)
            return tk::Scaffold({.appBar = appBar,
                                 .body = tk::Center(bookWaitView(ctx, wait_.failed, [this] { wait_.retry(*this); }, "pr")),
                                 .key = "pr-page"});
        const MerLook look = MerLook::of(ctx);
        const auto& theme = tk::Theme::of(ctx);
        // A car picked on this page wins. Until then start is asked on each build, so the page
        // follows a change of the remembered or current car.
        const std::optional<ProcedureCarRecord> record = chosen_ ? chosen_ : start(ctx, app);
        // No record still gives a valid call: the book is asked with an empty car, and its offers
        // are listed under the "no car" text.
        const ProcedureCar car = record ? record->car : ProcedureCar{};
        const std::vector<ProcedureOffer> offers = book->offer(car);
        // Comes after the offers are known, because a kind that the caller asked for is looked up
        // among them.
        openInitialKind(book, offers, record);

        const tk::TextStyle muted = theme.textTheme.bodySmall.merge({.color = look.muted()});
        std::vector<tk::WidgetPtr> col;
        // The whole card opens the car sheet. With a car shown there is only a swap icon, whose
        // semantic label gives screen readers the words that are written out when no car is set.
        col.push_back(SectionCard({.child = tk::Row({.spacing = 12,
                                                     .children = {LeadingTile({.icon = merIcon(glyph::settings_input_component), .size = 32}),
                                                                  tk::Expanded({.child = tk::Text(record ? l.dgFor(record->name) : l.prNoCar())}),
                                                                  record ? tk::WidgetPtr(tk::Icon(merIcon(glyph::swap_horiz), {.size = 18, .color = look.accent(), .semanticLabel = l.prPickCar()}))
                                                                         : tk::WidgetPtr(tk::Text(l.prPickCar(), {.style = theme.textTheme.labelLarge.merge({.color = look.accent()})}))}}),
                                   .onTap = [this] { run(choose()); },
                                   .key = "pr-car"}));
        QString note = l.prSafety() + u' ' + l.prCertainty();
        if (book->draft) note += u' ' + l.prDraft();
        col.push_back(tk::Text(note, {.style = muted, .key = "pr-certainty"}));
        // Trimmed, so a search text of nothing but spaces counts as no search and the cards stay.
        const QString query = find_->text().trimmed();
        col.push_back(tk::TextField({.controller = find_,
                                     .decoration = {.hintText = l.prSearch(),
                                                    .prefixIcon = tk::Icon(merIcon(glyph::search)),
                                                    .suffixIcon = query.isEmpty() ? tk::WidgetPtr()
                                                                                  : tk::WidgetPtr(tk::IconButton({.icon = tk::Icon(merIcon(glyph::close)),
                                                                                                                  .onPressed = [this] { setState([&] { find_->clear(); }); },
                                                                                                                  .tooltip = tk::ToolkitLabels::of(context()).closeButtonTooltip,
                                                                                                                  .key = "pr-find-clear"}))},
                                     .textInputAction = tk::TextInputAction::search,
                                     .onChanged = [this](const QString&) { setState([] {}); },
                                     .key = "pr-find"}));
        if (query.isEmpty()) {
            for (const ProcedureOffer& o : offers) col.push_back(kindCard(ctx, *book, o, record));
        } else {
            const auto hits = book->find(car, query);
            // Depends on what the book found, before any hit is matched to a kind below.
            if (hits.empty()) col.push_back(EmptyState({.icon = merIcon(glyph::search), .message = l.prNothingFound(), .key = "pr-nothing"}));
            for (const auto& hit : hits) {
                const ProcedureKind* k = book->kind(hit.kind);
                // A hit whose kind the book cannot resolve has neither name nor icon to show and
                // is skipped.
                if (!k) continue;
                std::vector<tk::WidgetPtr> lines{tk::Row({.spacing = 10,
                                                          .children = {LeadingTile({.icon = merIcon(kindGlyph(k->key)), .size = 32}),
                                                                       tk::Expanded({.child = tk::Text(k->name, {.style = theme.textTheme.titleSmall})})}})};
                // Explains a hit on the kind itself; the matching entries, if there are any,
                // follow as bullets.
                if (hit.kindMatched) lines.push_back(tk::Text(l.prInGeneral() + l.labelColon() + k->shortText, {.style = muted}));
                // An entry is listed by its variant, or by the kind's name when it has none. Ids
                // that the book does not know are left out.
                for (const QString& id : hit.ids)
                    if (const ProcedureEntry* e = book->entry(id)) lines.push_back(tk::Text(QStringLiteral("• ") + e->variant.value_or(k->name)));
                // The tap opens the kind's complete offer, not just the entries that matched. If
                // one entry of three fits the search, the page still shows all three.
                ProcedureOffer full;
                for (const auto& o : offers)
                    if (o.kind == hit.kind) full = o;
                col.push_back(SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 4, .children = std::move(lines)}),
                                           .onTap = [this, book, full, record] { open(book, full, record); },
                                           .key = tk::Key(QStringLiteral("pr-hit-") + hit.kind)}));
            }
        }
        return tk::Scaffold({.appBar = appBar,
                             .body = tk::ListView({.padding = tk::EdgeInsets::all(16), .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 8, .children = std::move(col)})}}),
                             .key = "pr-page"});
    }

    // Builds the card of one offer: icon, name, short text and tags for level, number of entries
    // and tool.
    tk::WidgetPtr kindCard(tk::BuildContext& ctx, const ProcedureBook& book, const ProcedureOffer& o, const std::optional<ProcedureCarRecord>& record) {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const MerLook look = MerLook::of(ctx);
        // May be null here. The card then shows the kind's key as its title and an empty short
        // text.
        const ProcedureKind* k = book.kind(o.kind);
        std::vector<tk::WidgetPtr> tags{tag(ctx, {.text = levelWords(l, o.level), .strong = o.level == u"model" || o.level == u"near"})};
        // This check matters for the tool tag as well: all_of is true for an empty list, so an
        // offer without entries would otherwise be marked as needing a tool.
        if (!o.ids.isEmpty()) {
            tags.push_back(tag(ctx, {.text = l.prCount(o.ids.size())}));
            // The tag promises that no entry can be done without the tool. Two of three entries
            // with a tool do not earn it, and an id that the book cannot resolve counts as one
            // without.
            const bool allTool = std::all_of(o.ids.begin(), o.ids.end(), [&](const QString& id) {
                const ProcedureEntry* e = book.entry(id);
                return e && e->tool;
            });
            if (allTool) tags.push_back(tag(ctx, {.text = l.prToolNeeded(), .warn = true, .key = tk::Key(QStringLiteral("pr-kind-tool-") + o.kind)}));
        }
        // The parameter book is a plain reference, but the tap handler outlives this build, so it
        // captures the shared pointer instead.
        const ProcedureBook::Ptr shared = wait_.book;
        return SectionCard({.child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                              .spacing = 12,
                                              .children = {LeadingTile({.icon = merIcon(kindGlyph(o.kind)), .size = 38}),
                                                           tk::Expanded({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                                                              .spacing = 4,
                                                                                              .children = {tk::Text(k ? k->name : o.kind, {.style = theme.textTheme.titleSmall}),
                                                                                                           tk::Text(k ? k->shortText : QString(), {.style = theme.textTheme.bodySmall.merge({.color = look.muted()})}),
                                                                                                           tk::Wrap({.spacing = 6, .runSpacing = 6, .children = std::move(tags)})}})})}}),
                            .onTap = [this, shared, o, record] { open(shared, o, record); },
                            .key = tk::Key(QStringLiteral("pr-kind-") + o.kind)});
    }

    // Opens the kind page. Without a record it passes an empty car and no name, and the page's
    // first line then shows only the level.
    void open(ProcedureBook::Ptr book, const ProcedureOffer& offer, const std::optional<ProcedureCarRecord>& record) {
        pushPage(context(), tk::pageRoute(ProcedureKindScreen(std::move(book), record ? record->car : ProcedureCar{},
                                                                         record ? std::optional<QString>(record->name) : std::nullopt, offer),
                                                     QStringLiteral("ProcedureKindScreen")));
    }

    // Opens the kind given in the screen's arguments, if there is one, as though its card had been
    // tapped. When no offer has that kind, the user simply stays on the list.
    void openInitialKind(const ProcedureBook::Ptr& book, const std::vector<ProcedureOffer>& offers, const std::optional<ProcedureCarRecord>& record) {
        if (kindHandled_ || !widget().args.kind) return;
        // Set before the search, so the request is tried once whether or not it is found. Without
        // it, each rebuild would open the page again, also after the user has come back from it.
        kindHandled_ = true;
        for (const auto& o : offers)
            if (o.kind == *widget().args.kind) {
                // This runs inside build, where the tree must not change, so the push waits until
                // the frame is done. The handler takes copies because the caller's offers are gone
                // by then.
                addPostFrameCallback([this, book, o, record] { open(book, o, record); });
                return;
            }
    }

    // The car the screen starts with: the remembered one at the workshop,
    // else the current car of the garage.
    std::optional<ProcedureCarRecord> start(tk::BuildContext& ctx, WiringFacade& app) {
        // Without the catalog no car can be named, so the page starts with none.
        const auto bundle = app.catalog().sharedBundle();
        if (!bundle) return std::nullopt;
        // At a workshop only the remembered choice counts. If there is none, or its model is not
        // in the catalog, the page starts without a car and does not fall back to the garage.
        if (AppScope::of<ShopFacade>(ctx).atShop()) {
            const std::optional<wiring::ProcedureCarChoice> kept = app.wiringChoices().procedureCar();
            if (!kept) return std::nullopt;
            const CarModel* model = bundle->model(kept->model);
            if (!model) return std::nullopt;
            // Builds the name anew from the stored model and year, so it appears in the present
            // language.
            return procedureCarNamed(*bundle, *model, kept->year, L10nX::lang(ctx));
        }
        const auto vehicle = app.currentVehicle();
        const Variant* variant = app.currentVariant();
        // The record is made from the variant and its title from the vehicle, so both are needed.
        if (!vehicle || !variant) return std::nullopt;
        return ProcedureCarRecord{ProcedureCar::of(*bundle, *variant), vehicleTitle(ctx, *bundle, *vehicle)};
    }

    // Collects the garage cars, shows the sheet and takes over the result. What the sheet needs is
    // copied beforehand, since the user may leave it open for any length of time.
    rt::Task<void> choose() {
        // Uses read and not of: this runs from a tap, outside build, where the page should not
        // subscribe to the facade.
        WiringFacade& app = AppScope::read<WiringFacade>(context());
        const auto bundle = app.catalog().sharedBundle();
        if (!bundle) co_return;
        const QString lang = L10nX::lang(context());
        const auto& l = L10nX::l(context());
        std::vector<ProcedureCarRecord> garage;
        // Leaves out vehicles without a variant and those whose variant the catalog does not have,
        // since the car for the book is derived from the variant.
        for (const Vehicle& v : app.vehicles())
            if (const Variant* variant = (v.variantId ? bundle->variant(*v.variantId) : nullptr))
                garage.push_back({ProcedureCar::of(*bundle, *variant), vehicleTitleIn(lang, l, *bundle, v)});
        // Held as a value from before the wait, so the pick can be stored later without going
        // through context again.
        const wiring::WiringChoices choices = app.wiringChoices();
        auto sheet = tk::showModalBottomSheet<ProcedureCarRecord>(
            context(), [garage, bundle, lang](tk::BuildContext&) -> tk::WidgetPtr { return std::make_shared<CarSheet>(garage, bundle, lang); },
            {.showDragHandle = true, .isScrollControlled = true, .name = QStringLiteral("pr-car-sheet")});
        const std::optional<ProcedureCarRecord> picked = co_await std::move(sheet);
        // Closing the sheet without a pick returns nothing and leaves the present car as it is.
        if (!picked) co_return;
        // Only a car with a model can be remembered, because start finds it again by the model's
        // id. Other cars are still used for this visit.
        if (picked->car.model) {
            std::optional<qint64> year;
            // One year is stored, the lower bound. A record from 2012 to 2016 is kept as 2012, and
            // start later makes a car with both bounds at 2012 from it.
            if (picked->car.yearFrom) year = *picked->car.yearFrom;
            co_await choices.keepProcedureCar(*picked->car.model, year);
        }
        // Happens after the choice is stored, so if storing throws, the page stays with the
        // previous car.
        setState([&] { chosen_ = picked; });
    }

    // Loads the book and tells whether that failed; build and kindCard read the book from here.
    BookWait<ProcedureBook> wait_;

private:
    // Empty until the user picks a car on this page; from then on it takes the place of start's
    // answer.
    std::optional<ProcedureCarRecord> chosen_;
    bool kindHandled_ = false;
    std::shared_ptr<tk::TextEditingController> find_ = std::make_shared<tk::TextEditingController>();
};

// ---- the kind page

class KindState : public tk::State<ProcedureKindScreen> {
public:
    // Builds the page from the widget alone: general facts about the kind first, then a card for
    // each entry in the offer. The ticked steps are its only state.
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const MerLook look = MerLook::of(ctx);
        const auto& w = widget();
        const ProcedureBook& book = *w.book;
        const ProcedureKind* kind = book.kind(w.offer.kind);
        // The offer may name a kind that the book does not have. An empty page with the general
        // title avoids reading through a null pointer.
        if (!kind) return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.prTitle())}), .body = tk::SizedBox(tk::SizedBoxArgs{})});
        const tk::TextStyle muted = theme.textTheme.bodySmall.merge({.color = look.muted()});
        const tk::TextStyle heading = theme.textTheme.titleSmall;

        std::vector<tk::WidgetPtr> col;
        QStringList level;
        // Joins the car's name and the level, as in "name · level"; with no car the level stands
        // alone without a separator.
        if (w.name) level << *w.name;
        level << levelWords(l, w.offer.level);
        col.push_back(tk::Text(level.join(QStringLiteral(" · ")), {.style = theme.textTheme.labelLarge.merge({.color = look.accent()}), .key = "pr-level"}));
        col.push_back(tk::Text(book.draft ? l.prCertainty() + u' ' + l.prDraft() : l.prCertainty(), {.style = muted}));
        if (!kind->cautions.isEmpty()) col.push_back(warnBox(ctx, l.prCautions(), kind->cautions, "pr-cautions"));
        std::vector<tk::WidgetPtr> about{tk::Text(kind->what), tk::Text(l.prWhen(), {.style = heading}), tk::Text(kind->when),
                                         tk::Text(l.prSkipped(), {.style = heading}), tk::Text(kind->skipped)};
        if (!kind->tools.isEmpty()) {
            about.push_back(tk::Text(l.prTools(), {.style = heading}));
            for (auto& b : bullets(kind->tools)) about.push_back(std::move(b));
        }
        col.push_back(SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 6, .children = std::move(about)}), .key = "pr-about"}));
        // With no entry for this car, the kind's general ways take the place of the entry cards,
        // provided the book has some.
        if (w.offer.ids.isEmpty()) {
            if (!kind->ways.isEmpty()) {
                std::vector<tk::WidgetPtr> ways{tk::Text(l.prWays(), {.style = heading})};
                for (auto& b : bullets(kind->ways)) ways.push_back(std::move(b));
                col.push_back(SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 6, .children = std::move(ways)}), .key = "pr-ways"}));
            }
            // States that there is nothing specific for this car. The srs kind is left out and
            // gets no such line.
            if (kind->key != u"srs") col.push_back(tk::Text(l.prNoneHere(), {.style = muted, .key = "pr-none"}));
        }
        for (const QString& id : w.offer.ids)
            if (const ProcedureEntry* e = book.entry(id)) col.push_back(entryCard(ctx, *kind, *e));
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(kind->name)}),
                             .body = tk::ListView({.padding = tk::EdgeInsets::all(16), .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 8, .children = std::move(col)})}, .key = "pr-kind-page"})});
    }

    // Lays out one entry in working order: years, tool, cautions and advice come before the steps,
    // the finishing check and the sources after them.
    tk::WidgetPtr entryCard(tk::BuildContext& ctx, const ProcedureKind& kind, const ProcedureEntry& e) {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const MerLook look = MerLook::of(ctx);
        const tk::TextStyle muted = theme.textTheme.bodySmall.merge({.color = look.muted()});
        // Isolated as left-to-right text, so the digits keep their order and place within a
        // right-to-left sentence.
        const QString from = ltrIsolate(QString::number(e.yearFrom)), to = ltrIsolate(QString::number(e.yearTo));
        std::vector<tk::WidgetPtr> col{tk::Text(e.variant.value_or(kind.name), {.style = theme.textTheme.titleSmall}), tk::Text(l.prYears(from, to), {.style = muted})};
        // Adds an accented line when the book finds that the entry's years do not fit the car. The
        // entry is still shown in full.
        if (ProcedureBook::otherYearsThan(e, widget().car)) col.push_back(tk::Text(l.prOtherYears(from, to), {.style = theme.textTheme.bodySmall.merge({.color = look.accent()})}));
        // The tool's name is optional, so the box may state the need without naming a tool.
        if (e.tool) {
            std::vector<tk::WidgetPtr> lines{tk::Text(l.prToolNeeded(), {.style = theme.textTheme.titleSmall})};
            if (e.toolName) lines.push_back(tk::Text(l.prToolName(*e.toolName)));
            lines.push_back(tk::Text(l.prToolHonest(), {.style = muted}));
            col.push_back(tk::Container({.padding = tk::EdgeInsets::all(10),
                                         .decoration = tk::BoxDecoration{.border = tk::BorderSide{.color = look.accent(), .width = 1}, .borderRadius = tk::BorderRadius::circular(12)},
                                         .child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                           .spacing = 10,
                                                           .children = {tk::Icon(merIcon(glyph::build), {.size = 20, .color = look.accent()}),
                                                                        tk::Expanded({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start, .spacing = 4, .children = std::move(lines)})})}}),
                                         .key = tk::Key(QStringLiteral("pr-tool-") + e.id)}));
        }
        // Has no key, unlike the kind's own box with "pr-cautions", because several entries on the
        // page can each have one.
        if (!e.cautions.isEmpty()) col.push_back(warnBox(ctx, l.prCautions(), e.cautions, {}));
        if (e.advice) col.push_back(tk::Text(*e.advice));
        if (!e.steps.isEmpty()) {
            // The first look at an entry creates its empty set. The reference stays valid while
            // other entries are added, as a std::map does not move its elements.
            const std::set<int>& ticked = ticks_[e.id];
            col.push_back(tk::Text(l.prStepsDone(ltrIsolate(QString::number(ticked.size())), ltrIsolate(QString::number(e.steps.size()))),
                                   {.style = muted, .key = tk::Key(QStringLiteral("pr-count-") + e.id)}));
            for (int i = 0; i < e.steps.size(); ++i) {
                // Steps are stored by index from zero but shown from one: ticking the step shown
                // as "3." puts 2 into the set.
                const bool on = ticked.count(i) > 0;
                // The handler owns this id and uses it to find the right set; the index alone
                // would mix up the steps of different entries.
                const QString id = e.id;
                col.push_back(tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                       .spacing = 8,
                                       .children = {tk::Checkbox({.value = on,
                                                                  .onChanged = [this, id, i](std::optional<bool> v) {
                                                                      setState([&] {
                                                                          // A checkbox value may be absent, which counts as
                                                                          // not ticked. The set holds each index once, so the
                                                                          // count above the steps cannot exceed their number.
                                                                          if (v.value_or(false))
                                                                              ticks_[id].insert(i);
                                                                          else
                                                                              ticks_[id].erase(i);
                                                                      });
                                                                  },
                                                                  .key = tk::Key(QStringLiteral("pr-step-%1-%2").arg(e.id).arg(i))}),
                                                    tk::Expanded({.child = tk::Text(QStringLiteral("%1. ").arg(i + 1) + e.steps[i],
                                                                                    {.style = on ? theme.textTheme.bodyMedium.merge({.color = look.muted(), .strikeOut = true}) : theme.textTheme.bodyMedium})})}}));
            }
        }
        if (e.done) col.push_back(tk::Text(l.prDone() + l.labelColon() + *e.done, {.style = theme.textTheme.bodyMedium.merge({.fontWeight = 600})}));
        col.push_back(tk::Text(l.prSources() + QStringLiteral(" (") + basisWords(l, e.basis) + u')', {.style = muted}));
        // The index is part of the key, so an entry that lists the same source twice still gets
        // two distinct buttons.
        for (int i = 0; i < e.sources.size(); ++i) {
            const QString source = e.sources[i];
            // The column stretches its children; the alignment lets the button keep its natural
            // width at the reading side. The label is shortened, but the tap opens the full
            // source.
            col.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                     .child = tk::TextButton({.onPressed = [this, source] { run(openLink(context(), QUrl(source))); },
                                                              .child = tk::Text(ltrIsolate(procedureSourceLabel(source))),
                                                              .key = tk::Key(QStringLiteral("pr-src-%1-%2").arg(e.id).arg(i))})}));
        }
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 6, .children = std::move(col)}),
                            .key = tk::Key(QStringLiteral("pr-entry-") + e.id)});
    }

private:
    // Ticked step indexes by entry id. They live only in this state, so leaving the page drops
    // them and the next visit starts with none ticked.
    std::map<QString, std::set<int>> ticks_;
};

}  // namespace procedures_screen_detail

std::unique_ptr<tk::StateBase> ProceduresScreen::createState() const { return std::make_unique<procedures_screen_detail::ListState>(); }

std::unique_ptr<tk::StateBase> ProcedureKindScreen::createState() const { return std::make_unique<procedures_screen_detail::KindState>(); }

// A make that the bundle does not know counts as an empty name, and trimming then removes the
// space left before the model's name.
QString procedureModelName(const CatalogBundle& bundle, const CarModel& model, const QString& lang) {
    const Make* make = bundle.make(model.makeId);
    return ((make ? make->names.of(lang) : QString()) + u' ' + model.names.of(lang)).trimmed();
}

// Makes the car for the book from a model and an optional year. The catalog variant serves only to
// find the powertrain; make, model and years come from the arguments.
ProcedureCarRecord procedureCarNamed(const CatalogBundle& bundle, const CarModel& model, std::optional<qint64> year, const QString& lang) {
    const auto& variants = bundle.variantsOf(model.id);
    const Variant* chosen = nullptr;
    // Takes the first variant whose span covers the year. An open start counts as 0 and an open
    // end as 9999. With spans 2005 to 2010 and 2010 to 2015, the year 2010 falls in both and the
    // first one wins.
    if (year)
        for (const Variant* v : variants)
            if (v->yearFrom.value_or(0) <= *year && *year <= v->yearTo.value_or(9999)) {
                chosen = v;
                break;
            }
    // With no year, or a year that no variant covers, the model's first variant stands in.
    if (!chosen && !variants.empty()) chosen = variants.front();
    wiring::ProcedureCar car;
    car.make = model.makeId;
    car.model = model.id;
    // Both bounds get the same value, so a picked 2012 means exactly 2012; without a year both
    // stay empty.
    car.yearFrom = year;
    car.yearTo = year;
    // A model without variants, or a variant without a powertrain, is treated as "ice".
    car.powertrain = chosen && !chosen->powertrain.isEmpty() ? chosen->powertrain : QStringLiteral("ice");
    QString name = procedureModelName(bundle, model, lang);
    if (year) name += u' ' + ltrIsolate(QString::number(*year));
    return {car, name};
}

// Merges the spans of all variants into one list, newest first. The set drops repeats: 2008 to
// 2010 and 2010 to 2012 give 2012, 2011, 2010, 2009, 2008.
std::vector<qint64> procedureModelYears(const CatalogBundle& bundle, const QString& modelId) {
    std::set<qint64, std::greater<>> years;
    for (const Variant* v : bundle.variantsOf(modelId)) {
        const qint64 from = v->yearFrom.value_or(1990);
        // A variant without an end year adds only its first year: from 2015 with an open end gives
        // just 2015. With neither year known it adds 1990.
        const qint64 to = v->yearTo ? *v->yearTo : v->yearFrom.value_or(1990);
        // The second condition stops at 200 years per variant, so an end of 9999 after 1990 fills
        // the list only up to 2189. An end before the start adds nothing.
        for (qint64 y = from; y <= to && y - from < 200; ++y) years.insert(y);
    }
    return {years.begin(), years.end()};
}

QString procedureSourceLabel(const QString& source) {
    const QUrl url(source, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) return source;
    QString host = url.host();
    if (host.startsWith(QStringLiteral("www."))) host = host.mid(4);
    return host;
}

}  // namespace mer
