// The calls screens make through their facades: the typed call objects of
// the subsystems over the controller's client and sign-in, the files the
// service points to, the side pictures of the catalog, and the few signed
// calls of the account and the workshop desk.
#include "lib/controller/app_controller.h"

#include "lib/core/buyer/vin_calls.h"
#include "lib/core/carart/car_profiles.h"
#include "lib/core/carlog/car_history.h"
#include "lib/core/desk/job_calls.h"
#include "lib/core/desk/mail.h"
#include "lib/core/desk/offline/offline.h"
#include "lib/core/desk/office_calls.h"
#include "lib/core/desk/stock_calls.h"
#include "lib/core/diagnosis/job_scans.h"
#include "lib/core/service/calls/market_api.h"
#include "lib/core/storage/blob_store.h"
#include "lib/core/storage/kv_store.h"
#include "lib/core/wiring/car_diagrams.h"
#include "lib/core/wiring/wiring_fix_sync.h"

namespace mer {

// ---- files and pictures ----

rt::Task<QByteArray> AppController::downloadFile(QString url, qint64 maxBytes) {
    // Goes straight to the client and not through authed, with the caller's size limit passed
    // along.
    co_return co_await api_->download(std::move(url), maxBytes);
}

std::optional<SidePicture> AppController::sidePicture(const std::optional<QString>& variantId) {
    // Answers at once, without a task; refreshSidePictures is the call that goes to the service.
    return CarProfiles::of(*d_.kv, *d_.clock).picture(variantId);
}

rt::Task<void> AppController::refreshSidePictures() {
    co_await CarProfiles::of(*d_.kv, *d_.clock).refresh(*api_);
}

rt::Task<std::optional<QByteArray>> AppController::sidePictureBytes(SidePicture picture, bool fetch) {
    // Without fetch only the blob store is asked, under the picture's sha256, so a screen can draw
    // what is kept here without using the network. With fetch the profiles' load gets both the
    // client and the store.
    if (!fetch) {
        auto read = d_.blobs->read(picture.sha256);
        co_return co_await std::move(read);
    }
    auto load = CarProfiles::of(*d_.kv, *d_.clock).load(*api_, *d_.blobs, std::move(picture));
    co_return co_await std::move(load);
}

// ---- the garage's and the log's calls ----

CarHistoryApi AppController::carHistory() { return CarHistoryApi(*api_, authedRun()); }

rt::Task<VinRead> AppController::readVin(QString vin) {
    // The temporary call object lives until the end of the full expression, so it is still there
    // while the awaited task is suspended.
    co_return co_await VinReadCalls(*api_).readVin(std::move(vin));
}

// Gets the client alone, without the sign-in run that carHistory passes on.
MarketApi AppController::market() { return MarketApi(*api_); }

// ---- the wiring book ----

rt::Task<void> AppController::sendWiringFix(wiring::WiringCar car, QString note, QString part,
                                            std::optional<QByteArray> photo, std::optional<qint64> yearFrom,
                                            std::optional<qint64> yearTo, std::optional<QString> zone) {
    // atShop() is read when this coroutine runs, so a later change of mode does not alter a fix
    // already on its way. The years are plain optionals and are copied, the rest is moved.
    auto s = wiring::sendWiringFix(*api_, *desk_, authedRun(), atShop(), std::move(car), std::move(note), std::move(part),
                                   std::move(photo), yearFrom, yearTo, std::move(zone));
    co_await std::move(s);
}

rt::Task<wiring::CarDiagrams> AppController::carDiagrams(std::optional<QString> modelId, std::optional<QString> variantId,
                                                         std::optional<int> year) {
    co_return co_await wiring::fetchCarDiagrams(*api_, std::move(modelId), std::move(variantId), year);
}

// ---- the account ----

rt::Task<void> AppController::sendReport(rt::Json body) {
    // The lambda captures the client pointer and a copy of the body instead of the controller, so
    // it holds all it needs for the request.
    ApiClient* api = api_.get();
    auto call = authed<rt::Json>([api, body]() { return api->call("POST", QStringLiteral("/me/reports"), body); });
    co_await std::move(call);
}

rt::Task<rt::Json> AppController::serverNotices() {
    ApiClient* api = api_.get();
    // The answer is returned as raw JSON, so reading its fields is left to the caller.
    auto call = authed<rt::Json>([api]() { return api->call("GET", QStringLiteral("/me/notifications")); });
    co_return co_await std::move(call);
}

rt::Task<rt::Json> AppController::repairsAnswer() {
    ApiClient* api = api_.get();
    auto call = authed<rt::Json>([api]() { return api->call("GET", QStringLiteral("/me/repairs")); });
    co_return co_await std::move(call);
}

// ---- the workshop desk ----

Office AppController::office() { return Office(*api_, *desk_, authedRun()); }

// Like its neighbours, this makes a new call object each time over the one client, desk and
// sign-in, so screens share those and not the object.
Stock AppController::stock() { return Stock(*api_, *desk_, authedRun()); }

DeskJobsCalls AppController::deskJobs() { return DeskJobsCalls(*api_, *desk_, authedRun()); }

ScanMail AppController::scanMail() { return ScanMail(*api_, *desk_, authedRun()); }

JobScansApi AppController::jobScans() { return JobScansApi(*api_, *desk_, authedRun()); }

std::optional<rt::Json> AppController::deskIndex(const QString& name) {
    // The desk turns the short name into the storage key. A name without a key and a key with
    // nothing stored both end as none.
    const std::optional<QString> key = desk_->keyOf(name);
    return key ? d_.kv->getJson(*key) : std::nullopt;
}

std::shared_ptr<LiveRecording> AppController::liveRecording(qint64 job, rt::Clock& clock, LiveRecording::StartFn start,
                                                           LiveRecording::SendFn send) {
    // The hooks below keep this raw pointer and the recording keeps the clock's address. The
    // recording is shared with the caller, so desk and clock must both outlive its last use.
    DeskSync* desk = desk_.get();
    // Designated initialisers must follow the order in which the fields are declared. The job
    // number is bound into the key hook, so the recording supplies only its session; the hold hook
    // turns true into holdLive and false into releaseLive for the same key.
    return LiveRecording::make({
        .clock = &clock,
        .kv = d_.kv,
        .start = std::move(start),
        .send = std::move(send),
        .key = [desk, job](qint64 session) { return desk->liveKey(job, session); },
        .hold = [desk](QString key, bool held) { held ? desk->holdLive(key) : desk->releaseLive(key); },
        .flushLive = [desk] { return desk->flushLive(); },
    });
}

}  // namespace mer
