#include "lib/core/carlog/expenses.h"

#include "lib/core/base/format_error.h"
#include "lib/core/base/json_read.h"
#include "lib/core/carlog/sync_rules.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/storage/kv_store.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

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

std::optional<QString> oneOf(const rt::Json& v, const QStringList& allowed) {
    auto t = textOnly(v);
    if (t && allowed.contains(*t)) return t;
    return std::nullopt;
}

rt::Json numOr(const std::optional<Num>& n) { return n ? n->toJson() : rt::Json(nullptr); }

// The list under "data" of a list answer: missing or null gives an empty
// list; any other value that is not a list is a malformed answer (the local
// list must not be wiped by it).
const rt::Json& dataList(const rt::Json& reply) {
    static const rt::Json empty = rt::Json::array();
    const rt::Json& d = jField(reply, "data");
    if (d.is_null()) return empty;
    if (!d.is_array()) throw FormatError("\"data\" is not a list");
    return d;
}

}  // namespace expenses_impl

using namespace expenses_impl;

const QStringList& Expense::categories() {
    static const QStringList v{u"fuel"_s,   u"charging"_s, u"insurance"_s,   u"registration"_s,
                               u"wash"_s,   u"tires"_s,    u"parking"_s,     u"fine"_s,
                               u"accessories"_s, u"repair"_s, u"other"_s};
    return v;
}

Expense Expense::fromJson(const rt::Json& v) {
    Expense e;
    e.id = textForm(jField(v, "id"));
    e.vehicleId = textForm(jField(v, "vehicleId"));
    e.spentOn = textForm(jField(v, "spentOn"));
    e.category = oneOf(jField(v, "category"), categories()).value_or(u"other"_s);
    e.amount = Num::readNumberOnly(jField(v, "amount")).value_or(Num());
    e.currency = textForm(jField(v, "currency"));
    e.odometerKm = jWholeNoText(jField(v, "odometerKm"));
    e.liters = Num::readNumberOnly(jField(v, "liters"));
    if (const rt::Json& f = jField(v, "fullTank"); f.is_boolean()) e.fullTank = f.get<bool>();
    e.note = textOnly(jField(v, "note"));
    e.station = textOnly(jField(v, "station"));
    e.fuelType = oneOf(jField(v, "fuelType"), fuelTypes());
    e.quality = jExactInt(jField(v, "quality"));
    e.kwh = Num::readNumberOnly(jField(v, "kwh"));
    e.chargeSource = oneOf(jField(v, "chargeSource"), chargeSources());
    e.simulated = jFlag(jField(v, "simulated"));
    return e;
}

rt::Json Expense::toBody() const {
    const bool fuel = category == u"fuel";
    const bool charging = category == u"charging";
    rt::Json o = rt::Json::object();
    o["spentOn"] = rt::toUtf8(spentOn);
    o["category"] = rt::toUtf8(category);
    o["amount"] = amount.toJson();
    o["currency"] = rt::toUtf8(currency);
    o["odometerKm"] = odometerKm ? rt::Json(*odometerKm) : rt::Json(nullptr);
    o["liters"] = fuel ? numOr(liters) : rt::Json(nullptr);
    o["fullTank"] = fuel && fullTank ? rt::Json(*fullTank) : rt::Json(nullptr);
    o["note"] = textOrNull(note);
    o["station"] = fuel || charging ? textOrNull(station) : rt::Json(nullptr);
    o["fuelType"] = fuel ? textOrNull(fuelType) : rt::Json(nullptr);
    o["quality"] = fuel && quality ? rt::Json(*quality) : rt::Json(nullptr);
    o["kwh"] = charging ? numOr(kwh) : rt::Json(nullptr);
    o["chargeSource"] = charging ? textOrNull(chargeSource) : rt::Json(nullptr);
    return o;
}

rt::Json Expense::toLocalJson() const {
    rt::Json o = rt::Json::object();
    o["id"] = rt::toUtf8(id);
    o["vehicleId"] = rt::toUtf8(vehicleId);
    o["simulated"] = simulated;
    const rt::Json body = toBody();
    for (auto it = body.begin(); it != body.end(); ++it) o[it.key()] = it.value();
    return o;
}

std::optional<rt::LocalDate> Expense::date() const { return rt::parseDay(QStringView(spentOn).left(10)); }

