#pragma once
// The car book: every vehicle's notebook of small typed entries (parts,
// fines, tyres, trips, loans, work days, the profile, driver shifts), kept
// offline first and synced with the service's generic entries collection.
#include "lib/core/carlog/book_kinds.h"
#include "lib/core/carlog/car_book_view.h"
#include "lib/core/carlog/car_entry.h"
#include "lib/core/carlog/offline_collection.h"
#include "runtime/task.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace mer {

class ApiClient;
class KvStore;

// How the car book keeps its entries (see offline_collection.h): one key per
// vehicle, "book.<vehicleId>", no tombstones, deletes sent before uploads (a
// 404 counts as done; an upload answered 403, 404 or 422 stays on the device,
// marked refused), then the service's list plus what is still queued or
// refused.
struct BookStorage {
    using Extra = NoExtra;
    using State = CollectionState<CarEntry, Extra>;
    static constexpr const char* kKeyPrefix = "book.";
    static constexpr const char* kCollection = "entries";
    static constexpr const char* kWhat = "book entry";
    static constexpr bool kTombstones = false;
    static constexpr bool kPaged = false;
    static constexpr bool kPutsFirst = false;
    static constexpr bool kSaveCancelsDelete = true;
    static constexpr bool kDeleteKeepsRefusal = false;
    static constexpr StoredMember kStored[] = {{"entries", Stored::entries},
                                               {"puts", Stored::puts},
                                               {"deletes", Stored::deletes},
                                               {"refused", Stored::refused}};
    static std::optional<CarEntry> read(JsonView item) { return CarEntry::tryParse(item); }
    static rt::Json write(const CarEntry& e) { return e.toJson(); }
    static std::optional<std::pair<QString, CarEntry>> listItem(JsonView item);
    static auto puts(ApiClient& client, const QString& vehicleId, State* s);
    static auto deletes(ApiClient& client, const QString& vehicleId, State* s);
    // Entries in stored order.
    static constexpr NoHook before{}, tombstone{}, onSave{}, onRemove{}, afterFetch{}, readExtra{}, writeExtra{};
};

extern template class OfflineCollection<CarEntry, BookStorage>;

// The car book: every vehicle's entries in the book's order.
class CarBook final : public OfflineCollection<CarEntry, BookStorage>, public CarBookView {
public:
    using OfflineCollection::OfflineCollection;

    // Raises std::invalid_argument, storing nothing, for an id "", "." or "..".
    rt::Task<void> put(CarEntry entry) { return save(std::move(entry)); }
    // Entries the service would not take; kept and shown until put again.
    QStringList refused(const QString& vehicleId) { return refusedIds(vehicleId); }

    // Typed lists (CarBookView), each a new list; equal entries keep the
    // book's order.
    std::vector<CarPart> parts(const QString& vehicleId) override;
    std::vector<Fine> fines(const QString& vehicleId) override;
    std::optional<TyreSet> tyres(const QString& vehicleId) override;
    std::vector<Trip> trips(const QString& vehicleId) override;
    std::vector<Loan> loans(const QString& vehicleId) override;
    std::optional<Loan> openLoan(const QString& vehicleId) override;
    std::vector<WorkDay> workDays(const QString& vehicleId) override;
    CarProfile profile(const QString& vehicleId) override;
};

}  // namespace mer
