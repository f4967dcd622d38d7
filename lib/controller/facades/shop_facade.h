#pragma once
// The workshop side: the user's own workshop, shop mode and its jobs.
#include "lib/controller/facades/garage_facade.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QString>

#include <optional>
#include <vector>

namespace mer {

class DeskSync;
struct MyPlace;
struct MyShops;
struct PersonInvite;
struct PlaceJob;
struct ShopCase;
struct ShopBill;

class ShopFacade : public virtual GarageFacade {
public:
    virtual std::optional<MyPlace> place() const = 0;
    virtual bool atShop() const = 0;
    virtual bool shopMode() const = 0;
    virtual rt::Task<void> setShopMode(bool on) = 0;
    virtual const std::optional<MyShops>& myShops() const = 0;
    virtual rt::Task<std::vector<PlaceJob>> placeJobs(bool all = false) = 0;
    // A repair case, on the workshop side or the owner's; an action answers
    // with the whole updated case.
    virtual rt::Task<ShopCase> shopCase(qint64 caseId, bool shopSide) = 0;
    virtual rt::Task<ShopCase> caseDo(qint64 caseId, QString action, rt::Json body, bool shopSide) = 0;
    // A workshop's bill under its token, and keeping it in a car's log.
    virtual rt::Task<ShopBill> shopBill(QString token) = 0;
    virtual rt::Task<void> keepShopBill(QString token, QString vehicleId) = 0;
    // Moves a workshop job to the status `to` and answers its row.
    virtual rt::Task<PlaceJob> moveJob(qint64 jobId, QString to) = 0;
    // A one-time link into the web desk at `to` ("desk/docs/5/print").
    virtual rt::Task<QString> deskUrl(QString to) = 0;
    // The desk's offline layer: its queue, its counts and its change signal.
    virtual DeskSync& desk() = 0;
    // Asks the service for the invite of a workshop contact (its text and links).
    virtual rt::Task<PersonInvite> invitePerson(qint64 personId) = 0;

protected:
    ~ShopFacade() = default;
};

}  // namespace mer