bool Expense::isGas() const { return category == u"fuel" && (fuelType == u"lpg"_s || fuelType == u"cng"_s); }

QStringList expenseCategoriesFor(const std::optional<QString>& powertrain) {
    QStringList out;
    for (const QString& c : Expense::categories()) {
        if (powertrain == u"bev"_s && c == u"fuel") continue;
        if ((powertrain == u"ice"_s || powertrain == u"hev"_s) && c == u"charging") continue;
        out.push_back(c);
    }
    return out;
}

std::optional<FuelStats> fuelStats(const std::vector<Expense>& expenses) {
    std::vector<const Expense*> fills;
    for (const Expense& e : expenses)
        if (e.category == u"fuel" && e.liters && e.liters->toDouble() > 0 && e.odometerKm) fills.push_back(&e);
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
            gas = true;
            continue;
        }
        if (open) since += f->liters->toDouble();
        if (f->fullTank != true) continue;
        if (open && !gas && *f->odometerKm > *open->odometerKm) {
            ++stretches;
            km += *f->odometerKm - *open->odometerKm;
            litres += since;
        }
        open = f;
        gas = false;
        since = 0;
    }
    if (stretches == 0 || km < 1) return std::nullopt;
    return FuelStats{litres / double(km) * 100.0, km};
}

std::optional<qint64> distanceCovered(const std::vector<std::optional<qint64>>& readings) {
    std::optional<qint64> lo, hi;
    int n = 0;
    for (const auto& r : readings) {
        if (!r) continue;
        ++n;
        lo = lo ? std::min(*lo, *r) : *r;
        hi = hi ? std::max(*hi, *r) : *r;
    }
    if (n < 2 || *hi - *lo <= 0) return std::nullopt;
    return *hi - *lo;
}

// --- the store -----------------------------------------------------------------

std::shared_ptr<ExpenseRepo::State> ExpenseRepo::load(const QString& vehicleId) {
    if (auto s = states_.find(vehicleId)) return s;
    auto s = std::make_shared<State>();
    const std::optional<rt::Json> v = kv_.getJson(keyOf(vehicleId));
    if (v && v->is_object()) {
        const rt::Json& list = jField(*v, "entries");
        if (list.is_array())
            for (const rt::Json& e : list)
                if (e.is_object()) {
                    Expense x = Expense::fromJson(e);
                    const QString id = x.id;
                    s->entries.put(id, std::move(x));
                }
        s->pendingPut = IdQueue::fromJson(jField(*v, "pendingPut"));
        s->pendingDelete = IdQueue::fromJson(jField(*v, "pendingDelete"));
        s->refused = IdQueue::fromJson(jField(*v, "refused"));
    }
    states_.put(vehicleId, s);
    return s;
}

rt::Json ExpenseRepo::stored(const State& s) const {
    rt::Json list = rt::Json::array();
    s.entries.forEach([&](const QString&, const Expense& e) { list.push_back(e.toLocalJson()); });
    rt::Json o = rt::Json::object();
    o["entries"] = std::move(list);
    o["pendingPut"] = s.pendingPut.toJson();
    o["pendingDelete"] = s.pendingDelete.toJson();
    o["refused"] = s.refused.toJson();
    return o;
}

rt::Task<void> ExpenseRepo::persist(QString vehicleId, std::shared_ptr<State> s) {
    ++revision_;
    const rt::Json value = stored(*s);
    auto write = kv_.setJson(keyOf(vehicleId), value);
    co_await std::move(write);
}

std::vector<Expense> ExpenseRepo::entries(const QString& vehicleId) {
    std::vector<Expense> out = load(vehicleId)->entries.values();
    std::stable_sort(out.begin(), out.end(), [](const Expense& a, const Expense& b) { return a.spentOn > b.spentOn; });
    return out;
}

std::optional<Expense> ExpenseRepo::byId(const QString& vehicleId, const QString& id) {
    const Expense* e = load(vehicleId)->entries.find(id);
    return e ? std::optional<Expense>(*e) : std::nullopt;
}

bool ExpenseRepo::isPending(const QString& vehicleId, const QString& id) {
    return load(vehicleId)->pendingPut.contains(id);
}

bool ExpenseRepo::isRefused(const QString& vehicleId, const QString& id) {
    return load(vehicleId)->refused.contains(id);
}

