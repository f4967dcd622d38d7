// Diagnosis actions: the scan history and its outbox, repair marks and their
// outcomes, battery tests, insights, warranty claims, the fault outlook and
// shared figures, and code explanations online and from the catalog.
#include "lib/controller/app_controller.h"
#include "lib/core/base/uuid.h"
#include "lib/core/carlog/owner/owner_features.h"

#include "lib/core/carlog/car_book.h"
#include "lib/core/carlog/warranty.h"
#include "lib/core/carlog/shared_figures.h"
#include "lib/core/catalog/catalog.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/diagnosis/car_scans.h"
#include "lib/core/diagnosis/code_lookup.h"
#include "lib/core/diagnosis/outlook_repo.h"
#include "lib/core/diagnosis/scan_history.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/time.h"

#include <chrono>
#include <exception>
#include <utility>

namespace mer {

namespace {

// Keeps the key in the request with an explicit null instead of leaving it out.
rt::Json textOrNullJson(const std::optional<QString>& text) {
    return text ? rt::fromQString(*text) : rt::Json(nullptr);
}

// The code's base: upper case, only A-Z and 0-9, at most five characters.
QString baseCodeOf(const QString& code) {
    // Other characters are skipped before they count, so "p-0420-00" gives "P0420": the first dash
    // is passed over and the loop stops once five characters are kept. Text without a letter or
    // digit gives an empty code.
    QString out;
    for (const QChar c : code.toUpper()) {
        if (out.size() == 5) break;
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) out += c;
    }
    return out;
}

// A repair is judged by a real scan made at least this long after it.
constexpr rt::Micros kOutcomeAfter = std::chrono::hours(12);
// The wait allowed for the note request in codeNote, 45 seconds.
constexpr std::chrono::milliseconds kNoteTimeout{45000};

}  // namespace

// ---- scans ----

rt::Task<void> AppController::keepScan(obd::ObdScan scan, QString vehicleId) {
    // Not a coroutine itself: it hands back recordScan's task. As it passes an id, the scan can
    // never fall to the current vehicle.
    return recordScan(std::move(scan), std::move(vehicleId));
}

// With an id, only that vehicle will do: if it is gone, the scan is dropped and not filed under
// the current car. Only a call without an id takes the current vehicle.
rt::Task<void> AppController::recordScan(obd::ObdScan scan, std::optional<QString> vehicleId) {
    std::optional<Vehicle> v;
    if (vehicleId) {
        const int i = indexOf(*vehicleId);
        if (i >= 0) v = vehicles_[std::size_t(i)];
    } else {
        v = currentVehicle();
    }
    if (!v) co_return;
    co_await rt::ownedBy(live_.token());
    // One instant serves both the kept scan and the body sent, so the two copies agree on their
    // time.
    const rt::Instant t = d_.clock->now();
    {
        // The history is written and awaited before the sending starts, so the scan is kept here
        // whatever the network does.
        auto add = scans().add(v->id, SavedScan::of(scan, t));
        co_await std::move(add);
    }
    // A vehicle with unsent changes keeps its scan in the history only, unless it is shared. The
    // new id is made once and travels inside the queued body, so trying again sends the same id.
    // The send is spawned, so the caller does not wait for the network.
    if (!v->dirty || v->shared) rt::spawn(sendScan(v->id, scanBody(scan, t, newUuid())));
    // Runs after the scan was added, so the plan can take it into account.
    rt::spawn(planner_->replanNotices());
    notifyAreas({AppArea::diagnosis});
}

rt::Task<void> AppController::sendScan(QString vehicleId, rt::Json body) {
    co_await rt::ownedBy(live_.token());
    {
        // The body enters the outbox before the network is tried; flush then works from the outbox
        // and not from this one scan.
        co_await carScans().queue(vehicleId, std::move(body));
    }
    try {
        const bool sent = co_await carScans().flush(authedRun());
        // Events are pulled only when flush reports that something went out.
        if (sent) {
            co_await pullEvents(vehicleId);
        }
    } catch (const NetworkException&) {
    } catch (const ApiException&) {
    }
    // Reached after a network or service error too, as both are swallowed above. An exception of
    // another type leaves the method before this line.
    notifyAreas({AppArea::diagnosis, AppArea::home});
}

// ---- repairs and battery tests ----

