#pragma once
// The session with the service: this installation's device identity, the
// bearer token and the user it belongs to, and the account actions that
// replace or drop them. Every signed call of the controller runs through
// authed(), which makes a session when there is none and repairs a refused
// guest session once.
//
// A signed-in user whose token the service refuses is not turned into a guest
// behind their back (a guest session would then pull an empty garage over the
// user's vehicles): the session ends visibly instead. needsSignIn() turns
// true, signed calls fail with "unauthenticated" until the user signs in
// again or signs out, and the local data stays as it was.
//
// The token and the device secret are kept in the SecretStore, never in the
// key-value store; the device id and the user's JSON form are kept in the
// key-value store ("device.id", "auth.user").
#include "lib/controller/secret_store.h"
#include "lib/core/records/garage.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/service/calls/account_api.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/task.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace mer {

inline constexpr char kDeviceIdKey[] = "device.id";
inline constexpr char kAuthUserKey[] = "auth.user";
// "1" while a signed-in user's session has ended and they have not yet signed
// in again or signed out.
inline constexpr char kAuthEndedKey[] = "auth.ended";
inline constexpr char kAiConsentKey[] = "ai.consent";

// What the session asks of the controller around its account actions.
class SessionEvents {
public:
    // Sends the local garage to the service.
    virtual rt::Task<void> pushGarage() = 0;
    // Syncs the logs and service records that have pending changes, in
    // garage order.
    virtual rt::Task<void> syncPending() = 0;
    // After a sign-in: resets every vehicle's log and record cursors and
    // drops its event feed and stored events.
    virtual rt::Task<void> resetFeeds() = 0;
    // A full sync pass.
    virtual rt::Task<void> syncAll() = 0;
    // Stops push delivery to this device.
    virtual rt::Task<void> stopPush() = 0;
    // Drops everything that belongs to the user on this device: every
    // vehicle's log, owner data, events and parking spots, the drive
    // monitor, the store's orders, the driver shifts, the workshop mode,
    // the assistant's access, votes and pack, the user themes, and the
    // garage itself (stored empty).
    virtual rt::Task<void> dropUserData() = 0;
    // Tells the listeners of a visible change.
    virtual void notify() = 0;
    virtual void setOnline(bool online) = 0;

protected:
    ~SessionEvents() = default;
};

class Session {
public:
    // `api` signs its requests with token() (the controller wires that);
    // `locale` gives the app language code sent on device registration;
    // `events` (which must outlive the session) hears of its account steps.
    Session(ApiClient& api, KvStore& kv, SecretStore& secrets, std::function<QString()> locale, QString platform,
            SessionEvents& events);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Start-up: reads the device identity, making a new one when the id or
    // the secret is missing, then the stored token and user. A new identity
    // is stored in the background; registerDevice waits until it is (and
    // fails, trying again next time, when it could not be stored).
    rt::Task<void> load();

    const std::optional<QString>& deviceId() const { return deviceId_; }
    const std::optional<QString>& deviceSecret() const { return deviceSecret_; }
    const std::optional<QString>& token() const { return token_; }
    const std::optional<UserInfo>& user() const { return user_; }
    bool signedIn() const { return user_ && !user_->isGuest; }
    // The signed-in user's session has ended; the screens ask them to sign in.
    bool needsSignIn() const { return ended_; }

    // Registers this device for a guest session and keeps it.
    rt::Task<void> registerDevice();
    // Keeps `session`: the token in the secret store, then the user's JSON
    // form under "auth.user". Does not notify.
    rt::Task<void> setSession(AuthResult session);
    // Registers the device when there is no token. Fails with
    // ApiException(401, "unauthenticated") while needsSignIn().
    rt::Task<void> ensureAuth();

    // Runs `call` under a session. When the service answers
    // "unauthenticated": a guest session is replaced by a new device
    // registration and the call runs once more (a second refusal reaches the
    // caller); a signed-in user's session ends (needsSignIn()) and the
    // refusal reaches the caller. Calls refused together register the device
    // once between them. Every other failure is passed on unchanged.
    template <typename T>
    rt::Task<T> authed(std::function<rt::Task<T>()> call);

    // ---- account actions (failures reach the caller unchanged) ----

    // Signs in with an e-mail address or a phone number.
    rt::Task<void> login(QString login, QString password);
    rt::Task<void> registerAccount(std::optional<QString> email, QString password, QString name,
                                   std::optional<QString> phone);
    // The whole minutes the mailed code stays valid.
    rt::Task<qint64> forgotPassword(QString email);
    rt::Task<void> resetPassword(QString email, QString code, QString password, bool signOutOthers);
    // Signs out: a failure to reach the service keeps everything as it was.
    rt::Task<void> logout();
    // Fetches the signed-in user anew and keeps them when the session is
    // still theirs. Failures are ignored.
    rt::Task<void> refreshUser();

    // Drops the user's data and the session, then registers the device
    // again as a guest (offline: online is set false and the guest session is
    // made by the next ensureAuth).
    rt::Task<void> forgetSession();

private:
    // The common path of login and resetPassword.
    rt::Task<void> enter(std::function<rt::Task<AuthResult>()> call);
    // One device registration shared by every caller that needs one now.
    rt::Task<void> registerShared();
    // After a refusal of a call that started under session `generation`.
    rt::Task<void> recover(std::uint64_t generation);
    rt::Task<void> endSession();
    // Stores a new identity: the id, then the secret.
    rt::Task<void> keepIdentity(QString id, QString secret);
    // Completes once the identity made by load() is stored.
    rt::Task<void> identityKept();

    ApiClient& api_;
    KvStore& kv_;
    SecretStore& secrets_;
    std::function<QString()> locale_;
    QString platform_;
    SessionEvents& events_;

    std::optional<QString> deviceId_;
    std::optional<QString> deviceSecret_;
    std::optional<QString> token_;
    std::optional<UserInfo> user_;
    bool ended_ = false;
    // Counts the sessions kept, so that a refused call can tell whether the
    // session it ran under was replaced meanwhile.
    std::uint64_t generation_ = 0;
    rt::SharedFuture<void> registering_;
    // Storing the identity load() made; not valid when it was found stored.
    rt::SharedFuture<void> keeping_;
    rt::Liveness live_;
};

// The refusal raised while a signed-in user must sign in again.
ApiException sessionEndedError();

template <typename T>
rt::Task<T> Session::authed(std::function<rt::Task<T>()> call) {
    const rt::LiveToken alive = live_.token();
    co_await ensureAuth();
    if (!alive) throw sessionEndedError();
    const std::uint64_t generation = generation_;
    try {
        co_return co_await call();
    } catch (const ApiException& e) {
        if (e.code() != QLatin1String("unauthenticated")) throw;
    }
    if (!alive) throw sessionEndedError();
    co_await recover(generation);
    co_return co_await call();
}

}  // namespace mer
