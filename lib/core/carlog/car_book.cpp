#include "lib/core/carlog/car_book.h"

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

namespace car_book_impl {

template <typename T, typename Key>
std::vector<T> typed(const OrderedMap<CarEntry>& entries, Key key) {
    std::vector<T> out;
    entries.forEach([&](const QString&, const CarEntry& e) {
        if (auto r = T::of(e)) out.push_back(std::move(*r));
    });
    std::stable_sort(out.begin(), out.end(), [&](const T& a, const T& b) { return key(a) > key(b); });
    return out;
}

}  // namespace car_book_impl

using namespace car_book_impl;

std::shared_ptr<CarBook::State> CarBook::load(const QString& vehicleId) {
    if (auto s = states_.find(vehicleId)) return s;
    auto s = std::make_shared<State>();
    const std::optional<rt::Json> v = kv_.getJson(keyOf(vehicleId));
    if (v && v->is_object()) {
        const rt::Json& list = jField(*v, "entries");
        if (list.is_array())
            for (const rt::Json& item : list)
                if (auto e = CarEntry::tryParse(item)) {
                    const QString id = e->id;
                    s->entries.put(id, std::move(*e));
                }
        s->puts = IdQueue::fromJson(jField(*v, "puts"));
        s->deletes = IdQueue::fromJson(jField(*v, "deletes"));
        s->refused = IdQueue::fromJson(jField(*v, "refused"));
    }
    states_.put(vehicleId, s);
    return s;
}

rt::Task<void> CarBook::persist(QString vehicleId, std::shared_ptr<State> s) {
    rt::Json list = rt::Json::array();
    s->entries.forEach([&](const QString&, const CarEntry& e) { list.push_back(e.toJson()); });
    rt::Json o = rt::Json::object();
    o["entries"] = std::move(list);
    o["puts"] = s->puts.toJson();
    o["deletes"] = s->deletes.toJson();
    o["refused"] = s->refused.toJson();
    auto write = kv_.setJson(keyOf(vehicleId), o);
    co_await std::move(write);
}

std::vector<CarEntry> CarBook::entries(const QString& vehicleId) { return load(vehicleId)->entries.values(); }

std::optional<CarEntry> CarBook::byId(const QString& vehicleId, const QString& id) {
    const CarEntry* e = load(vehicleId)->entries.find(id);
    return e ? std::optional<CarEntry>(*e) : std::nullopt;
}

rt::Task<void> CarBook::put(CarEntry entry) {
    if (!pathIdOk(entry.id)) throw std::invalid_argument("book entry id cannot be sent");
    const QString vehicleId = entry.vehicleId;
    const QString id = entry.id;
    auto s = load(vehicleId);
    s->entries.put(id, std::move(entry));
    s->puts.add(id);
    s->deletes.remove(id);
    s->refused.remove(id);
    s->edits.bump(id);
    auto p = persist(vehicleId, s);
    co_await std::move(p);
}

rt::Task<void> CarBook::remove(QString vehicleId, QString id) {
    auto s = load(vehicleId);
    s->entries.remove(id);
    s->puts.remove(id);
    s->refused.remove(id);
    s->deletes.add(id);
    s->edits.bump(id);
    auto p = persist(vehicleId, s);
    co_await std::move(p);
}

qsizetype CarBook::pendingCount(const QString& vehicleId) {
    const auto s = load(vehicleId);
    return s->puts.size() + s->deletes.size();
}

bool CarBook::isPending(const QString& vehicleId, const QString& id) { return load(vehicleId)->puts.contains(id); }

bool CarBook::isRefused(const QString& vehicleId, const QString& id) { return load(vehicleId)->refused.contains(id); }

QStringList CarBook::refused(const QString& vehicleId) { return load(vehicleId)->refused.items(); }

rt::Task<void> CarBook::drop(QString vehicleId) {
    states_.forget(vehicleId);
    auto r = kv_.remove(keyOf(vehicleId));
    co_await std::move(r);
}

rt::Task<void> CarBook::sync(ApiClient& client, QString vehicleId) {
    (void)carlogPath(vehicleId, u"entries"_s);  // refuses a bad vehicle id before anything
    auto s = load(vehicleId);
    quint64 mark = s->changes;
    const rt::LiveToken alive = live_.token();
    auto steps = syncSteps(client, vehicleId, s, alive);
    auto stored = storeAfterPasses(std::move(steps), &s->changes, &mark, alive,
                                   [this, vehicleId, s] { return states_.holds(vehicleId, s); },
                                   [this, vehicleId, s] { return persist(vehicleId, s); });
    co_await std::move(stored);
}

