/*
 * Carries the garage, event feed, log, code explanation, sharing and rating calls over
 * ApiClient::send. Each method builds a full URL with apiUrl, awaits the raw response and then
 * handles its status or body itself: replies go through readJson into record types, while
 * deletions are judged by status alone. The object holds only the client pointer, so paging
 * depends on the caller handing back the cursor of the previous page.
 */
#include "lib/core/service/calls/vehicle_api.h"

#include "lib/core/base/json_read.h"

#include <algorithm>

// Every call takes the client pointer before its first co_await (tasks start
// at once), so a VehicleApi may be a temporary.

namespace mer {

using namespace Qt::Literals::StringLiterals;

namespace vehicle_api_impl {

// The id goes through pathSegment here, so callers pass it raw and append the rest of the path,
// with its leading slash, themselves.
QString vehiclePath(const QString& vehicleId) { return QStringLiteral("/vehicles/") + pathSegment(vehicleId); }

// An absent value becomes JSON null, so the key stays in the body. A present but empty string is
// still sent as text, which keeps the two cases apart.
rt::Json textOrNull(const std::optional<QString>& s) { return s ? rt::fromQString(*s) : rt::Json(); }

// Deletions: any status below 300, or 404 (already gone), is success.
void checkDeleted(const rt::HttpResponse& response) {
    // 204 and 404 return quietly, while 302, 403 and 500 go to ApiClient::fail. Counting 404 as
    // success lets a deletion be repeated after a lost reply.
    if (response.status < 300 || response.status == 404) return;
    ApiClient::fail(response);
}

}  // namespace vehicle_api_impl

rt::Task<std::vector<Vehicle>> VehicleApi::vehicles() const {
    ApiClient& api = *api_;
    const auto response = co_await api.send("GET", api.apiUrl(u"/vehicles"_s));
    std::vector<Vehicle> out;
    for (const rt::Json& e : jObjectList(ApiClient::readJson(response), "data"))
        out.push_back(Vehicle::fromJson(e, false));
    co_return out;
}

// `vehicle.id` forms the path, so it must be set first. The returned vehicle is read from the
// reply and may differ from the one sent.
rt::Task<Vehicle> VehicleApi::putVehicle(Vehicle vehicle) const {
    ApiClient& api = *api_;
    const QString path = vehicle_api_impl::vehiclePath(vehicle.id);
    ApiSendOptions options{.body = vehicle.toPutBody()};
    const auto response = co_await api.send("PUT", api.apiUrl(path), std::move(options));
    co_return Vehicle::fromJson(ApiClient::readJson(response), false);
}

rt::Task<void> VehicleApi::deleteVehicle(QString vehicleId) const {
    ApiClient& api = *api_;
    const QString path = vehicle_api_impl::vehiclePath(vehicleId);
    vehicle_api_impl::checkDeleted(co_await api.send("DELETE", api.apiUrl(path)));
}

rt::Task<EventsPage> VehicleApi::events(QString vehicleId, qint64 after) const {
    ApiClient& api = *api_;
    const QString path = vehicle_api_impl::vehiclePath(vehicleId) + QStringLiteral("/events");
    // The page size is fixed, so a longer feed takes several calls, each passing the last page's
    // cursor as `after`.
    const ApiQuery query{{QStringLiteral("after"), QString::number(after)}, {QStringLiteral("limit"), QStringLiteral("50")}};
    const auto response = co_await api.send("GET", api.apiUrl(path, query));
    const rt::Json reply = ApiClient::readJson(response);
    EventsPage page;
    for (const rt::Json& e : jObjectList(reply, "data")) page.events.push_back(CarEvent::fromJson(e));
    // The service's own cursor wins and is not compared with the events. Without one, the last
    // event's `seq` is used, which relies on the reply being in ascending order; an empty page
    // keeps `after`. With `after` 40 and no cursor, events 41 and 44 give 44, and no events give
    // 40.
    if (auto cursor = jExactInt(reply, "cursor"))
        page.cursor = *cursor;
    else if (!page.events.empty())
        page.cursor = page.events.back().seq;
    else
        page.cursor = after;
    page.provider = ProviderState::fromJson(jField(reply, "provider"));
    co_return page;
}

rt::Task<LogPage> VehicleApi::log(QString vehicleId, qint64 after) const {
    ApiClient& api = *api_;
    const QString path = vehicle_api_impl::vehiclePath(vehicleId) + QStringLiteral("/log");
    const ApiQuery query{{u"after"_s, QString::number(after)}};
    const auto response = co_await api.send("GET", api.apiUrl(path, query));
    const rt::Json reply = ApiClient::readJson(response);
    LogPage page;
    for (const rt::Json& e : jObjectList(reply, "data")) page.entries.push_back(LogEntry::fromJson(e));
    page.cursor = jExactInt(reply, "cursor").value_or(after);
    // Unlike in events(), the cursor is also raised to the highest `rev` seen, so the order of
    // entries does not matter. With `after` 20 and no cursor in the reply, revisions 23 and 21
    // give 23. Entries without a revision count as 0.
    for (const LogEntry& e : page.entries) page.cursor = std::max(page.cursor, e.rev.value_or(0));
    co_return page;
}

// Both ids in the path come from the entry, so they must be set before the call; the result is the
// entry as the service answered it.
rt::Task<LogEntry> VehicleApi::putLog(LogEntry entry) const {
    ApiClient& api = *api_;
    const QString path =
        vehicle_api_impl::vehiclePath(entry.vehicleId) + QStringLiteral("/log/") + pathSegment(entry.id);
    ApiSendOptions options{.body = entry.toPutBody()};
    const auto response = co_await api.send("PUT", api.apiUrl(path), std::move(options));
    co_return LogEntry::fromJson(ApiClient::readJson(response));
}

rt::Task<void> VehicleApi::deleteLog(QString vehicleId, QString id) const {
    ApiClient& api = *api_;
    const QString path = vehicle_api_impl::vehiclePath(vehicleId) + QStringLiteral("/log/") + pathSegment(id);
    vehicle_api_impl::checkDeleted(co_await api.send("DELETE", api.apiUrl(path)));
}

rt::Task<ExplainResult> VehicleApi::explain(QString code, ExplainArgs args) const {
    ApiClient& api = *api_;
    rt::Json body = rt::Json::object();
    body["code"] = rt::fromQString(code);
    // The four optional texts are sent as null when absent, while "simulated" appears only when
    // true. Null and a missing key are therefore both normal in this body.
    body["kind"] = vehicle_api_impl::textOrNull(args.kind);
    body["vehicleId"] = vehicle_api_impl::textOrNull(args.vehicleId);
    body["variantId"] = vehicle_api_impl::textOrNull(args.variantId);
    body["ecu"] = vehicle_api_impl::textOrNull(args.ecu);
    if (args.simulated) body["simulated"] = true;
    body["aiNotes"] = true;
    ApiSendOptions options{.body = std::move(body)};
    const auto response = co_await api.send("POST", api.apiUrl(u"/codes/explain"_s), std::move(options));
    co_return ExplainResult::fromJson(ApiClient::readJson(response));
}

// Mind the argument order: the variant comes before the vehicle, and since both have the same
// type, swapping them still compiles.
rt::Task<ExplainResult> VehicleApi::codeNote(QString code, std::optional<QString> variantId,
                                             std::optional<QString> vehicleId) const {
    ApiClient& api = *api_;
    rt::Json body = rt::Json::object();
    body["code"] = rt::fromQString(code);
    body["vehicleId"] = vehicle_api_impl::textOrNull(vehicleId);
    body["variantId"] = vehicle_api_impl::textOrNull(variantId);
    const auto response =
        co_await api.send("POST", api.apiUrl(u"/codes/note"_s),
                          {.body = std::move(body), .timeout = std::chrono::seconds(45)});
    co_return ExplainResult::fromJson(ApiClient::readJson(response));
}

rt::Task<VehicleInvite> VehicleApi::createVehicleInvite(QString vehicleId) const {
    ApiClient& api = *api_;
    const QString path = vehicle_api_impl::vehiclePath(vehicleId) + QStringLiteral("/invites");
    ApiSendOptions options{.body = rt::Json::object()};
    const auto response = co_await api.send("POST", api.apiUrl(path), std::move(options));
    const rt::Json reply = ApiClient::readJson(response);
    VehicleInvite invite;
    // A reply without a readable code gives an empty `code`, not an error, so callers must check
    // it before showing the invite. `expiresAt` is optional in the same way.
    invite.code = jStr(jField(reply, "code")).value_or(QString());
    invite.expiresAt = jLocalTime(jField(reply, "expiresAt"));
    co_return invite;
}

// Only the code is sent, since the redeemer does not yet know the car's id; the vehicle it opens
// comes back in the reply.
rt::Task<Vehicle> VehicleApi::redeemVehicleInvite(QString code) const {
    ApiClient& api = *api_;
    rt::Json body = rt::Json::object();
    body["code"] = rt::fromQString(code);
    ApiSendOptions options{.body = std::move(body)};
    const auto response =
        co_await api.send("POST", api.apiUrl(u"/vehicle-invites/redeem"_s), std::move(options));
    co_return Vehicle::fromJson(ApiClient::readJson(response), false);
}

rt::Task<VehicleMembers> VehicleApi::vehicleMembers(QString vehicleId) const {
    ApiClient& api = *api_;
    const QString path = vehicle_api_impl::vehiclePath(vehicleId) + QStringLiteral("/members");
    const auto response = co_await api.send("GET", api.apiUrl(path));
    co_return VehicleMembers::fromJson(ApiClient::readJson(response));
}

rt::Task<void> VehicleApi::removeVehicleMember(QString vehicleId, qint64 userId) const {
    ApiClient& api = *api_;
    const QString path =
        vehicle_api_impl::vehiclePath(vehicleId) + QStringLiteral("/members/") + pathSegment(userId);
    const auto response = co_await api.send("DELETE", api.apiUrl(path));
    // The status is tested here because checkDeleted would let a 404 pass as success. The body of
    // a successful reply is not read.
    if (response.status >= 300) ApiClient::fail(response);
}

rt::Task<std::vector<CenterRating>> VehicleApi::myCenterRatings() const {
    ApiClient& api = *api_;
    const auto response = co_await api.send("GET", api.apiUrl(u"/me/center-ratings"_s));
    std::vector<CenterRating> out;
    for (const rt::Json& e : jObjectList(ApiClient::readJson(response), "ratings")) {
        const auto center = jExactInt(e, "centerId");
        const auto stars = jExactInt(e, "stars");
        // An entry missing either number is skipped, so one incomplete rating does not cost the
        // caller the rest. The test is for presence, not value: a `stars` of 0 is kept.
        if (center && stars) out.push_back({*center, *stars});
    }
    co_return out;
}

rt::Task<RatingSummary> VehicleApi::rateCenter(qint64 centerId, qint64 stars, QString comment) const {
    ApiClient& api = *api_;
    const QString path = QStringLiteral("/service-centers/") + pathSegment(centerId) + QStringLiteral("/rating");
    rt::Json body = rt::Json::object();
    body["stars"] = stars;
    const QString trimmed = comment.trimmed();
    if (!trimmed.isEmpty()) body["comment"] = rt::fromQString(trimmed);
    ApiSendOptions options{.body = std::move(body)};
    const auto response = co_await api.send("PUT", api.apiUrl(path), std::move(options));
    const rt::Json reply = ApiClient::readJson(response);
    RatingSummary out;
    const rt::Json& rating = jField(reply, "rating");
    // A reply without a "rating" object is not an error: it gives no average and a count of 0.
    // Leaving `average` unset keeps "no average given" distinct from an average of 0.
    if (rating.is_object()) {
        if (const std::optional<double> average = jReal(jField(rating, "average"))) out.average = *average;
        out.count = jExactInt(rating, "count").value_or(0);
    }
    co_return out;
}

}  // namespace mer
