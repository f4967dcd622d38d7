#pragma once
// A read-only view of one car-log store (records, expenses, documents, the
// log): what a screen reads of it; its writers stay behind the operations of
// the store's area. The controller implements it over the store, valid while
// the controller lives.
#include "runtime/task.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>
#include <optional>
#include <vector>

namespace mer {

struct CarDocument;
struct Expense;
struct LogEntry;
struct ServiceRecord;

template <class E>
class EntriesView {
public:
    using Entry = E;

    // Whether the car's entries are read (until then the readers below would
    // read them on the calling thread), and the read, started if need be.
    virtual bool loaded(const QString& vehicleId) const = 0;
    virtual rt::Task<void> whenLoaded(QString vehicleId) const = 0;
    // The live entries: a copy, the shared list itself, and that list as held.
    virtual std::vector<E> entries(const QString& vehicleId) const = 0;
    virtual const std::vector<E>& live(const QString& vehicleId) const = 0;
    virtual std::shared_ptr<const std::vector<E>> snapshot(const QString& vehicleId) const = 0;
    // Grows with every change of the car's entries.
    virtual quint64 version(const QString& vehicleId) const = 0;
    virtual std::optional<E> byId(const QString& vehicleId, const QString& id) const = 0;
    virtual bool isPending(const QString& vehicleId, const QString& id) const = 0;
    virtual bool isRefused(const QString& vehicleId, const QString& id) const = 0;
    virtual qsizetype pendingCount(const QString& vehicleId) const = 0;
    virtual qsizetype refusedCount(const QString& vehicleId) const = 0;
    virtual QStringList refusedIds(const QString& vehicleId) const = 0;

protected:
    ~EntriesView() = default;
};

class RecordsView : public EntriesView<ServiceRecord> {
public:
    // The service records' duplicates of a record.
    virtual std::optional<QStringList> duplicateOf(const QString& vehicleId, const QString& id) const = 0;

protected:
    ~RecordsView() = default;
};

class DocumentsView : public EntriesView<CarDocument> {
public:
    // Whether a document's photo waits to be sent.
    virtual bool hasQueuedPhoto(const QString& vehicleId, const QString& id) const = 0;

protected:
    ~DocumentsView() = default;
};

using ExpensesView = EntriesView<Expense>;
using LogView = EntriesView<LogEntry>;

}  // namespace mer