rt::Task<void> AppController::markRepaired(QString code, qint64 causeIndex, std::optional<qint64> workshopId,
                                           QString definitionId, qint64 definitionVersion, QString note) {
    // Copied before the first suspension, so mark and request both go to the car that was current
    // at the call.
    const auto v = currentVehicle();
    if (!v) co_return;
    co_await rt::ownedBy(live_.token());
    // Mark and request carry the same base code, and reportOutcomes later looks for exactly this
    // text in a scan.
    const QString base = baseCodeOf(code);
    {
        auto m = scans().markRepaired(v->id, RepairMark{base, d_.clock->now(), causeIndex});
        co_await std::move(m);
    }
    rt::spawn(planner_->replanNotices());
    notifyAreas({AppArea::diagnosis});
    // The mark above is already kept, so a vehicle with unsent changes loses only the report to
    // the service.
    if (v->dirty) co_return;
    rt::Json body = rt::Json::object();
    body["code"] = rt::fromQString(base);
    body["definitionId"] = rt::fromQString(definitionId);
    body["definitionVersion"] = definitionVersion;
    body["causeIndex"] = causeIndex;
    // A note of spaces only is treated as no note, and the key is left out.
    if (const QString trimmed = note.trimmed(); !trimmed.isEmpty()) body["note"] = rt::fromQString(trimmed);
    if (workshopId) body["centerId"] = *workshopId;
    try {
        // The report is best effort: after a network or service error the local mark stands and
        // the caller sees success.
        co_await signedCall("POST", QStringLiteral("/vehicles/") + pathSegment(v->id) + QStringLiteral("/fixes"), std::move(body));
    } catch (const NetworkException&) {
    } catch (const ApiException&) {
    }
}

// False means only that no vehicle is selected. The lowest voltage may be absent and is kept that
// way; a failure while storing comes out as an exception, not as false.
rt::Task<bool> AppController::keepBatteryTest(std::optional<double> lowest, double charging, double resting) {
    const auto v = currentVehicle();
    if (!v) co_return false;
    co_await rt::ownedBy(live_.token());
    BatteryReading reading;
    reading.resting = resting;
    reading.lowest = lowest;
    reading.charging = charging;
    reading.at = d_.clock->now();
    co_await scans().keepBattery(v->id, reading);
    notifyAreas({AppArea::diagnosis});
    co_return true;
}

// ---- insights and claims ----

std::optional<QString> AppController::powertrainOf(const QString& vehicleId) const {
    // indexOf gives a negative number for an unknown id, which must be caught before it is cast to
    // an unsigned index.
    const int i = indexOf(vehicleId);
    if (i < 0) return std::nullopt;
    const Vehicle& v = vehicles_[std::size_t(i)];
    // The catalog's entry wins. The snapshot kept with the vehicle is used when there is no
    // variant id or the catalog does not hold that variant, and even then only if it names a
    // powertrain.
    if (v.variantId)
        if (const Variant* variant = catalog_->bundle().variant(*v.variantId)) return variant->powertrain;
    if (v.variantSnapshot && v.variantSnapshot->powertrain) return v.variantSnapshot->powertrain;
    return std::nullopt;
}

std::vector<ScanInsight> AppController::insightsOver(const QString& vehicleId, bool realOnly) {
    ScanHistory& history = scans();
    // Both public variants below pass through here, so they draw on the same scans, repairs, fuel
    // fills, battery readings and drives and differ only in realOnly.
    return carInsights(history.scans(vehicleId), history.repairs(vehicleId), fuelFillsOf(ports().expenses(vehicleId)),
                       history.battery(vehicleId), d_.clock->now(), powertrainOf(vehicleId),
                       ports().drives(vehicleId), realOnly);
}

std::vector<ScanInsight> AppController::insightsFor(const QString& vehicleId) { return insightsOver(vehicleId, false); }

// The variant assistantPayload builds its insights from.
std::vector<ScanInsight> AppController::realInsightsFor(const QString& vehicleId) {
    return insightsOver(vehicleId, true);
}

std::vector<WarrantyClaimOf<SavedScan>> AppController::claimsFor(const QString& vehicleId) {
    const int i = indexOf(vehicleId);
    // An unknown vehicle leaves the odometer empty, but the claims are still worked out from
    // whatever parts and scans are stored under the id.
    const std::optional<qint64> km = i >= 0 ? vehicles_[std::size_t(i)].odometerKm : std::nullopt;
    return warrantyClaims(book().parts(vehicleId), scans().scans(vehicleId), km);
}

// ---- repair outcomes ----

