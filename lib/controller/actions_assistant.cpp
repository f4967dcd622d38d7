// The car assistant around its data layer: which vehicle, the owner's
// consent, uploading a vehicle that exists only here before the service is
// asked about it, the car summary sent with reviews and the review stamp.
#include "lib/controller/app_controller.h"
#include "lib/controller/feature_wiring.h"

#include "lib/core/base/json_read.h"
#include "lib/core/diagnosis/outlook_repo.h"
#include "lib/core/diagnosis/scan_history.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/time.h"

#include <QCryptographicHash>
#include <cmath>
#include <utility>

namespace mer {

namespace {

// The car summary holds at most this many codes and insights.
constexpr std::size_t kSummaryCap = 12;
// With five numbers in an insight only the first three are sent; one with fewer sends all it has.
constexpr std::size_t kInsightValues = 3;

// Absent text becomes an explicit null. In the review stamp's list this keeps every later entry in
// its place, and keeps an absent text distinct from an empty one.
rt::Json aiTextOrNull(const std::optional<QString>& text) {
    return text ? rt::fromQString(*text) : rt::Json(nullptr);
}

// Sends a photo of the vehicle to the assistant's reader `kind` ("meter",
// "tyre") as "<kind>.jpg", signed; the reader's answer.
rt::Task<rt::Json> aiPhotoRead(AppController& app, QString vehicleId, QString kind, QByteArray photo) {
    // The lambda below copies the client pointer, path, file name and photo, so it needs nothing
    // from this call's parameters when it runs. For the kind "meter" the path ends in /ai/meter
    // and the file is meter.jpg.
    ApiClient* api = &app.api();
    const QString path = QStringLiteral("/vehicles/") + pathSegment(vehicleId) + QStringLiteral("/ai/") + kind;
    const QString file = kind + QStringLiteral(".jpg");
    auto up = app.authed<rt::Json>([api, path, file, photo] { return api->upload(path, photo, file, QStringLiteral("photo")); });
    co_return co_await std::move(up);
}

}  // namespace

// Gives a copy, so a caller can suspend and still hold the vehicle it began with, even if the
// current one changes meanwhile. Without a current vehicle it throws the same kind of exception as
// a service answer of 404, so callers handle both alike.
Vehicle AppController::needVehicle() const {
    const auto v = currentVehicle();
    if (!v) throw ApiException(404, QStringLiteral("not_found"), QStringLiteral("no vehicle"));
    return *v;
}

// ---- the car summary and the review stamp ----

rt::Json AppController::assistantPayload(const QString& vehicleId) {
    // Without such a scan the keys "scan" and "lastScanAt" are left out, while "insights" is
    // present in either case, if need be as an empty array.
    const std::optional<SavedScan> last = lastRealScan(scans().scans(vehicleId));
    rt::Json out = rt::Json::object();
    if (last) {
        rt::Json codes = rt::Json::array();
        // The cap is shared, because the three calls below fill one array. With 8 stored, 3
        // permanent and 5 pending codes, the array takes 8, then 3, then a single pending one to
        // reach 12. The order of the calls therefore decides which codes are dropped.
        const auto add = [&codes](const QStringList& list, const char* status) {
            for (const QString& code : list) {
                if (codes.size() >= kSummaryCap) return;
                // A code found in two lists takes two places, once with each status.
                codes.push_back({{"code", rt::toUtf8(code)}, {"status", status}});
            }
        };
        add(last->stored, "stored");
        add(last->permanent, "permanent");
        add(last->pending, "pending");
        rt::Json scan = {{"codes", codes}};
        // An unknown voltage is left out, not sent as zero.
        if (last->voltage) scan["voltage"] = *last->voltage;
        out["scan"] = scan;
    }
    rt::Json insights = rt::Json::array();
    // Only the insights over real scans are taken, to match the scan chosen above. The list's own
    // order decides which twelve remain.
    for (const ScanInsight& insight : realInsightsFor(vehicleId)) {
        if (insights.size() >= kSummaryCap) break;
        rt::Json item = {{"kind", rt::toUtf8(insight.kind)}};
        if (insight.code) item["code"] = rt::fromQString(*insight.code);
        // An insight without numbers gets no "values" key at all.
        if (!insight.numbers.empty()) {
            rt::Json values = rt::Json::array();
            for (std::size_t i = 0; i < insight.numbers.size() && i < kInsightValues; ++i)
                values.push_back(insight.numbers[i]);
            item["values"] = values;
        }
        insights.push_back(item);
    }
    out["insights"] = insights;
    if (last) out["lastScanAt"] = rt::toUtf8(rt::isoUtcFull(last->at));
    return out;
}

std::optional<CarSummary> AppController::carSummary(const QString& vehicleId) {
    // Summary and stamp are made in one go with no suspension between them, so both describe the
    // same state of the car. An id that is not among the vehicles gives none.
    for (const Vehicle& v : vehicles())
        if (v.id == vehicleId) return CarSummary{assistantPayload(vehicleId), reviewStamp(v)};
    return std::nullopt;
}

// Joins what a review depends on into one JSON list and returns its SHA-256 as hex. Equal inputs
// give an equal stamp, and a change in a listed input gives another one. Entries are told apart by
// position only, so adding, removing or reordering one changes the stamp of every car.
QString AppController::reviewStamp(const Vehicle& vehicle) {
    const QString id = vehicle.id;
    // The stored text goes in unparsed, so the stamp follows it character by character.
    const auto stored = [this](const QString& key) { return aiTextOrNull(d_.kv->getString(key)); };
    rt::Json reminders = nullptr;
    if (auto view = d_.kv->getJson(QStringLiteral("view.reminders.") + id); view && view->is_object()) {
        // The fetch time is dropped, otherwise fetching the same reminders again would change the
        // stamp.
        view->erase("_fetchedAt");
        reminders = *view;
    }
    rt::Json outlookPart = nullptr;
    if (auto cached = d_.kv->getJson(FaultOutlookRepo::key(id)); cached && cached->is_object()) {
        // Only the outlook itself counts; the other fields of the cached entry do not touch the
        // stamp.
        if (const auto it = cached->find("outlook"); it != cached->end()) outlookPart = *it;
    }
    rt::Json list = rt::Json::array();
    list.push_back(rt::toUtf8(localeCode()));
    // The first ten characters of the ISO time are year, month and day, so the stamp changes once
    // per UTC day and not with every call.
    list.push_back(rt::toUtf8(rt::isoUtcFull(d_.clock->now()).left(10)));
    list.push_back(aiAccess().available);
    list.push_back(assistant().access().granted);
    list.push_back(aiConsented());
    // Whether phone notices are written counts: the features' notice words.
    list.push_back(phoneReminders_ && features_ && features_->noticeWording().offered());
    list.push_back(aiTextOrNull(vehicle.variantId));
    // Null stands for an unknown odometer, which must differ from a reading of 0.
    list.push_back(vehicle.odometerKm ? rt::Json(*vehicle.odometerKm) : rt::Json(nullptr));
    list.push_back(vehicle.odometerUpdatedAt ? rt::Json(rt::toUtf8(rt::isoUtcFull(*vehicle.odometerUpdatedAt)))
                                             : rt::Json(nullptr));
    // The whole summary is part of the stamp, so a new real scan or a changed insight shows in it
    // as far as the summary's caps let it through.
    list.push_back(assistantPayload(id));
    list.push_back(stored(QStringLiteral("log.") + id));
    list.push_back(stored(QStringLiteral("records.") + id));
    list.push_back(stored(QStringLiteral("expenses.") + id));
    list.push_back(stored(QStringLiteral("documents.") + id));
    list.push_back(reminders);
    list.push_back(outlookPart);
    list.push_back(feed(id).cursor);
    const std::string text = rt::dumpJson(list);
    // The hex form is 64 plain ASCII characters, so the Latin-1 conversion loses nothing.
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256).toHex());
}

