#pragma once
// The workshop side: the user's own workshop, shop mode and its jobs.
#include "lib/controller/facades/desk_ops.h"
#include "lib/controller/facades/garage_facade.h"
#include "lib/core/desk/live_send.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace mer {

class DeskJobsCalls;
class JobScansApi;
class Office;
class ScanMail;
class Stock;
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
    // The desk's offline queue: its counts, its writes, its change signal.
    virtual DeskOps deskOps() = 0;
    // Asks the service for the invite of a workshop contact (its text and links).
    virtual rt::Task<PersonInvite> invitePerson(qint64 personId) = 0;
    // The desk's calls, each signed: the office (till, money owed, reports,
    // settings), the stock, the jobs, the mailed scan reports, the job scans.
    virtual Office office() = 0;
    virtual Stock stock() = 0;
    virtual DeskJobsCalls deskJobs() = 0;
    virtual ScanMail scanMail() = 0;
    virtual JobScansApi jobScans() = 0;
    // One of the desk's kept search indexes ("idx.people", "idx.cars",
    // "idx.items") of the chosen workshop; none when none is kept.
    virtual std::optional<rt::Json> deskIndex(const QString& name) = 0;
    // A job's live-data recording on `clock`, starting and sending through
    // `start` and `send`; its rows are kept in the device's store under the
    // desk's key of the session, and the desk's live flush leaves them alone
    // while the recording holds them.
    virtual std::shared_ptr<LiveRecording> liveRecording(qint64 job, rt::Clock& clock, LiveRecording::StartFn start,
                                                         LiveRecording::SendFn send) = 0;

protected:
    ~ShopFacade() = default;
};

}  // namespace mer
