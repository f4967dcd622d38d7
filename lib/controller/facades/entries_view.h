#pragma once
// A read-only view of one car-log store (records, expenses, documents, the
// log): what a screen reads of it; its writers stay behind the operations of
// the store's area. A small handle, valid while the store's owner lives.
#include "runtime/task.h"

#include <QString>
#include <QStringList>

namespace mer {

template <class Repo>
class EntriesView {
public:
    explicit EntriesView(Repo& repo) : repo_(&repo) {}

    bool loaded(const QString& vehicleId) const { return repo_->loaded(vehicleId); }
    rt::Task<void> whenLoaded(QString vehicleId) const { return repo_->whenLoaded(std::move(vehicleId)); }
    auto entries(const QString& vehicleId) const { return repo_->entries(vehicleId); }
    const auto& live(const QString& vehicleId) const { return repo_->live(vehicleId); }
    auto snapshot(const QString& vehicleId) const { return repo_->snapshot(vehicleId); }
    quint64 version(const QString& vehicleId) const { return repo_->version(vehicleId); }
    auto byId(const QString& vehicleId, const QString& id) const { return repo_->byId(vehicleId, id); }
    bool isPending(const QString& vehicleId, const QString& id) const { return repo_->isPending(vehicleId, id); }
    bool isRefused(const QString& vehicleId, const QString& id) const { return repo_->isRefused(vehicleId, id); }
    qsizetype pendingCount(const QString& vehicleId) const { return repo_->pendingCount(vehicleId); }
    qsizetype refusedCount(const QString& vehicleId) const { return repo_->refusedCount(vehicleId); }
    QStringList refusedIds(const QString& vehicleId) const { return repo_->refusedIds(vehicleId); }
    // The service records' duplicates of a record.
    auto duplicateOf(const QString& vehicleId, const QString& id) const { return repo_->duplicateOf(vehicleId, id); }
    // Whether a document's photo waits to be sent.
    bool hasQueuedPhoto(const QString& vehicleId, const QString& id) const { return repo_->hasQueuedPhoto(vehicleId, id); }

private:
    Repo* repo_;
};

}  // namespace mer
