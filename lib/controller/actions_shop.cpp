// The workshop app's calls: home, jobs, part asks, customers, the history
// search, invitations, the application for a workshop account and the link
// into the web desk. The calls under /shop are handed to the desk's offline
// layer (which sends them on while no workshop is open); /me paths go to the
// service.
#include "lib/controller/app_controller.h"
#include "lib/core/base/json_aside.h"
#include "lib/core/base/json_read.h"
#include "lib/core/desk/offline/desk_kinds.h"

#include "runtime/json.h"

#include <utility>

namespace mer {

namespace {

// Turns the workshop screens' actions into requests and their JSON answers into typed records. The
// /shop methods build a DeskCall and hand it to shopCall, while the two /me methods use signedCall
// directly. A lookup by id or a write on one job or customer is decoded from the answer itself,
// and lists come out of a named array through this helper, "data" unless the caller says
// otherwise. Nothing is kept here between calls, and a failed request leaves as an exception
// through the awaiting task. Applying for a workshop also refreshes the user, since the workshop's
// status is read from there.
template <typename T>
std::vector<T> shopRecordsOf(const rt::Json& answer, const char* key = "data") {
    return jList<T>(jField(answer, key), [](const rt::Json& item) { return T::of(item); });
}

// The text goes in as typed, under q, with no trimming or minimum length here.
ApiQuery shopSearchQuery(const QString& text) { return ApiQuery{{QStringLiteral("q"), text}}; }

}  // namespace

rt::Task<PlaceHome> AppController::placeHome() {
    auto call = shopCall(DeskCall{.method = "GET", .path = QStringLiteral("/shop")});
    const rt::Json answer = co_await std::move(call);
    co_return PlaceHome::of(answer);
}

rt::Task<std::vector<PlaceJob>> AppController::placeJobs(bool all) {
    // Stays unset unless all is true, so the plain list is asked for with no query at all:
    // /shop/jobs against /shop/jobs?show=all.
    std::optional<ApiQuery> query;
    if (all) query = ApiQuery{{QStringLiteral("show"), QStringLiteral("all")}};
    auto call = shopCall(DeskCall{.method = "GET", .path = QStringLiteral("/shop/jobs")}, std::move(query));
    const rt::Json answer = co_await std::move(call);
    co_return shopRecordsOf<PlaceJob>(answer);
}

// Job 12 posts to /shop/jobs/12/status, and the job returned is decoded from the answer, not
// patched from a local copy.
rt::Task<PlaceJob> AppController::moveJob(qint64 jobId, QString to) {
    rt::Json body = {{"to", rt::toUtf8(to)}};
    // This write carries a kind, taken from desk_kind, so the desk layer can tell a status change
    // from other posts without parsing the path.
    DeskCall status{.kind = desk_kind::jobStatus.toString(),
                    .method = "POST",
                    .path = QStringLiteral("/shop/jobs/") + pathSegment(jobId) + QStringLiteral("/status"),
                    .body = std::move(body)};
    auto call = shopCall(std::move(status));
    const rt::Json answer = co_await std::move(call);
    co_return PlaceJob::of(answer);
}

rt::Task<std::vector<PlaceAsk>> AppController::placeAsks() {
    auto call = shopCall(DeskCall{.method = "GET", .path = QStringLiteral("/shop/asks")});
    const rt::Json answer = co_await std::move(call);
    co_return shopRecordsOf<PlaceAsk>(answer);
}

// The answer to this post is read as a list of asks, so a caller can replace its list with the
// result instead of removing the answered one itself.
rt::Task<std::vector<PlaceAsk>> AppController::answerAsk(qint64 askId, bool yes) {
    rt::Json body = {{"yes", yes}};
    auto call = shopCall(DeskCall{.method = "POST", .path = QStringLiteral("/shop/asks/") + pathSegment(askId), .body = std::move(body)});
    const rt::Json answer = co_await std::move(call);
    co_return shopRecordsOf<PlaceAsk>(answer);
}

rt::Task<std::vector<PlacePerson>> AppController::placePeople(QString search) {
    auto call = shopCall(DeskCall{.method = "GET", .path = QStringLiteral("/shop/people")}, shopSearchQuery(search));
    // The conversion is passed to readAside and gives a second task, so this method waits twice:
    // for the answer, then for the records. The lambda captures nothing and depends on no
    // controller state.
    auto read = readAside<std::vector<PlacePerson>>(co_await std::move(call),
                                                    [](const rt::Json& answer) { return shopRecordsOf<PlacePerson>(answer); });
    co_return co_await std::move(read);
}

rt::Task<PlacePerson> AppController::placePerson(qint64 personId) {
    auto call = shopCall(DeskCall{.method = "GET", .path = QStringLiteral("/shop/people/") + pathSegment(personId)});
    const rt::Json answer = co_await std::move(call);
    co_return PlacePerson::of(answer);
}

rt::Task<PlacePerson> AppController::addPlacePerson(rt::Json person) {
    auto call = shopCall(DeskCall{.method = "POST", .path = QStringLiteral("/shop/people"), .body = std::move(person)});
    const rt::Json answer = co_await std::move(call);
    co_return PlacePerson::of(answer);
}

rt::Task<AppController::PersonInvite> AppController::invitePerson(qint64 personId) {
    auto call =
        shopCall(DeskCall{.method = "POST", .path = QStringLiteral("/shop/people/") + pathSegment(personId) + QStringLiteral("/invite")});
    const rt::Json answer = co_await std::move(call);
    // A missing text or url becomes an empty string, while a missing whatsapp stays unset, so
    // callers can tell that it was not offered.
    co_return PersonInvite{jText(answer, "text").value_or(QString()), jText(answer, "url").value_or(QString()),
                           jText(answer, "whatsapp")};
}

rt::Task<std::optional<std::vector<PastRepair>>> AppController::pastRepairs(QString search) {
    auto call = shopCall(DeskCall{.method = "GET", .path = QStringLiteral("/shop/history")}, shopSearchQuery(search));
    const rt::Json answer = co_await std::move(call);
    // A missing or null "what" gives nullopt, which is different from an empty list: with "what"
    // present and no rows, the caller gets a vector of size zero. Keep the two apart when changing
    // this.
    const auto what = answer.find("what");
    if (what == answer.end() || what->is_null()) co_return std::nullopt;
    co_return shopRecordsOf<PastRepair>(answer, "rows");
}

rt::Task<void> AppController::askForPlace(std::optional<QString> city, QString name, std::optional<QString> phone,
                                          QString type) {
    co_await rt::ownedBy(live_.token());
    {
        rt::Json body = {{"name", rt::toUtf8(name)}, {"type", rt::toUtf8(type)}};
        // An absent city or phone is left out of the body, not sent as null.
        if (city) body["city"] = rt::fromQString(*city);
        if (phone) body["phone"] = rt::fromQString(*phone);
        co_await signedCall("POST", QStringLiteral("/me/place"), std::move(body));
    }
    // Reached only when the post succeeded. The user is fetched again because place() judges the
    // workshop by the status held in the user.
    co_await refreshUser();
}

rt::Task<QString> AppController::deskUrl(QString to) {
    rt::Json body = {{"to", rt::toUtf8(to)}};
    const rt::Json answer = co_await signedCall("POST", QStringLiteral("/me/web-handoff"), std::move(body));
    // An answer without a url gives an empty string and no exception, so the caller has to check
    // before opening it.
    co_return jText(answer, "url").value_or(QString());
}

}  // namespace mer
