/*
 * Plans a trip between two cities and keeps a checklist for the car. The fields live in the state,
 * and every change rebuilds the page, which works out the distance and passes it with the car's
 * logged expenses, papers and reminders through planFor to planTravel. The resulting plan is not
 * stored; it feeds the plan card and the list of service centres. The fuel price is filled in once
 * from the expenses, after they have been read. The ticks are read once from HomeFacade and
 * written back after each change.
 */
#include "lib/ui/owner/travel/travel_screen.h"

#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/controller/facades/home_facade.h"
#include "lib/controller/facades/log_facade.h"
#include "lib/core/carlog/car_book_view.h"
#include "lib/core/carlog/figures/cost_per_km.h"
#include "lib/core/carlog/figures/tank_log.h"
#include "lib/core/carlog/figures/travel_plan.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/core/directory/directory_repo.h"
#include "lib/core/notices/usage_meter.h"
#include "lib/core/storage/kv_store.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/owner/forms/owner_reach.h"
#include "lib/ui/owner/travel/page_column.h"
#include "lib/ui/kit/screen_work.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace mer {
namespace travel_screen_impl {

// The checklist in display order: id and text.
struct CheckItem {
    // Kept in the stored list of ticks and used in the widget key, so renaming an id loses the
    // tick an owner has set.
    const char* id;
    // A pointer to the text method, called at drawing time so that the line follows the current
    // language.
    QString (AppLocalizations::*text)() const;
};
const std::vector<CheckItem>& checkItems() {
    using L = AppLocalizations;
    // The order here is the order on the page and also the order in which storeChecked writes the
    // ticks.
    static const std::vector<CheckItem> items{{"oil", &L::travelOil},     {"coolant", &L::travelCoolant}, {"tires", &L::travelTires},
                                              {"spare", &L::travelSpare}, {"lights", &L::travelLights},   {"water", &L::travelWater},
                                              {"tools", &L::travelTools}};
    return items;
}

// Marks the due reminders and expiring papers on the plan card.
constexpr tk::Color kWarning(0xFFB7791F);

// Holds what the owner enters; distance, cost and centres are derived again in each build.
class TravelState : public tk::State<TravelScreen> {
public:
    // Uses maybeRead and returns early, so the page can also open without the facade; the start
    // city is then simply not preselected.
    void initState() override {
        DiagnosisFacade* app = AppScope::maybeRead<DiagnosisFacade>(context());
        if (!app) return;
        run(app->usage().open(QStringLiteral("owner.travel")));
        from_ = app->directory().cityKey();
    }

