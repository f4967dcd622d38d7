/*
 * Forwards each view call to whichever store the callback answers at that moment, so a view holds
 * no store pointer and no data of its own. StoreView carries the calls common to the views, and
 * the two final templates each add the one call that is particular to records or documents.
 * Results are passed through unchanged.
 */
#pragma once
// The read-only views of the car-log stores (EntriesView, RecordsView,
// DocumentsView) over the stores themselves, for the controller. `repo`
// answers the store each time (its owner may be made anew).
#include "lib/controller/facades/entries_view.h"

#include <functional>
#include <utility>

namespace mer {

template <class Repo, class View>
class StoreView : public View {
public:
    using Entry = typename View::Entry;
    // The callback must hold a target, because every call runs it without a test and an empty
    // std::function throws when run.
    explicit StoreView(std::function<Repo&()> repo) : repo_(std::move(repo)) {}
    virtual ~StoreView() = default;
    StoreView(const StoreView&) = default;
    StoreView& operator=(const StoreView&) = default;

    bool loaded(const QString& vehicleId) const override { return repo_().loaded(vehicleId); }
    // Not a coroutine itself: the store is looked up when this is called, and the task stays with
    // that store even if the callback later answers another one.
    rt::Task<void> whenLoaded(QString vehicleId) const override { return repo_().whenLoaded(std::move(vehicleId)); }
    std::vector<Entry> entries(const QString& vehicleId) const override { return repo_().entries(vehicleId); }
    // The reference comes straight from the store, so it must not be held across a point where the
    // store may be replaced. snapshot() shares ownership of its list instead.
    const std::vector<Entry>& live(const QString& vehicleId) const override { return repo_().live(vehicleId); }
    std::shared_ptr<const std::vector<Entry>> snapshot(const QString& vehicleId) const override {
        return repo_().snapshot(vehicleId);
    }
    quint64 version(const QString& vehicleId) const override { return repo_().version(vehicleId); }
    std::optional<Entry> byId(const QString& vehicleId, const QString& id) const override {
        return repo_().byId(vehicleId, id);
    }
    bool isPending(const QString& vehicleId, const QString& id) const override {
        return repo_().isPending(vehicleId, id);
    }
    bool isRefused(const QString& vehicleId, const QString& id) const override {
        return repo_().isRefused(vehicleId, id);
    }
    qsizetype pendingCount(const QString& vehicleId) const override { return repo_().pendingCount(vehicleId); }
    qsizetype refusedCount(const QString& vehicleId) const override { return repo_().refusedCount(vehicleId); }
    QStringList refusedIds(const QString& vehicleId) const override { return repo_().refusedIds(vehicleId); }

protected:
    // Const on the view does not extend to the store, which is why a const method can hand out a
    // mutable Repo&.
    Repo& repo() const { return repo_(); }

private:
    std::function<Repo&()> repo_;
};

template <class Repo>
class RecordsStoreView final : public StoreView<Repo, RecordsView> {
public:
    using StoreView<Repo, RecordsView>::StoreView;
    std::optional<QStringList> duplicateOf(const QString& vehicleId, const QString& id) const override {
        // The base class depends on Repo, so repo() is found only when it is named through this.
        return this->repo().duplicateOf(vehicleId, id);
    }
};

template <class Repo>
class DocumentsStoreView final : public StoreView<Repo, DocumentsView> {
public:
    using StoreView<Repo, DocumentsView>::StoreView;
    bool hasQueuedPhoto(const QString& vehicleId, const QString& id) const override {
        return this->repo().hasQueuedPhoto(vehicleId, id);
    }
};

}  // namespace mer
