#pragma once
// The car log: its entries, the latest services, the shared figures and the
// reading of an odometer photo.
#include "lib/controller/facades/entries_view.h"
#include "lib/controller/facades/garage_facade.h"
#include "lib/core/carlog/carlog_part.h"
#include "lib/core/records/car_events.h"
#include "runtime/instant.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QString>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

namespace mer {

class OwnerLogOps;
class SharedFiguresRepo;
struct MeterReading;
struct TyreReading;
struct ServicePoint;

// What a photo is sent to the service to be read for: the owner agrees once
// for each.
enum class PhotoReading { meter, tyre };

// An entry id as saveEntry takes it: none (a new id) for an empty one.
inline std::optional<QString> givenEntryId(const QString& id) {
    return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
}

class LogFacade : public virtual GarageFacade {
public:
    // The log's entries, read-only; they change through addLogEntry and
    // deleteLogEntry.
    virtual const LogView& logView() = 0;
    // The current car's live entries, newest first, as the log keeps them:
    // shared and never changed, so reading it copies nothing; the same list
    // while the entries stand still (empty without a car).
    virtual std::shared_ptr<const std::vector<LogEntry>> currentLog() = 0;
    // Whether currentLog() answers at once (always without a car). When not,
    // the current car's log is being read off the window's thread, started
    // by this call if need be, and listeners are told when it is in; until
    // then currentLog() would read it on the calling thread.
    virtual bool currentLogLoaded() = 0;
    // Whether these car-log stores of the vehicle are read, so their entries
    // (and the figures and views drawn from them) answer at once. When not,
    // the missing ones are read off the window's thread, started by this
    // call if need be, and listeners are told as each is in; until then a
    // page shows its loading state (the stores' readers would refuse).
    virtual bool carLogLoaded(const QString& vehicleId, std::initializer_list<CarLogPart> stores) = 0;
    virtual rt::Task<std::optional<LogEntry>> addLogEntry(std::optional<QString> body, rt::Instant occurredAt,
                 QString title) = 0;
    virtual rt::Task<void> deleteLogEntry(QString entryId) = 0;
    virtual std::vector<ServicePoint> lastServices(const QString& vehicleId) = 0;
    // The shared figures of the cars (prices, similar cars, stations, parts'
    // lives), read-only.
    virtual const SharedFiguresRepo& sharedFigures() = 0;
    // Fetches the current car's shared figures anew (nothing without a car or
    // while it has changes not yet sent), then notifies.
    virtual rt::Task<void> refreshFigures() = 0;
    virtual rt::Task<MeterReading> readMeter(QByteArray photo) = 0;
    // ---- the owner's log forms: storing and deleting a car-book entry
    virtual rt::Task<void> saveEntry(QString vehicleId, QString kind, rt::Json data, std::optional<QString> id) = 0;
    // Removes the entry, notifies, then plans the notices and sends the book.
    virtual rt::Task<void> deleteEntry(QString vehicleId, QString entryId) = 0;
    // The owner's operations: service records, expenses, papers and their
    // photos, reminders, the server views and the figures of the log, with
    // read-only views of the stores.
    virtual OwnerLogOps& ownerLog() = 0;
    // Whether the owner agreed to send such photos to be read, and the agreement.
    virtual bool photoReadingAgreed(PhotoReading reading) const = 0;
    virtual rt::Task<void> agreeToPhotoReading(PhotoReading reading) = 0;
    // The brand and date code on a tyre's sidewall photo.
    virtual rt::Task<TyreReading> readTyre(QByteArray photo) = 0;

protected:
    ~LogFacade() = default;
};

}  // namespace mer