    // The fuel price is taken from the car's expenses once they are read
    // (the read's landing notifies, which brings this back).
    void didChangeDependencies() override {
        // Dependencies can change many times while the page is open. Without this flag a later
        // notice would overwrite a price the owner has typed.
        if (pricePrefilled_) return;
        LogFacade* app = AppScope::maybeRead<LogFacade>(context());
        if (!app) return;
        const std::optional<Vehicle> car = app->currentVehicle();
        // Returns before the flag is set, so the next notification tries again. Setting it earlier
        // would give up before the expenses have arrived.
        if (car && !app->carLogLoaded(car->id, {CarLogPart::expenses})) return;
        // Set before the price is looked up, so a log without a usable litre price also ends the
        // attempts and leaves the field to the owner.
        pricePrefilled_ = true;
        if (OwnerLogOps* owner = ownerFeaturesOf(context()))
            if (const std::optional<PerUnit> price = litrePrice(owner->currentExpenses())) {
                price_->setText(travelPriceText(price->value));
                // Price and currency come from the same result, so the label and the cost on the
                // plan card match the number in the field.
                currency_ = price->currency;
            }
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const QString lang = L10nX::lang(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        DiagnosisFacade& app = AppScope::of<DiagnosisFacade>(ctx);
        const Directory& directory = app.directory().directory();
        // Has to come before the checkboxes are made, since they read checked_ further down.
        loadChecked(AppScope::of<HomeFacade>(ctx));

        const CityRef* from = directory.city(from_);
        const CityRef* to = directory.city(to_);
        std::optional<qint64> guess;
        // A guess needs two different cities. With one missing, or the same city on both sides,
        // there is none, and a plan then depends on a typed distance.
        if (from && to && from->key != to->key) guess = roadKm(from->point, to->point);
        const std::optional<qint64> typedKm = intOf(*distance_);
        // A typed distance wins over the guess: with a guess of 350 and 400 typed, the plan uses
        // 400. Clearing the field brings the guess back.
        const std::optional<qint64> km = typedKm ? typedKm : guess;
        // Used while no logged price has supplied a currency; a price typed by hand is then read
        // as dinars.
        const QString currency = currency_.value_or(QStringLiteral("IQD"));

        std::optional<TravelPlan> plan;
        const std::optional<Vehicle> car = app.currentVehicle();
        // Shows the loading page until the parts of the log that planFor reads are there. Planning
        // earlier would work from empty lists and show a trip with no usual consumption and no
        // warnings. Without a car there is nothing to wait for, and the page appears without a
        // plan.
        if (car)
            if (tk::WidgetPtr loading = carLogLoadingPage(AppScope::of<LogFacade>(ctx), car->id, {CarLogPart::expenses, CarLogPart::documents, CarLogPart::book}, l.travelTitle()))
                return loading;
        if (km && car) plan = planFor(ctx, app, directory, *car, from, to, *km);

        std::vector<tk::WidgetPtr> col;
        col.push_back(cityPickers(ctx, directory));
        // The guess appears only in the label and is never written into the field. It can
        // therefore follow a change of city without being mistaken for a typed distance. The empty
        // setState is enough because the controller already holds the new text.
        col.push_back(NumberField({.controller = distance_,
                                   .label = guess ? l.travelKmGuess(fmtNumber(ctx, *guess)) : l.travelKm(),
                                   .onChanged = [this](const QString&) { setState([] {}); },
                                   .key = "travel-km"}));
        // An empty price is allowed and gives no error; only text that numOf cannot read as a
        // number does.
        const bool priceBad = !price_->text().trimmed().isEmpty() && !numOf(*price_);
        col.push_back(NumberField({.controller = price_,
                                   .label = l.travelPrice(ltrIsolate(currency)),
                                   .money = true,
                                   .errorText = priceBad ? std::optional<QString>(l.travelPriceBad()) : std::nullopt,
                                   .onChanged = [this](const QString&) { setState([] {}); },
                                   .key = "travel-price"}));
        col.push_back(tk::SwitchListTile({.value = back_,
                                          .onChanged = [this](bool on) { setState([&] { back_ = on; }); },
                                          .title = tk::Text(l.travelBack()),
                                          .key = "travel-back"}));
        // The day count stays between 1 and TravelScreen::kMaxDays. At either end the button gets
        // an empty callback, and the handlers clamp as well, so two taps before a rebuild cannot
        // step past the limit.
        col.push_back(tk::Row({.spacing = 8,
                               .children = {tk::Expanded(tk::Text(l.travelDays(days_), {.style = text.bodyLarge, .key = "travel-days"})),
                                            tk::IconButton({.icon = tk::Icon(merIcon(glyph::remove)),
                                                            .onPressed = days_ > 1 ? tk::VoidCallback([this] { setState([&] { days_ = std::max(1, days_ - 1); }); }) : tk::VoidCallback(),
                                                            .tooltip = QStringLiteral("-1"),
                                                            .key = "travel-days-minus"}),
                                            tk::IconButton({.icon = tk::Icon(merIcon(glyph::add)),
                                                            .onPressed = days_ < TravelScreen::kMaxDays ? tk::VoidCallback([this] { setState([&] { days_ = std::min(TravelScreen::kMaxDays, days_ + 1); }); })
                                                                                                       : tk::VoidCallback(),
                                                            .tooltip = QStringLiteral("+1"),
                                                            .key = "travel-days-plus"})}}));
        if (plan) col.push_back(planCard(ctx, *plan, currency));

        col.push_back(tk::Text(l.travelCheck(), {.style = text.titleMedium}));
        for (const CheckItem& item : checkItems()) {
            const QString id = QString::fromLatin1(item.id);
            // The value handed to onChanged is ignored: toggle flips what checked_ holds, so the
            // set alone decides what is ticked.
            col.push_back(tk::CheckboxListTile({.value = checked_.contains(id),
                                                .onChanged = [this, id](std::optional<bool>) { toggle(id); },
                                                .title = tk::Text((l.*item.text)()),
                                                .key = "travel-check-" + id}));
        }
        // Offered only while something is ticked.
        if (!checked_.empty())
            col.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                     .child = tk::TextButton({.onPressed = [this] { resetChecks(); },
                                                              .child = tk::Text(l.travelReset()),
                                                              .key = "travel-reset"})}));
        // Shows at most the first ten centres, in the order the plan gives them.
        if (plan && !plan->centers.empty()) {
            col.push_back(tk::Text(l.travelCenters(), {.style = text.titleMedium}));
            for (std::size_t i = 0; i < plan->centers.size() && i < 10; ++i)
                col.push_back(centerCard(ctx, plan->centers[i], from, "travel-center-" + QString::number(i)));
        }

        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.travelTitle())}),
                             .body = tk::ListView({.padding = tk::EdgeInsets::all(16),
                                                   .children = {ownerPageColumn(std::move(col))}}),
                             .key = "travel-page"});
    }