// ---- questions and reviews ----

rt::Task<AiAnswer> AppController::askAi(QString question, bool exact, std::optional<rt::Json> scan) {
    // Taken before the first suspension: the question stays with this vehicle even if another one
    // is selected while the sync runs.
    const Vehicle v = needVehicle();
    co_await rt::ownedBy(live_.token());
    // The request path names the vehicle by its id, so one with unsent changes is synced before
    // the service is asked about it.
    if (v.dirty) {
        co_await syncAll();
    }
    rt::Json body = {{"question", rt::toUtf8(question)}};
    // "scan" and "exact" are added only when they apply; a plain question sends neither key.
    if (scan) body["scan"] = *scan;
    if (exact) body["exact"] = true;
    auto send = signedCall("POST", QStringLiteral("/vehicles/") + pathSegment(v.id) + QStringLiteral("/ai/ask"),
                           std::move(body));
    const rt::Json answer = co_await std::move(send);
    co_return AiAnswer::fromJson(answer);
}

rt::Task<std::optional<AiReview>> AppController::reviewCar(bool deep, bool force) {
    const auto v = currentVehicle();
    // Unlike askAi, a missing vehicle is no error here and simply gives no review.
    if (!v) co_return std::nullopt;
    co_await rt::ownedBy(live_.token());
    const QString id = v->id;
    if (v->dirty) {
        co_await syncAll();
    }
    AssistantRepo* repo = &assistant();
    if (!aiConsented()) {
        // Nothing of the car goes to the assistant before the owner agreed.
        auto r = runAuthedFor<AiAccess>(authedRun(), [repo] { return repo->refreshAccess(); });
        const AiAccess access = co_await std::move(r);
        // The assistant can be used but the owner has not agreed yet: the call ends without a
        // review, and the notice lets the screens show the refreshed access.
        if (access.available) {
            notifyAreas({AppArea::assistant, AppArea::diagnosis});
            co_return std::nullopt;
        }
    }
    // Built after the sync and the access check, so it holds the car's state at sending and not at
    // the tap.
    const rt::Json summary = assistantPayload(id);
    // A deep review without access is turned into an ordinary one instead of being refused.
    const bool sendDeep = deep && repo->access().available;
    auto r = runAuthedFor<std::optional<AiReview>>(
        authedRun(), [repo, id, summary, force, sendDeep] { return repo->requestReview(id, summary, force, sendDeep); });
    std::optional<AiReview> review = co_await std::move(r);
    notifyAreas({AppArea::assistant, AppArea::diagnosis});
    co_return review;
}

