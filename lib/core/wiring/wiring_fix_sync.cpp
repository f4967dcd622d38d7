/*
 * Puts published fixes in force in WiringBook, from the store or from the service, and builds and
 * sends a user's own report. Stored text and downloaded replies pass through the same decoder, and
 * a reply is stored only after that decoder has accepted it. A refresh applies the stored fixes
 * first, then asks the service with the stored tag, held back by a pause kept in run-wide state.
 * Reporting uses none of that state.
 */
#include "lib/core/wiring/wiring_fix_sync.h"

#include "lib/core/service/api_client.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/clock.h"

#include <vector>

namespace mer::wiring {

namespace wiring_fix_sync_detail {

struct RunState {
    bool applied = false;
    std::optional<rt::Instant> lastAttempt;
};

RunState& runState() {
    static RunState state;
    return state;
}

constexpr rt::Micros kPause = std::chrono::minutes(30);

}  // namespace wiring_fix_sync_detail

using namespace wiring_fix_sync_detail;

const QString WiringFixSync::kBodyKey = QStringLiteral("wiring.fixes");
const QString WiringFixSync::kTagKey = QStringLiteral("wiring.fixes.etag");

bool WiringFixSync::use(const std::optional<QString>& text) {
    if (!text) return false;
    const std::optional<rt::Json> value = rt::tryParseJson(*text);
    if (!value) return false;
    // Stays empty when "fixes" is missing or null, and that empty list is then installed: {}
    // clears the fixes in force, while {"fixes":3} returns false and leaves them.
    rt::Json list = rt::Json::array();
    if (value->is_object()) {
        const auto fixes = value->find("fixes");
        if (fixes != value->end() && !fixes->is_null()) {
            // A "fixes" that is not a list is not a set of fixes: keep what
            // is in force and what is stored.
            if (!fixes->is_array()) return false;
            list = *fixes;
        }
    }
    std::vector<WiringFix> read;
    for (const rt::Json& item : list)
        if (std::optional<WiringFix> fix = WiringFix::of(item)) read.push_back(std::move(*fix));
    // Handed over in one call after the loop, so a partly read list is never in force.
    WiringBook::setFixes(std::move(read));
    return true;
}

void WiringFixSync::fromKv(const KvStore& store) {
    RunState& state = runState();
    if (state.applied) return;
    // Set before the read, so an empty store or an unreadable body is not tried again in this run.
    state.applied = true;
    if (const std::optional<QString> body = store.getString(kBodyKey)) use(body);
}

rt::Task<bool> WiringFixSync::refresh(ApiClient& client, KvStore& store, rt::Clock& clock) {
    // The client and the store are the app's own and outlive this call.
    ApiClient* api = &client;
    KvStore* kv = &store;
    // Comes before the pause check and the request, so the stored fixes apply even when the
    // download is skipped or fails.
    fromKv(*kv);
    RunState& state = runState();
    const rt::Instant now = clock.now();
    // After an attempt at 10:00 a call at 10:29 returns here, and one at 10:30 goes on.
    if (state.lastAttempt && now - *state.lastAttempt < kPause) co_return false;
    // Recorded before the request is awaited, so a failed attempt also starts the pause and a
    // second call made meanwhile turns back.
    state.lastAttempt = now;
    std::optional<QString> tag;
    // The tag goes out only when a body is stored. Without one, a "not modified" answer would
    // leave nothing to apply.
    if (kv->getString(kBodyKey)) tag = kv->getString(kTagKey);
    std::optional<ApiPublicText> reply;
    try {
        reply = co_await api->publicGet(QStringLiteral("/wiring/fixes"), tag);
    } catch (const ApiException&) {
        co_return false;
    } catch (const NetworkException&) {
        co_return false;
    }
    if (!reply) co_return false;  // not modified
    // A refused reply stores neither its body nor its tag, so the next request still carries the
    // tag of the body that is kept.
    if (!use(reply->body)) co_return false;
    KvEntries entries{{kBodyKey, reply->body}};
    if (reply->etag) entries.emplace_back(kTagKey, *reply->etag);
    co_await kv->setAll(std::move(entries));
    co_return true;
}

void WiringFixSync::resetForTests() {
    runState() = RunState{};
    WiringBook::setFixes({});
}

// Make, model and years are written as null when unknown, while zone, note and photo are left out
// altogether. The zone also decides the kind: with one the report says "moved", without one
// "absent". A note of blanks only counts as no note.
rt::Json wiringFixBody(const WiringCar& car, const QString& note, const QString& part,
                       const std::optional<QByteArray>& photo, std::optional<qint64> yearFrom,
                       std::optional<qint64> yearTo, const std::optional<QString>& zone) {
    const auto textOrNull = [](const std::optional<QString>& t) -> rt::Json {
        return t ? rt::Json(t->toStdString()) : rt::Json(nullptr);
    };
    const auto yearOrNull = [](std::optional<qint64> y) -> rt::Json { return y ? rt::Json(*y) : rt::Json(nullptr); };
    rt::Json body = rt::Json::object();
    body["make"] = textOrNull(car.make);
    body["model"] = textOrNull(car.model);
    body["yearFrom"] = yearOrNull(yearFrom);
    body["yearTo"] = yearOrNull(yearTo);
    body["part"] = part.toStdString();
    body["kind"] = zone ? "moved" : "absent";
    if (zone) body["zone"] = zone->toStdString();
    body["rightHand"] = car.rightHand;
    const QString trimmed = note.trimmed();
    if (!trimmed.isEmpty()) body["note"] = trimmed.toStdString();
    if (photo) body["photo"] = photo->toBase64().toStdString();
    return body;
}

rt::Task<void> sendWiringFix(ApiClient& api, DeskEntry& desk, AuthedRun run, bool atShop, WiringCar car, QString note,
                             QString part, std::optional<QByteArray> photo, std::optional<qint64> yearFrom,
                             std::optional<qint64> yearTo, std::optional<QString> zone) {
    const QString path = atShop ? QStringLiteral("/shop/wiring/fixes") : QStringLiteral("/wiring/fixes");
    const rt::Json body = wiringFixBody(car, note, part, photo, yearFrom, yearTo, zone);
    ApiClient* client = &api;
    DeskEntry* shop = atShop ? &desk : &noDesk();
    // The captures live in the lambda object, which must therefore outlive the task it returns.
    // Path and body are captured by value and copied into a new DeskCall on each run, so running
    // the request again sends the same report.
    auto request = [client, shop, path, body]() -> rt::Task<void> {
        DeskCall call{.method = "POST", .path = path, .body = body};
        RunContext context;
        co_await deskSend(*client, *shop, std::move(context), std::move(call));
    };
    co_await runAuthed(std::move(run), std::move(request));
}

bool wiringMayFix(const std::optional<UserInfo>& user, bool atShop, const std::optional<MyPlace>& place) {
    if (!user || user->isGuest) return false;
    // The "work" right is checked only when a place is given; `atShop` without a place does not
    // restrict a signed-in user.
    if (!atShop || !place) return true;
    return place->may.contains(QStringLiteral("work"));
}

}  // namespace mer::wiring
