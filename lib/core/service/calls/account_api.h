#pragma once
// The account side of the service: registering the install as a device,
// signing in and out, new accounts, password reset, the signed-in user, the
// service's health and simulated scenarios.
#include "lib/core/service/api_client.h"
#include "lib/core/records/car_events.h"
#include "lib/core/records/garage.h"

#include <QString>
#include <optional>
#include <vector>

namespace mer {

// The sign-in the service hands out.
struct AuthResult {
    QString token;  // empty when the reply has none
    UserInfo user;  // a guest with an empty id when the reply has none

    // Raises FormatError when "token" is present but not a text, or "user"
    // present but not an object.
    static AuthResult fromJson(JsonView object);
};

struct HealthInfo {
    bool simEnabled = false;  // only the JSON literal true
};

// Calls of the account side. Sent straight to the network (never to the
// desk layer) with the default limit. Cheap to copy; the ApiClient must
// outlive the tasks.
class AccountApi {
public:
    explicit AccountApi(ApiClient& api) : api_(&api) {}

    // Unsigned, even when a token is stored.
    rt::Task<AuthResult> registerDevice(QString locale, QString deviceId, QString deviceSecret) const;
    rt::Task<AuthResult> authLogin(QString email, QString password) const;
    // "email" and "phone" are sent only when given.
    rt::Task<AuthResult> authRegister(std::optional<QString> email, QString password, QString name,
                                      std::optional<QString> phone) const;
    // Any status below 300 is success; the reply is not read.
    rt::Task<void> authLogout() const;
    // The minutes the reset code stays valid (15 when the reply does not say).
    rt::Task<qint64> authForgot(QString email) const;
    rt::Task<AuthResult> authReset(QString email, QString code, QString password, bool signOutOthers) const;
    rt::Task<UserInfo> me() const;
    // Unsigned.
    rt::Task<HealthInfo> health() const;
    // The events the service made for the scenario.
    rt::Task<std::vector<CarEvent>> simTrigger(QString vehicleId, QString scenario) const;

private:
    ApiClient* api_;
};

}  // namespace mer