// ---- photos ----

rt::Task<LampReading> AppController::lampPhoto(QByteArray photo) {
    const Vehicle v = needVehicle();
    co_await rt::ownedBy(live_.token());
    AssistantRepo* repo = &assistant();
    const QString id = v.id;
    // The lambda copies id and photo and uses the repo pointer, so it does not rely on this
    // coroutine's locals.
    auto r = runAuthedFor<LampReading>(authedRun(), [repo, id, photo] { return repo->lamps(id, photo); });
    LampReading reading = co_await std::move(r);
    notifyAreas({AppArea::assistant, AppArea::diagnosis});
    co_return reading;
}

rt::Task<AppController::MeterReading> AppController::readMeter(QByteArray photo) {
    const Vehicle v = needVehicle();
    co_await rt::ownedBy(live_.token());
    const rt::Json answer = co_await aiPhotoRead(*this, v.id, QStringLiteral("meter"), std::move(photo));
    MeterReading out;
    out.amount = jReal(jField(answer, "amount"));
    out.liters = jReal(jField(answer, "liters"));
    out.odometerKm = jTruncated(jField(answer, "odometerKm"));
    // The photo call goes straight to the client and bypasses AssistantRepo, so the raw answer is
    // handed to it here. This comes before the notice, so screens that read the repo again find it
    // up to date.
    assistant().took(answer);
    notifyAreas({AppArea::assistant, AppArea::diagnosis});
    co_return out;
}

