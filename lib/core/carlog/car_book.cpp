/*
 * Connects the car book to the shared offline collection and gives typed views of its entries.
 * BookStorage supplies the pieces the collection asks for: how a list item is read, and how
 * uploads and deletes are sent and their answers judged. The typed lists are made anew from the
 * vehicle's stored entries on each call, so nothing typed is cached and a change to the entries
 * shows in the next call.
 */
#include "lib/core/carlog/car_book.h"

#include "lib/core/base/json_read.h"
#include "lib/core/carlog/offline_collection_impl.h"
#include "lib/core/carlog/sync_rules.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/api_errors.h"

#include <algorithm>
#include <utility>

namespace mer {

using namespace Qt::Literals::StringLiterals;

namespace car_book_impl {

template <typename T, typename Key>
std::vector<T> typed(const OrderedMap<CarEntry>& entries, Key key) {
    std::vector<T> out;
    entries.forEach([&](const QString&, const CarEntry& e) {
        if (auto r = T::of(e)) out.push_back(std::move(*r));
    });
    // Comparing with > puts the greatest key first, so lists run from latest to earliest. The
    // stable sort keeps entries with equal keys in the book's order. Parts and work days are
    // ordered by their date text, the others by time.
    std::stable_sort(out.begin(), out.end(), [&](const T& a, const T& b) { return key(a) > key(b); });
    return out;
}

}  // namespace car_book_impl

using namespace car_book_impl;

std::optional<std::pair<QString, CarEntry>> BookStorage::listItem(JsonView item) {
    std::optional<CarEntry> e = CarEntry::tryParse(item);
    if (!e) return std::nullopt;
    // The id is copied out before the entry that holds it is moved into the pair.
    QString id = e->id;
    return std::pair<QString, CarEntry>(std::move(id), std::move(*e));
}

namespace {

// An upload answered 403, 404 or 422 is refused; the answer is not read.
struct BookPuts {
    using Answer = rt::Json;
    struct Refusal {};
    ApiClient* client;
    QString vehicleId;
    BookStorage::State* s;
    const CarEntry* find(const QString& id) const { return std::as_const(s->entries).find(id); }
    static bool parked(const QString&) { return false; }
    rt::Task<rt::Json> send(const QString& id, const CarEntry& local) const {
        rt::Json body = rt::Json::object();
        body["kind"] = rt::toUtf8(local.kind);
        body["data"] = local.data;
        return client->call("PUT", carlogPath(vehicleId, u"entries"_s, id), std::move(body));
    }
    static std::optional<Refusal> refusal(const ApiException& e) {
        // Any other status gives none, so it is not taken as the service's refusal of this entry.
        if (e.status() != 403 && e.status() != 404 && e.status() != 422) return std::nullopt;
        return Refusal{};
    }
    static void changedMeanwhile(const QString&, const std::optional<rt::Json>&) {}
    static bool refused(const QString&, const Refusal&) { return true; }
    static void accepted(const QString&, rt::Json) {}
};

}  // namespace

// The return types of puts and deletes are deduced, so both bodies must stand before the
// instantiation below that uses them.
auto BookStorage::puts(ApiClient& client, const QString& vehicleId, State* s) { return BookPuts{&client, vehicleId, s}; }

auto BookStorage::deletes(ApiClient& client, const QString& vehicleId, State*) {
    return GoneOn404Deletes{&client, vehicleId, QString::fromLatin1(kCollection)};
}

// This is the one instantiation that the header's extern template declaration refers to; without
// it, users of the header would fail to link.
template class OfflineCollection<CarEntry, BookStorage>;

// --- typed lists --------------------------------------------------------------------

std::vector<CarPart> CarBook::parts(const QString& vehicleId) {
    return typed<CarPart>(stateOf(vehicleId)->entries, [](const CarPart& p) { return p.fittedOn; });
}

std::vector<Fine> CarBook::fines(const QString& vehicleId) {
    return typed<Fine>(stateOf(vehicleId)->entries, [](const Fine& f) { return f.from; });
}

std::optional<TyreSet> CarBook::tyres(const QString& vehicleId) {
    std::optional<TyreSet> best;
    stateOf(vehicleId)->entries.forEach([&](const QString&, const CarEntry& e) {
        auto t = TyreSet::of(e);
        // The latest fittedOn wins, compared as text. A set without a date counts as an empty
        // text, so any dated set beats it, and on a tie the earlier one in the book stays.
        if (t && (!best || t->fittedOn.value_or(QString()) > best->fittedOn.value_or(QString()))) best = std::move(t);
    });
    return best;
}

std::vector<Trip> CarBook::trips(const QString& vehicleId) {
    return typed<Trip>(stateOf(vehicleId)->entries, [](const Trip& t) { return t.startAt; });
}

std::vector<Loan> CarBook::loans(const QString& vehicleId) {
    return typed<Loan>(stateOf(vehicleId)->entries, [](const Loan& l) { return l.outAt; });
}

std::optional<Loan> CarBook::openLoan(const QString& vehicleId) {
    // The loans come latest first, so of several still open the one handed out last is returned.
    for (Loan& l : loans(vehicleId))
        if (!l.backAt) return std::move(l);
    return std::nullopt;
}

std::vector<WorkDay> CarBook::workDays(const QString& vehicleId) {
    return typed<WorkDay>(stateOf(vehicleId)->entries, [](const WorkDay& w) { return w.day; });
}

// The profile is the entry whose own id equals the vehicle's id, hence the same argument twice.
CarProfile CarBook::profile(const QString& vehicleId) { return CarProfile::of(byId(vehicleId, vehicleId)); }

}  // namespace mer