qsizetype ExpenseRepo::pendingCount(const QString& vehicleId) {
    const auto s = load(vehicleId);
    return s->pendingPut.size() + s->pendingDelete.size();
}

qsizetype ExpenseRepo::refusedCount(const QString& vehicleId) { return load(vehicleId)->refused.size(); }

rt::Task<void> ExpenseRepo::save(Expense expense) {
    if (!pathIdOk(expense.id)) throw std::invalid_argument("expense id cannot be sent");
    const QString vehicleId = expense.vehicleId;
    const QString id = expense.id;
    auto s = load(vehicleId);
    s->entries.put(id, std::move(expense));
    s->refused.remove(id);
    s->pendingPut.add(id);
    s->edits.bump(id);
    auto p = persist(vehicleId, s);
    co_await std::move(p);
}

rt::Task<void> ExpenseRepo::saveAll(QString vehicleId, std::vector<Expense> expenses) {
    for (const Expense& e : expenses)
        if (!pathIdOk(e.id)) throw std::invalid_argument("expense id cannot be sent");
    auto s = load(vehicleId);
    for (Expense& e : expenses) {
        const QString id = e.id;
        s->entries.put(id, std::move(e));
        s->pendingPut.add(id);
        s->edits.bump(id);
    }
    auto p = persist(vehicleId, s);
    co_await std::move(p);
}

rt::Task<void> ExpenseRepo::remove(QString vehicleId, QString id) {
    auto s = load(vehicleId);
    s->entries.remove(id);
    s->pendingPut.remove(id);
    s->pendingDelete.add(id);
    s->edits.bump(id);
    auto p = persist(vehicleId, s);
    co_await std::move(p);
}

rt::Task<void> ExpenseRepo::removeAll(QString vehicleId, QStringList ids) {
    auto s = load(vehicleId);
    for (const QString& id : ids) {
        s->entries.remove(id);
        s->pendingPut.remove(id);
        s->pendingDelete.add(id);
        s->edits.bump(id);
    }
    auto p = persist(vehicleId, s);
    co_await std::move(p);
}

rt::Task<void> ExpenseRepo::drop(QString vehicleId) {
    states_.forget(vehicleId);
    ++revision_;
    auto r = kv_.remove(keyOf(vehicleId));
    co_await std::move(r);
}

rt::Task<void> ExpenseRepo::sync(ApiClient& client, QString vehicleId) {
    const QString base = carlogPath(vehicleId, u"expenses"_s);  // refuses a bad vehicle id first
    auto s = load(vehicleId);
    quint64 mark = s->changes;
    const rt::LiveToken alive = live_.token();
    auto passes = syncPasses(client, vehicleId, s, alive);
    auto stored = storeAfterPasses(std::move(passes), &s->changes, &mark, alive,
                                   [this, vehicleId, s] { return states_.holds(vehicleId, s); },
                                   [this, vehicleId, s] { return persist(vehicleId, s); });
    const bool goOn = co_await std::move(stored);
    if (!goOn) co_return;

    auto fetch = client.call("GET", base);
    const rt::Json reply = co_await std::move(fetch);
    if (!alive || !states_.holds(vehicleId, s)) co_return;
    OrderedMap<Expense> fresh;
    for (const rt::Json& item : dataList(reply)) {
        if (!item.is_object()) continue;
        fresh.put(textForm(jField(item, "id")), Expense::fromJson(item));
    }
    takeFetched(s->entries, std::move(fresh), s->pendingPut, s->pendingDelete, s->refused, s->changes);
    if (s->changes == mark) co_return;  // in step already: nothing to write
    auto p = persist(vehicleId, s);
    co_await std::move(p);
}


rt::Task<void> ExpenseRepo::syncPasses(ApiClient& client, QString vehicleId, std::shared_ptr<State> s,
                                       rt::LiveToken alive) {
    auto deletes = sendQueuedDeletes(SyncQueues{&s->pendingDelete, &s->refused, &s->edits, &s->changes},
                                     GoneOn404Deletes{&client, vehicleId, u"expenses"_s}, alive);
    co_await std::move(deletes);
    if (!alive) co_return;
    auto puts = sendQueuedPuts(SyncQueues{&s->pendingPut, &s->refused, &s->edits, &s->changes},
                               ReplacingPuts<Expense, ExpenseRepo::State>{&client, vehicleId, u"expenses"_s, s.get()}, alive);
    co_await std::move(puts);
}

}  // namespace mer