rt::Task<AppController::TyreReading> AppController::readTyre(QByteArray photo) {
    const Vehicle v = needVehicle();
    co_await rt::ownedBy(live_.token());
    const rt::Json answer = co_await aiPhotoRead(*this, v.id, QStringLiteral("tyre"), std::move(photo));
    TyreReading out{jText(answer, "brand"), jText(answer, "dot")};
    // As in readMeter, the repo gets the raw answer before the screens are told.
    assistant().took(answer);
    notifyAreas({AppArea::assistant, AppArea::diagnosis});
    co_return out;
}

// ---- access, consent, votes, kept answers, guided walks ----

rt::Task<AppController::AiQuota> AppController::aiQuota() {
    co_await rt::ownedBy(live_.token());
    AssistantRepo* repo = &assistant();
    // Asks through refreshAccess and not the remembered access(), so the figures come from this
    // call's result.
    auto r = runAuthedFor<AiAccess>(authedRun(), [repo] { return repo->refreshAccess(); });
    const AiAccess access = co_await std::move(r);
    notifyAreas({AppArea::assistant, AppArea::diagnosis});
    co_return AiQuota{access.available, access.limit, access.used};
}

rt::Task<void> AppController::agreeToAi() {
    co_await rt::ownedBy(live_.token());
    // The consent is written before the notice goes out, so a screen that reads it on being
    // notified finds it stored.
    co_await d_.kv->setString(QString::fromLatin1(kAiConsentKey), QStringLiteral("1"));
    notifyAreas({AppArea::assistant, AppArea::diagnosis});
}

rt::Task<void> AppController::voteAi(qint64 caseId, bool helpful) {
    co_await rt::ownedBy(live_.token());
    AssistantRepo* repo = &assistant();
    auto r = runAuthed(authedRun(), [repo, caseId, helpful] { return repo->vote(caseId, helpful); });
    // A failed vote throws out of this line, so the areas are notified only after a vote that went
    // through.
    co_await std::move(r);
    notifyAreas({AppArea::assistant, AppArea::diagnosis});
}

std::optional<KeptAnswer> AppController::keptAnswer(std::optional<QString> code, std::optional<QString> light,
                                                    std::optional<QString> symptom) {
    AssistantRepo& repo = assistant();
    // The pack is used only with granted access and in the app's present language. After a
    // language switch a pack in the old language gives no answers, even if it knows the code.
    if (!repo.access().granted || repo.pack().locale != localeCode()) return std::nullopt;
    const KeptAnswer* kept = repo.pack().about(code, light, symptom, engine());
    // The answer is copied, so the caller's result does not depend on the pack staying as it is
    // now.
    return kept ? std::optional<KeptAnswer>(*kept) : std::nullopt;
}

rt::Task<GuideAnswer> AppController::guideWalk(QString symptom) {
    const Vehicle v = needVehicle();
    co_await rt::ownedBy(live_.token());
    AssistantRepo* repo = &assistant();
    const QString id = v.id;
    // Read once, so the pack check and the guide call below use the same engine kind even if the
    // current vehicle changes.
    const QString kind = engine();
    std::optional<GuideAnswer> answer;
    if (repo->pack().walk(symptom, kind)) {
        // The answer pack serves it: no session needed, works offline.
        auto g = repo->guide(id, symptom, kind);
        answer = co_await std::move(g);
    } else {
        // The same guide call as above, but inside the signed-in run, because the pack has no walk
        // for this symptom.
        auto g = runAuthedFor<GuideAnswer>(authedRun(), [repo, id, symptom, kind] { return repo->guide(id, symptom, kind); });
        answer = co_await std::move(g);
    }
    notifyAreas({AppArea::assistant, AppArea::diagnosis});
    // Each branch either set the answer or threw, so it has a value here.
    co_return *answer;
}

}  // namespace mer