rt::Task<void> AppController::reportOutcomes(QString vehicleId) {
    co_await rt::ownedBy(live_.token());
    // Every mark is judged against this one scan; without it there is nothing to report.
    const std::optional<SavedScan> last = lastRealScan(scans().scans(vehicleId));
    if (!last) co_return;
    const QStringList codes = last->all();
    // A copy of the marks, since the loop suspends while sending and storing and the history may
    // change meanwhile.
    const std::vector<RepairMark> marks = scans().repairs(vehicleId);
    for (const RepairMark& mark : marks) {
        // The scan must be later than the mark by more than twelve hours. For a repair marked at
        // 08:00, a scan at exactly 20:00 does not count yet, and one a minute later does.
        if (!(mark.at + kOutcomeAfter < last->at)) continue;
        const QString outcome = codes.contains(mark.code) ? QStringLiteral("returned") : QStringLiteral("held");
        // The mark's time is part of the value, so repairing the same code again is reported anew,
        // and so is an outcome that turns from held to returned. An unchanged pair is skipped
        // below, which keeps repeated calls from sending it twice.
        const QString value = rt::isoUtcFull(mark.at) + u'|' + outcome;
        const QString key = QString::fromLatin1(kFixOutcomePrefix) + vehicleId + u'.' + mark.code;
        if (d_.kv->getString(key) == value) continue;
        {
            rt::Json body = {{"code", rt::toUtf8(mark.code)}, {"outcome", rt::toUtf8(outcome)}};
            // An error here leaves the method before the value is stored, so this mark and those
            // after it are taken up again by the next call.
            co_await signedCall("POST", QStringLiteral("/vehicles/") + pathSegment(vehicleId) + QStringLiteral("/fixes/outcome"), std::move(body));
        }
        // Stored only after the service took the outcome; writing it earlier would mark a failed
        // report as done.
        co_await d_.kv->setString(key, value);
    }
}

// ---- outlook and figures ----

rt::Task<void> AppController::refreshOutlook(bool force) {
    const auto v = currentVehicle();
    // A vehicle with unsent changes is skipped quietly, with no error for the caller.
    if (!v || v->dirty) co_return;
    co_await rt::ownedBy(live_.token());
    FaultOutlookRepo* repo = &outlook();
    // The values are copied out and captured, so the request describes one state of the vehicle
    // even if it is edited or switched while the run waits.
    const QString id = v->id;
    const QString lang = localeCode();
    const std::optional<qint64> km = v->odometerKm;
    const std::optional<QString> variant = v->variantId;
    auto run = runAuthed(authedRun(), [repo, id, force, lang, km, variant] {
        return repo->refresh(id, force, lang, km, variant);
    });
    co_await std::move(run);
    notifyAreas({AppArea::diagnosis});
}

rt::Task<std::optional<FaultOutlook>> AppController::variantOutlook(QString variantId) {
    // Goes to the repo without the signed-in run, as this asks about a variant and not about the
    // owner's vehicle. modelOutlook does the same.
    return outlook().forVariant(std::move(variantId));
}

rt::Task<std::optional<FaultOutlook>> AppController::modelOutlook(QString modelId, std::optional<qint64> km,
                                                                  std::optional<qint64> year) {
    return outlook().forModel(std::move(modelId), km, year);
}

// ---- scan visits ----

rt::Task<ScanVisit> AppController::openScanVisit(QString vehicleId) {
    // The visit methods return the run's task directly and are no coroutines. Each lambda
    // therefore copies the ids it needs, because the method's own parameters are gone once it
    // returns.
    CarScansRepo* repo = &carScans();
    return runAuthedFor<ScanVisit>(authedRun(), [repo, vehicleId] { return repo->openVisit(vehicleId); });
}

rt::Task<ScanVisit> AppController::scanVisit(QString visitId) {
    CarScansRepo* repo = &carScans();
    return runAuthedFor<ScanVisit>(authedRun(), [repo, visitId] { return repo->visit(visitId); });
}

rt::Task<void> AppController::closeScanVisit(QString visitId) {
    CarScansRepo* repo = &carScans();
    return runAuthed(authedRun(), [repo, visitId] { return repo->closeVisit(visitId); });
}

rt::Task<ScanVisit> AppController::claimScanVisit(QString code) {
    CarScansRepo* repo = &carScans();
    return runAuthedFor<ScanVisit>(authedRun(), [repo, code] { return repo->claim(code); });
}

rt::Task<ScanVisit> AppController::sendVisitScan(QString visitId, rt::Json body) {
    CarScansRepo* repo = &carScans();
    // The body is copied into the lambda along with the visit id, for the same reason.
    return runAuthedFor<ScanVisit>(authedRun(), [repo, visitId, body] { return repo->visitScan(visitId, body); });
}

rt::Task<void> AppController::refreshFigures() {
    const auto v = currentVehicle();
    if (!v || v->dirty) co_return;
    co_await rt::ownedBy(live_.token());
    SharedFiguresRepo* repo = &figures();
    const QString id = v->id;
    auto run = runAuthed(authedRun(), [repo, id] { return repo->refresh(id, true); });
    co_await std::move(run);
    // Only the log area is told, and only when the refresh did not throw.
    notifyAreas({AppArea::log});
}

// ---- code explanations ----

