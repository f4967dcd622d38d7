/*
 * Turns each account action into one request through ApiClient::send and most replies into a
 * record. A call builds its JSON body, if it has one, and sends it; apart from logout, the reply
 * goes to readJson, which raises on a failure status before a field is read. The sign-in calls
 * share AuthResult::fromJson, and the token goes back to the caller without being stored here. A
 * FormatError means a successful reply with a field of the wrong kind.
 */
#include "lib/core/service/calls/account_api.h"

#include "lib/core/base/json_read.h"
#include "lib/core/base/format_error.h"

#include <cmath>
#include <limits>

// Every call takes the client pointer before its first co_await (tasks start
// at once), so an AccountApi may be a temporary.

namespace mer {

using namespace Qt::Literals::StringLiterals;

// The token is tried as text first and then tested for null, so {"token": null} leaves it empty
// and {"token": 5} raises.
AuthResult AuthResult::fromJson(JsonView object) {
    AuthResult r;
    const JsonView token = object["token"];
    if (auto text = token.text())
        r.token = std::move(*text);
    else if (!token.isNull())
        throw FormatError("\"token\" is not a text");
    // A reply without a user still gives a whole UserInfo: it is read from {}, so the defaults
    // come from the same reader as real users.
    const JsonView user = object["user"];
    if (user.isObject())
        r.user = UserInfo::fromJson(user);
    else if (user.isNull())
        r.user = UserInfo::fromJson(rt::Json::object());
    else
        throw FormatError("\"user\" is not an object");
    return r;
}

rt::Task<AuthResult> AccountApi::registerDevice(QString locale, QString deviceId, QString deviceSecret) const {
    ApiClient& api = *api_;
    rt::Json body = rt::Json::object();
    body["deviceId"] = rt::fromQString(deviceId);
    body["deviceSecret"] = rt::fromQString(deviceSecret);
    body["platform"] = rt::fromQString(api.platform());
    body["appVersion"] = kAppVersion;
    body["locale"] = rt::fromQString(locale);
    ApiSendOptions options{.auth = false, .body = std::move(body)};
    const auto response =
        co_await api.send("POST", api.apiUrl(u"/devices/register"_s), std::move(options));
    co_return AuthResult::fromJson(ApiClient::readJson(response));
}

// Unlike registerDevice, this leaves auth at its default of true, so the request goes out as a
// signed one.
rt::Task<AuthResult> AccountApi::authLogin(QString email, QString password) const {
    ApiClient& api = *api_;
    rt::Json body = rt::Json::object();
    body["email"] = rt::fromQString(email);
    body["password"] = rt::fromQString(password);
    ApiSendOptions options{.body = std::move(body)};
    const auto response =
        co_await api.send("POST", api.apiUrl(u"/auth/login"_s), std::move(options));
    co_return AuthResult::fromJson(ApiClient::readJson(response));
}

// An absent email or phone leaves its key out of the body instead of sending null; a given but
// empty text is still sent.
rt::Task<AuthResult> AccountApi::authRegister(std::optional<QString> email, QString password, QString name,
                                              std::optional<QString> phone) const {
    ApiClient& api = *api_;
    rt::Json body = rt::Json::object();
    if (email) body["email"] = rt::fromQString(*email);
    if (phone) body["phone"] = rt::fromQString(*phone);
    body["password"] = rt::fromQString(password);
    body["name"] = rt::fromQString(name);
    ApiSendOptions options{.body = std::move(body)};
    const auto response = co_await api.send("POST", api.apiUrl(u"/auth/register"_s), std::move(options));
    co_return AuthResult::fromJson(ApiClient::readJson(response));
}

rt::Task<void> AccountApi::authLogout() const {
    ApiClient& api = *api_;
    ApiSendOptions options{.body = rt::Json::object()};
    const auto response = co_await api.send("POST", api.apiUrl(u"/auth/logout"_s), std::move(options));
    // The status is tested here and not through readJson, which would raise "invalid json" for a
    // 2xx reply whose body is not JSON.
    if (response.status >= 300) ApiClient::fail(response);
}

rt::Task<qint64> AccountApi::authForgot(QString email) const {
    ApiClient& api = *api_;
    rt::Json body = rt::Json::object();
    body["email"] = rt::fromQString(email);
    ApiSendOptions options{.body = std::move(body)};
    const auto response = co_await api.send("POST", api.apiUrl(u"/auth/forgot"_s), std::move(options));
    // The reply stays in a named local because minutes may refer into it. For example, {"minutes":
    // 30} gives 30, an empty body reads as {} and gives 15, and {"minutes": "30"} raises
    // FormatError.
    const rt::Json reply = ApiClient::readJson(response);
    const rt::Json& minutes = jField(reply, "minutes");
    if (minutes.is_null()) co_return 15;
    if (!minutes.is_number()) throw FormatError("\"minutes\" is not a number");
    // A number no count of minutes can hold reads as absent, as null does.
    co_return jTruncated(minutes).value_or(15);
}

// The reply is read as a sign-in, like that of authLogin, so the caller gets a token and a user
// from it. signOutOthers is sent when false too.
rt::Task<AuthResult> AccountApi::authReset(QString email, QString code, QString password, bool signOutOthers) const {
    ApiClient& api = *api_;
    rt::Json body = rt::Json::object();
    body["email"] = rt::fromQString(email);
    body["code"] = rt::fromQString(code);
    body["password"] = rt::fromQString(password);
    body["signOutOthers"] = signOutOthers;
    ApiSendOptions options{.body = std::move(body)};
    const auto response =
        co_await api.send("POST", api.apiUrl(u"/auth/reset"_s), std::move(options));
    co_return AuthResult::fromJson(ApiClient::readJson(response));
}

rt::Task<UserInfo> AccountApi::me() const {
    ApiClient& api = *api_;
    const auto response = co_await api.send("GET", api.apiUrl(u"/me"_s));
    const rt::Json reply = ApiClient::readJson(response);
    const rt::Json& user = jField(reply, "user");
    // A successful reply without a user reads as the guest made from {}, not as a failure.
    if (user.is_null()) co_return UserInfo::fromJson(rt::Json::object());
    if (!user.is_object()) throw FormatError("\"user\" is not an object");
    co_return UserInfo::fromJson(user);
}

rt::Task<HealthInfo> AccountApi::health() const {
    ApiClient& api = *api_;
    ApiSendOptions options{.auth = false};
    const auto response =
        co_await api.send("GET", api.apiUrl(u"/health"_s), std::move(options));
    const rt::Json reply = ApiClient::readJson(response);
    HealthInfo info;
    info.simEnabled = jFlag(reply, "simEnabled");
    co_return info;
}

rt::Task<std::vector<CarEvent>> AccountApi::simTrigger(QString vehicleId, QString scenario) const {
    ApiClient& api = *api_;
    // The id is encoded, so "car 7" gives /sim/vehicles/car%207/trigger; an id of "", "." or ".."
    // raises std::invalid_argument before anything is sent.
    const QString path = QStringLiteral("/sim/vehicles/") + pathSegment(vehicleId) + QStringLiteral("/trigger");
    rt::Json body = rt::Json::object();
    body["scenario"] = rt::fromQString(scenario);
    body["seed"] = nullptr;
    ApiSendOptions options{.body = std::move(body)};
    const auto response = co_await api.send("POST", api.apiUrl(path), std::move(options));
    std::vector<CarEvent> events;
    for (const rt::Json& e : jObjectList(ApiClient::readJson(response), "events"))
        events.push_back(CarEvent::fromJson(e));
    co_return events;
}

}  // namespace mer