namespace {

// An upload answered 403, 404 or 422 is refused; the answer is not read.
struct BookPuts {
    using Answer = rt::Json;
    struct Refusal {};
    ApiClient* client;
    QString vehicleId;
    CarBook::State* s;
    const CarEntry* find(const QString& id) const { return s->entries.find(id); }
    static bool parked(const QString&) { return false; }
    rt::Task<rt::Json> send(const QString& id, const CarEntry& local) const {
        rt::Json body = rt::Json::object();
        body["kind"] = rt::toUtf8(local.kind);
        body["data"] = local.data;
        return client->call("PUT", carlogPath(vehicleId, u"entries"_s, id), std::move(body));
    }
    static std::optional<Refusal> refusal(const ApiException& e) {
        if (e.status() != 403 && e.status() != 404 && e.status() != 422) return std::nullopt;
        return Refusal{};
    }
    static void changedMeanwhile(const QString&, const std::optional<rt::Json>&) {}
    static bool refused(const QString&, const Refusal&) { return true; }
    static void accepted(const QString&, rt::Json) {}
};

}  // namespace

rt::Task<void> CarBook::syncSteps(ApiClient& client, QString vehicleId, std::shared_ptr<State> s,
                                  rt::LiveToken alive) {
    auto deletes = sendQueuedDeletes(SyncQueues{&s->deletes, &s->refused, &s->edits, &s->changes},
                                     GoneOn404Deletes{&client, vehicleId, u"entries"_s}, alive);
    co_await std::move(deletes);
    if (!alive) co_return;
    auto puts = sendQueuedPuts(SyncQueues{&s->puts, &s->refused, &s->edits, &s->changes},
                               BookPuts{&client, vehicleId, s.get()}, alive);
    co_await std::move(puts);
    if (!alive) co_return;
    auto fetch = client.call("GET", carlogPath(vehicleId, u"entries"_s));
    const rt::Json reply = co_await std::move(fetch);
    if (!alive) co_return;
    const rt::Json& data = jField(reply, "data");
    if (!data.is_null() && !data.is_array()) throw FormatError("\"data\" is not a list");
    OrderedMap<CarEntry> fresh;
    if (data.is_array())
        for (const rt::Json& item : data)
            if (auto e = CarEntry::tryParse(item)) {
                const QString id = e->id;
                fresh.put(id, std::move(*e));
            }
    takeFetched(s->entries, std::move(fresh), s->puts, s->deletes, s->refused, s->changes);
}

// --- typed lists --------------------------------------------------------------------

std::vector<CarPart> CarBook::parts(const QString& vehicleId) {
    return typed<CarPart>(load(vehicleId)->entries, [](const CarPart& p) { return p.fittedOn; });
}

std::vector<Fine> CarBook::fines(const QString& vehicleId) {
    return typed<Fine>(load(vehicleId)->entries, [](const Fine& f) { return f.from; });
}

std::optional<TyreSet> CarBook::tyres(const QString& vehicleId) {
    std::optional<TyreSet> best;
    load(vehicleId)->entries.forEach([&](const QString&, const CarEntry& e) {
        auto t = TyreSet::of(e);
        if (t && (!best || t->fittedOn.value_or(QString()) > best->fittedOn.value_or(QString()))) best = std::move(t);
    });
    return best;
}

std::vector<Trip> CarBook::trips(const QString& vehicleId) {
    return typed<Trip>(load(vehicleId)->entries, [](const Trip& t) { return t.startAt; });
}

std::vector<Loan> CarBook::loans(const QString& vehicleId) {
    return typed<Loan>(load(vehicleId)->entries, [](const Loan& l) { return l.outAt; });
}

std::optional<Loan> CarBook::openLoan(const QString& vehicleId) {
    for (Loan& l : loans(vehicleId))
        if (!l.backAt) return std::move(l);
    return std::nullopt;
}

std::vector<WorkDay> CarBook::workDays(const QString& vehicleId) {
    return typed<WorkDay>(load(vehicleId)->entries, [](const WorkDay& w) { return w.day; });
}

CarProfile CarBook::profile(const QString& vehicleId) { return CarProfile::of(byId(vehicleId, vehicleId)); }

}  // namespace mer