rt::Task<ExplainResult> AppController::explain(QString code, std::optional<QString> ecu, std::optional<QString> kind,
                                               bool simulated) {
    const auto v = currentVehicle();
    // The id is withheld while the vehicle has unsent changes, but its variant is still sent, so
    // the explanation can fit the model.
    const std::optional<QString> vehicleId = v && !v->dirty ? std::optional<QString>(v->id) : std::nullopt;
    const std::optional<QString> variantId = v ? v->variantId : std::nullopt;
    co_return co_await explainVia(std::move(code), std::move(ecu), std::move(kind), vehicleContext(), variantId, vehicleId, simulated);
}

rt::Task<ExplainResult> AppController::explainFor(std::optional<QString> variantId, QString code,
                                                  std::optional<QString> ecu, std::optional<QString> kind) {
    // Explains a code for a variant and not for an owned car: no vehicle id is sent, and without a
    // variant the context stays empty.
    const VehicleContext context =
        variantId ? VehicleContext::fromVariant(catalog_->bundle(), *variantId) : VehicleContext{};
    co_return co_await explainVia(std::move(code), std::move(ecu), std::move(kind), context, variantId, std::nullopt, false);
}

rt::Task<ExplainResult> AppController::explainVia(QString code, std::optional<QString> ecu,
                                                  std::optional<QString> kind, VehicleContext context,
                                                  std::optional<QString> variantId,
                                                  std::optional<QString> vehicleId, bool simulated) {
    co_await rt::ownedBy(live_.token());
    rt::Json body = rt::Json::object();
    body["code"] = rt::fromQString(code);
    body["kind"] = textOrNullJson(kind);
    body["vehicleId"] = textOrNullJson(vehicleId);
    body["variantId"] = textOrNullJson(variantId);
    body["ecu"] = textOrNullJson(ecu);
    // Sent only when true, so an ordinary request has no such key.
    if (simulated) body["simulated"] = true;
    body["aiNotes"] = true;
    std::optional<ExplainResult> result;
    try {
        // Only a network failure is caught and leads to the catalog. An error answer from the
        // service passes through to the caller.
        result = ExplainResult::fromJson(co_await signedCall("POST", QStringLiteral("/codes/explain"), std::move(body)));
    } catch (const NetworkException&) {
    }
    if (!result) {
        // The state is set before the listeners are called, so they read the new one. The same
        // order holds on the success path below.
        sawService(false);
        notifyListeners();
        // The offline answer is looked up in the bundled catalog, in the app's language. This is
        // the only use of context; the request itself does not carry it.
        co_return lookupCode(catalog_->bundle(), code, localeCode(), ecu, kind, context);
    }
    sawService(true);
    notifyListeners();
    // In this state a second, slower request for the note follows, and the caller gets its result
    // in place of the first answer.
    if (result->ai && result->ai->state == u"can_ask") {
        co_return co_await codeNote(*result, variantId, vehicleId);
    }
    co_return *result;
}

rt::Task<ExplainResult> AppController::codeNote(ExplainResult first, std::optional<QString> variantId,
                                                std::optional<QString> vehicleId) {
    co_await rt::ownedBy(live_.token());
    // The base code is preferred, with the normalised one as fallback. The same key marks the
    // running lookup, goes into the request and clears the mark at the end.
    const QString key = first.baseCode ? *first.baseCode : first.normalizedCode;
    {
        // A copy of the set is changed and put back whole, which marks this code as being looked
        // up while the request runs.
        QSet<QString> codes = codesLookingUp_.value();
        codes.insert(key);
        codesLookingUp_.set(std::move(codes));
    }
    rt::Json body = rt::Json::object();
    body["code"] = rt::fromQString(key);
    body["vehicleId"] = textOrNullJson(vehicleId);
    body["variantId"] = textOrNullJson(variantId);
    ApiClient* api = api_.get();
    std::optional<ExplainResult> result;
    try {
        auto send = authed<rt::Json>([api, body] {
            // Uses direct and not call, because this request brings its own timeout.
            return api->direct("POST", QStringLiteral("/codes/note"), body, std::nullopt, {}, kNoteTimeout);
        });
        // Any standard exception, from the network, the service or the parsing, is swallowed
        // below. The clean-up at the end is then still reached and the code does not stay marked.
        result = ExplainResult::fromJson(co_await std::move(send));
    } catch (const std::exception&) {
    }
    // Without a note the first explanation is still good and is returned by way of withAi().
    if (!result) result = first.withAi();
    // Read afresh, since other lookups may have added or removed codes during the wait. Putting
    // back the set as it was before the request would undo their changes.
    QSet<QString> codes = codesLookingUp_.value();
    codes.remove(key);
    codesLookingUp_.set(std::move(codes));
    co_return *result;
}

}  // namespace mer
