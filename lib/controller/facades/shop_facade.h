#pragma once
// The workshop side: the user's own workshop, shop mode and its jobs.
#include "lib/controller/facades/garage_facade.h"
#include "runtime/task.h"

#include <QString>
#include <optional>
#include <vector>

namespace mer {

class DeskSync;
struct MyPlace;
struct MyShops;
struct PlaceJob;

class ShopFacade : public virtual GarageFacade {
public:
    virtual std::optional<MyPlace> place() const = 0;
    virtual bool atShop() const = 0;
    virtual bool shopMode() const = 0;
    virtual rt::Task<void> setShopMode(bool on) = 0;
    virtual const std::optional<MyShops>& myShops() const = 0;
    virtual rt::Task<std::vector<PlaceJob>> placeJobs(bool all = false) = 0;
    // The desk's offline layer: its queue, its counts and its change signal.
    virtual DeskSync& desk() = 0;
    // Moves a workshop job to the status `to` and answers its row.
    virtual rt::Task<PlaceJob> moveJob(qint64 jobId, QString to) = 0;
    // A one-time link into the web desk at `to` ("desk/docs/5/print").
    virtual rt::Task<QString> deskUrl(QString to) = 0;

protected:
    ~ShopFacade() = default;
};

}  // namespace mer
