/*
 * Reads and writes expenses as JSON, picks the categories a powertrain offers, measures fuel use
 * and distance, and supplies the expense-specific parts of the per-vehicle offline store. Records
 * come in through one field table, by way of read or listItem. They go out through toBody, which
 * blanks values foreign to the category, or through toLocalJson, which puts the ids and the
 * simulated flag in front of that body. The two measuring functions work on plain lists and touch
 * no stored state.
 */
#include "lib/core/carlog/expenses.h"

#include "lib/core/base/json_read.h"
#include "lib/core/base/json_view.h"
#include "lib/core/carlog/offline_collection_impl.h"
#include "lib/core/carlog/sync_rules.h"

#include <algorithm>

namespace mer {

using namespace Qt::Literals::StringLiterals;

namespace expenses_impl {

const QStringList& fuelTypes() {
    static const QStringList v{u"petrol"_s, u"improved"_s, u"lpg"_s, u"diesel"_s, u"cng"_s};
    return v;
}
const QStringList& chargeSources() {
    static const QStringList v{u"home"_s, u"generator"_s, u"station"_s, u"other"_s};
    return v;
}

// An absent number becomes null instead of dropping out, so the body has the same members for
// every category.
rt::Json numOr(const std::optional<Num>& n) { return n ? n->toJson() : rt::Json(nullptr); }

}  // namespace expenses_impl

using namespace expenses_impl;

// The member names of an expense, one each for the reader and the writers.
namespace expense_key {
constexpr char id[] = "id", vehicleId[] = "vehicleId", spentOn[] = "spentOn", category[] = "category",
               amount[] = "amount", currency[] = "currency", odometerKm[] = "odometerKm", liters[] = "liters",
               fullTank[] = "fullTank", note[] = "note", station[] = "station", fuelType[] = "fuelType",
               quality[] = "quality", kwh[] = "kwh", chargeSource[] = "chargeSource", simulated[] = "simulated";
}  // namespace expense_key

// expenseCategoriesFor keeps this order, and the reader's category rule takes the same list.
const QStringList& Expense::categories() {
    static const QStringList v{u"fuel"_s,   u"charging"_s, u"insurance"_s,   u"registration"_s,
                               u"wash"_s,   u"tires"_s,    u"parking"_s,     u"fine"_s,
                               u"accessories"_s, u"repair"_s, u"other"_s};
    return v;
}

// Each member of an expense under its key, read by its rule; one read as
// nothing keeps its default. The rules are lambdas, called directly (a
// member pointer in the table is called through it: see lib/core/store/shop_records.cpp).
constexpr auto kExpenseFields = jsonFields(
    jsonField(expense_key::id, &Expense::id, [](JsonView v) { return v.textForm(); }),
    jsonField(expense_key::vehicleId, &Expense::vehicleId, [](JsonView v) { return v.textForm(); }),
    jsonField(expense_key::spentOn, &Expense::spentOn, [](JsonView v) { return v.textForm(); }),
    jsonField(expense_key::category, &Expense::category, [](JsonView v) { return v.textIn(Expense::categories()); }),
    jsonField(expense_key::amount, &Expense::amount, [](JsonView v) { return v.keptNumOnly(); }),
    jsonField(expense_key::currency, &Expense::currency, [](JsonView v) { return v.textForm(); }),
    jsonField(expense_key::odometerKm, &Expense::odometerKm, [](JsonView v) { return v.truncated(); }),
    jsonField(expense_key::liters, &Expense::liters, [](JsonView v) { return v.keptNumOnly(); }),
    jsonField(expense_key::fullTank, &Expense::fullTank, [](JsonView v) { return v.boolean(); }),
    jsonField(expense_key::note, &Expense::note, [](JsonView v) { return v.text(); }),
    jsonField(expense_key::station, &Expense::station, [](JsonView v) { return v.text(); }),
    jsonField(expense_key::fuelType, &Expense::fuelType, [](JsonView v) { return v.textIn(fuelTypes()); }),
    jsonField(expense_key::quality, &Expense::quality, [](JsonView v) { return v.exactInt(); }),
    jsonField(expense_key::kwh, &Expense::kwh, [](JsonView v) { return v.keptNumOnly(); }),
    jsonField(expense_key::chargeSource, &Expense::chargeSource, [](JsonView v) { return v.textIn(chargeSources()); }),
    jsonField(expense_key::simulated, &Expense::simulated, [](JsonView v) { return v.flag(); }));

// A category read as nothing stays "other", and toBody then writes the fuel and charging values as
// null even if they were read.
Expense Expense::fromJson(JsonView v) {
    Expense e;
    kExpenseFields.read(v, e);
    return e;
}

// The category decides what is written, not what the object holds: a "wash" expense with 40 liters
// set still writes null for them. Only station is shared by fuel and charging.
rt::Json Expense::toBody() const {
    const bool fuel = category == u"fuel";
    const bool charging = category == u"charging";
    rt::Json o = rt::Json::object();
    o[expense_key::spentOn] = rt::toUtf8(spentOn);
    o[expense_key::category] = rt::toUtf8(category);
    o[expense_key::amount] = amount.toJson();
    o[expense_key::currency] = rt::toUtf8(currency);
    o[expense_key::odometerKm] = odometerKm ? rt::Json(*odometerKm) : rt::Json(nullptr);
    o[expense_key::liters] = fuel ? numOr(liters) : rt::Json(nullptr);
    // Asks whether a value is present, not whether it is true: a partial fill is written as false,
    // an unknown one as null.
    o[expense_key::fullTank] = fuel && fullTank ? rt::Json(*fullTank) : rt::Json(nullptr);
    o[expense_key::note] = jsonOf(note);
    o[expense_key::station] = fuel || charging ? jsonOf(station) : rt::Json(nullptr);
    o[expense_key::fuelType] = fuel ? jsonOf(fuelType) : rt::Json(nullptr);
    o[expense_key::quality] = fuel && quality ? rt::Json(*quality) : rt::Json(nullptr);
    o[expense_key::kwh] = charging ? numOr(kwh) : rt::Json(nullptr);
    o[expense_key::chargeSource] = charging ? jsonOf(chargeSource) : rt::Json(nullptr);
    return o;
}

rt::Json Expense::toLocalJson() const {
    rt::Json o = rt::Json::object();
    o[expense_key::id] = rt::toUtf8(id);
    o[expense_key::vehicleId] = rt::toUtf8(vehicleId);
    o[expense_key::simulated] = simulated;
    // The device copy is built from the same body, so values blanked there are not stored either.
    const rt::Json body = toBody();
    for (auto it = body.begin(); it != body.end(); ++it) o[it.key()] = it.value();
    return o;
}

std::optional<rt::LocalDate> Expense::date() const { return rt::parseDay(QStringView(spentOn).left(10)); }

// A fuel expense without a fuelType is not gas, so fuelStats counts its litres.
bool Expense::isGas() const { return category == u"fuel" && (fuelType == u"lpg"_s || fuelType == u"cng"_s); }

QStringList expenseCategoriesFor(const std::optional<QString>& powertrain) {
    QStringList out;
    for (const QString& c : Expense::categories()) {
        // An empty optional equals no text, so an unknown powertrain skips nothing.
        if (powertrain == u"bev"_s && c == u"fuel") continue;
        if ((powertrain == u"ice"_s || powertrain == u"hev"_s) && c == u"charging") continue;
        out.push_back(c);
    }
    return out;
}

// Litres filled after one full tank, up to and including the next, are what the distance between
// them used. Full at 1000 km, 20 litres at 1200, full with 30 at 1500: 50 litres over 500 km, 10
// per 100.
std::optional<FuelStats> fuelStats(const std::vector<Expense>& expenses) {
    std::vector<const Expense*> fills;
    for (const Expense& e : expenses)
        if (e.category == u"fuel" && e.liters && e.liters->toDouble() > 0 && e.odometerKm) fills.push_back(&e);
    // Stretches run between odometer readings, so the fills are ordered by reading and not by
    // date; equal readings keep the caller's order.
    std::stable_sort(fills.begin(), fills.end(),
                     [](const Expense* a, const Expense* b) { return *a->odometerKm < *b->odometerKm; });
    const Expense* open = nullptr;
    bool gas = false;
    double since = 0;
    int stretches = 0;
    qint64 km = 0;
    double litres = 0;
    for (const Expense* f : fills) {
        if (f->isGas()) {
            // Part of the distance was driven on gas, so the other fuel's litres would look too
            // few for it. The mark holds until the next full tank.
            gas = true;
            continue;
        }
        // The litres of the first full tank replace fuel burnt before the measured distance, so
        // they are left out.
        if (open) since += f->liters->toDouble();
        if (f->fullTank != true) continue;
        if (open && !gas && *f->odometerKm > *open->odometerKm) {
            ++stretches;
            km += *f->odometerKm - *open->odometerKm;
            litres += since;
        }
        // Every full tank starts a new stretch, even when the one it ends was spoiled or had no
        // distance.
        open = f;
        gas = false;
        since = 0;
    }
    if (stretches == 0 || km < 1) return std::nullopt;
    // Totals are divided once, so longer stretches weigh more: 50 litres over 500 km and 10 over
    // 200 give 60 over 700, about 8.6, not the 7.5 of averaging 10 and 5.
    return FuelStats{litres / double(km) * 100.0, km};
}

// The readings may come in any order: 12000, none, 12450, 12100 gives 450.
std::optional<qint64> distanceCovered(const std::vector<std::optional<qint64>>& readings) {
    std::optional<qint64> lo, hi;
    int n = 0;
    for (const auto& r : readings) {
        if (!r) continue;
        ++n;
        lo = lo ? std::min(*lo, *r) : *r;
        hi = hi ? std::max(*hi, *r) : *r;
    }
    // The count is tested first because lo and hi are empty when no reading was present, and
    // reading them then would be undefined.
    if (n < 2 || *hi - *lo <= 0) return std::nullopt;
    return *hi - *lo;
}

// --- the store -----------------------------------------------------------------

std::optional<Expense> ExpenseStorage::read(JsonView item) {
    // fromJson cannot refuse, so a value that is not an object is dropped here.
    if (!item.isObject()) return std::nullopt;
    return Expense::fromJson(item);
}

std::optional<std::pair<QString, Expense>> ExpenseStorage::listItem(JsonView item) {
    if (!item.isObject()) return std::nullopt;
    return std::pair<QString, Expense>(item[expense_key::id].textForm(), Expense::fromJson(item));
}

// The deduced return type requires this body ahead of the instantiation below.
auto ExpenseStorage::puts(ApiClient& client, const QString& vehicleId, State* s) {
    return ReplacingPuts<Expense, State>{&client, vehicleId, QString::fromLatin1(kCollection), s};
}

auto ExpenseStorage::deletes(ApiClient& client, const QString& vehicleId, State*) {
    return GoneOn404Deletes{&client, vehicleId, QString::fromLatin1(kCollection)};
}

// The header declares this instantiation extern, so files that include it rely on the code
// generated here.
template class OfflineCollection<Expense, ExpenseStorage>;

}  // namespace mer