private:
    // Gathers the input and leaves the calculation to planTravel. When ownerFeaturesOf gives
    // nothing, the three lists stay empty and the plan is made from the distance, price and car
    // alone. The caller has to make sure the log parts are loaded.
    TravelPlan planFor(tk::BuildContext& ctx, DiagnosisFacade& app, const Directory& directory, const Vehicle& car, const CityRef* from,
                       const CityRef* to, qint64 km) {
        std::vector<Expense> expenses;
        std::vector<CarDocument> documents;
        std::vector<Reminder> reminders;
        if (OwnerLogOps* owner = ownerFeaturesOf(ctx)) {
            // Copied into locals because the expenses are needed for the tanks below, while
            // documents and reminders are moved into the input.
            expenses = owner->currentExpenses();
            documents = owner->currentDocuments();
            if (const std::optional<RemindersInfo> info = owner->reminders(car.id)) reminders = info->reminders;
        }
        // The same time of day, the chosen number of calendar days later.
        const rt::Instant now = app.clock().now();
        // Split into local parts so that days are counted on the calendar and not as blocks of 24
        // hours. At 14:30 on 30 January with 3 days, the return is 14:30 on 2 February, even if
        // the clocks change in between. Seconds are dropped.
        const rt::DateTimeParts parts = rt::localParts(now);
        const rt::Instant back = rt::localAt(rt::addDays(rt::localDate(now), days_), parts.hour, parts.minute);
        // Designated initialisers must follow the order in which TravelInput declares its fields,
        // so a new field has to go in at its declared place.
        TravelInput in{.roundTrip = back_,
                       .day = back,
                       .centers = directory.centers,
                       .documents = std::move(documents),
                       .from = from ? std::optional<GeoPoint>(from->point) : std::nullopt,
                       .pricePerLiter = numOf(*price_),
                       .odometerKm = car.odometerKm,
                       .km = km,
                       .per100 = usualPer100(tanks(expenses)),
                       .reminders = std::move(reminders),
                       .tankLiters = app.carBook().profile(car.id).tankLiters,
                       .to = to ? std::optional<GeoPoint>(to->point) : std::nullopt};
        return planTravel(in);
    }

    // Both pickers offer the same cities. The value is the city's key and the shown name depends
    // on the language, so a choice survives a change of language.
    tk::WidgetPtr cityPickers(tk::BuildContext& ctx, const Directory& directory) {
        const auto& l = L10nX::l(ctx);
        const QString lang = L10nX::lang(ctx);
        std::vector<tk::DropdownItem<QString>> items;
        for (const CityRef& c : directory.cities) items.push_back({c.key, c.names.of(lang)});
        // `side` points to the member a picker writes, from_ or to_, so one lambda serves both.
        // The choice goes into the state, and the rebuild works out a new guess from it.
        const auto picker = [&](const QString& label, const std::optional<QString>& value, std::optional<QString> TravelState::*side, const char* key) {
            return tk::Expanded(tk::DropdownField<QString>({.items = items,
                                                           .value = value,
                                                           .onChanged = [this, side](const QString& k) { setState([&] { this->*side = k; }); },
                                                           .label = label,
                                                           .key = key}));
        };
        return tk::Row({.spacing = 12,
                        .children = {picker(l.travelFrom(), from_, &TravelState::from_, "travel-from"),
                                     picker(l.travelTo(), to_, &TravelState::to_, "travel-to")}});
    }

    // Draws only what the plan could work out. The distance is always there, while litres, cost
    // and tanks are optional, so a missing price or tank size shortens the card instead of showing
    // a zero.
    tk::WidgetPtr planCard(tk::BuildContext& ctx, const TravelPlan& plan, const QString& currency) {
        const auto& l = L10nX::l(ctx);
        const QString lang = L10nX::lang(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const tk::TextStyle warning{.color = kWarning};
        std::vector<tk::WidgetPtr> col;
        col.push_back(tk::Text(l.unitKm(fmtNumber(ctx, plan.km)), {.style = text.headlineSmall.merge({.fontWeight = 700}), .key = "travel-total"}));
        // Without litres the card says that the usual consumption is not known. Otherwise they are
        // rounded for display only, so 27.6 shows as 28.
        if (!plan.liters)
            col.push_back(tk::Text(l.travelNoUsual(), {.style = text.bodyMedium, .key = "travel-no-usual"}));
        else
            col.push_back(tk::Text(l.travelFuel(fmtPlain(std::round(*plan.liters))), {.style = text.bodyLarge, .key = "travel-fuel"}));
        if (plan.fuelCost)
            col.push_back(tk::Text(fmtMoney(double(*plan.fuelCost), currency), {.style = text.titleLarge, .key = "travel-cost"}));
        if (plan.tanks) col.push_back(tk::Text(l.travelTanks(*plan.tanks), {.key = "travel-tanks"}));
        // The key uses the position, because two reminders may have the same title.
        for (std::size_t i = 0; i < plan.reminders.size(); ++i)
            col.push_back(tk::Text(l.travelDue(plan.reminders[i].title), {.style = warning, .key = "travel-due-" + QString::number(i)}));
        for (std::size_t i = 0; i < plan.documents.size(); ++i) {
            const CarDocument& d = plan.documents[i];
            col.push_back(tk::Text(l.travelPaper(fmtDayIn(lang, d.expiresOn), documentName(l, d)), {.style = warning, .key = "travel-paper-" + QString::number(i)}));
        }
        col.push_back(tk::Text(l.travelNote(), {.style = text.bodySmall}));
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 6, .children = std::move(col)}),
                            .key = "travel-plan"});
    }

    // A centre near the way, with its distance from the start city.
    static tk::WidgetPtr centerCard(tk::BuildContext& ctx, const ServiceCenter& center, const CityRef* from, const QString& key) {
        const auto& l = L10nX::l(ctx);
        const QString lang = L10nX::lang(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        std::vector<tk::WidgetPtr> lines{tk::Text(center.names.of(lang), {.style = text.titleSmall, .maxLines = 2, .overflow = tk::TextOverflow::ellipsis})};
        // Needs a start city and a centre with a known position; otherwise the card has just the
        // name. The distance is rounded to one decimal: 12.34 becomes 123.4, then 123, and shows
        // as 12.3.
        if (from && center.point)
            lines.push_back(tk::Text(QStringLiteral("≈ ") + l.unitKm(fmtNumber(ctx, std::round(distanceKm(from->point, *center.point) * 10) / 10)), {.style = text.bodySmall}));
        const auto ref = ctx.ref();
        // The page gets its own copy of the centre, and the tap handler a copy of the page.
        // `center` refers into a plan that ends with the build, long before a tap.
        const CenterDetailPage page{.center = center};
        return SectionCard({.child = tk::Row({.spacing = 12,
                                              .children = {LeadingTile({.icon = merIcon(glyph::storefront), .size = 38}),
                                                           tk::Expanded(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start, .children = std::move(lines)}))}}),
                            .onTap = [ref, page] { runWhileMounted(ref, [&] { return pushRoute(ref, page); }); },
                            .key = key});
    }

    // Called by every build but reads only the first time. After that checked_ leads, and reading
    // again could bring back a tick whose removal is still being written.
    void loadChecked(HomeFacade& app) {
        if (checkedRead_) return;
        checkedRead_ = true;
        for (const QString& id : app.travelChecked()) checked_.insert(id);
    }
    void toggle(const QString& id) {
        setState([&] {
            // erase returns how many entries it removed. Zero means the item was not ticked, so it
            // is added; otherwise the removal was the whole change.
            if (!checked_.erase(id)) checked_.insert(id);
        });
        // After setState, so that the list written already includes this change.
        storeChecked();
    }
    void resetChecks() {
        setState([&] { checked_.clear(); });
        storeChecked();
    }
    // The whole set, rewritten after every change.
    void storeChecked() {
        QStringList list;
        // Goes through the checklist and not the set, which gives display order and leaves out
        // stored ids the checklist does not have. Ticking "water" and then "oil" writes "oil",
        // "water".
        for (const CheckItem& item : checkItems())
            if (checked_.contains(QString::fromLatin1(item.id))) list << QString::fromLatin1(item.id);
        // Uses read and not of, since this runs from a tap and must not subscribe the page to the
        // facade.
        run(AppScope::read<HomeFacade>(context()).keepTravelChecked(std::move(list)));
    }

    // from_ and to_ hold city keys, empty until one is chosen or preset. currency_ is set only
    // together with a price taken from the log.
    std::optional<QString> from_, to_, currency_;
    // Empty means the guessed distance applies.
    std::shared_ptr<tk::TextEditingController> distance_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> price_ = std::make_shared<tk::TextEditingController>();
    bool back_ = true;
    int days_ = 3;
    // The ids of the ticked items, in no display order.
    std::set<QString> checked_;
    bool checkedRead_ = false;
    bool pricePrefilled_ = false;
};

}  // namespace travel_screen_impl

QString travelPriceText(double perLitre) {
    const double rounded = perLitre < 10 ? std::round(perLitre * 100) / 100 : std::round(perLitre);
    return fmtPlain(rounded).remove(u',');
}

std::unique_ptr<tk::StateBase> TravelScreen::createState() const { return std::make_unique<travel_screen_impl::TravelState>(); }

}  // namespace mer
