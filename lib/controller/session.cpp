/*
 * Holds the device identity, token and user in memory, mirrors them to the two stores, and carries
 * out the account actions that replace them. load() must finish before a device can be registered.
 * Signed calls go through authed(), which obtains a session by ensureAuth() and hands a refusal to
 * recover(). Changes of session raise a generation counter, by which a refused call can tell that
 * its session is already gone. Memory changes before the stores do, so calls made during a slow
 * write already see the new state.
 */
#include "lib/controller/session.h"

#include "lib/core/base/format_error.h"
#include "lib/core/base/uuid.h"
#include "runtime/json.h"

#include <QRandomGenerator>
#include <array>
#include <exception>

namespace mer {

namespace {

const QString kUnauthenticated = QStringLiteral("unauthenticated");

// 16 bytes from the system's secure random source as 32 lower-case hex digits.
QString newDeviceSecret() {
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    QByteArray bytes(reinterpret_cast<const char*>(words.data()), qsizetype(sizeof(words)));
    return QString::fromLatin1(bytes.toHex());
}

// A missing or malformed record gives no user instead of failing the start; signedIn() is then
// false.
std::optional<UserInfo> readUser(const KvStore& kv) {
    const auto j = kv.getJson(QString::fromLatin1(kAuthUserKey));
    if (!j || !j->is_object()) return std::nullopt;
    try {
        return UserInfo::fromJson(*j);
    } catch (const FormatError&) {
        return std::nullopt;
    }
}

}  // namespace

// Carries the same code that authed() looks for in a refusal, but ensureAuth() and recover() raise
// it outside authed()'s try block, so it does not set off another recovery.
ApiException sessionEndedError() {
    return ApiException(401, kUnauthenticated, QStringLiteral("session ended"));
}

Session::Session(ApiClient& api, KvStore& kv, SecretStore& secrets, std::function<QString()> locale,
                 QString platform, SessionEvents& events)
    : api_(api), kv_(kv), secrets_(secrets), locale_(std::move(locale)), platform_(std::move(platform)),
      events_(events) {}

rt::Task<void> Session::load() {
    co_await rt::ownedBy(live_.token());
    auto id = kv_.getString(QString::fromLatin1(kDeviceIdKey));
    auto secret = co_await secrets_.read(QString::fromLatin1(kSecretDevice));
    // Id and secret are a pair: if only the id is found, both are made anew, since the old id is
    // of no use with a different secret.
    if (!id || id->isEmpty() || !secret || secret->isEmpty()) {
        id = newUuid();
        secret = newDeviceSecret();
        // Stored while the start goes on (on a first start the write creates
        // the store on disk): only a registration sends the identity, and it
        // waits for this.
        keeping_ = rt::SharedFuture<void>::start(keepIdentity(*id, *secret));
    }
    deviceId_ = id;
    deviceSecret_ = secret;

    auto token = co_await secrets_.read(QString::fromLatin1(kSecretToken));
    token_ = token;
    user_ = readUser(kv_);
    // An absent key compares unequal to "1", so a fresh installation starts with no ended session.
    ended_ = kv_.getString(QString::fromLatin1(kAuthEndedKey)) == QStringLiteral("1");
    ++generation_;
}

rt::Task<void> Session::keepIdentity(QString id, QString secret) {
    co_await rt::ownedBy(live_.token());
    // Aside: the start goes on while the disk takes it.
    auto w1 = kv_.setAllInBackground({{QString::fromLatin1(kDeviceIdKey), id}});
    co_await std::move(w1);
    // If the program stops before this write, the next load() finds an id without a secret and
    // makes a new pair.
    co_await secrets_.write(QString::fromLatin1(kSecretDevice), secret);
}

rt::Task<void> Session::identityKept() {
    // Not valid means load() found the identity already stored, so there is nothing to wait for.
    if (!keeping_.valid()) co_return;
    co_await rt::ownedBy(live_.token());
    // Awaits a copy, because another waiter may put a retry into keeping_ meanwhile. The isDone()
    // test below keeps later waiters from starting a second retry while one is running.
    const rt::SharedFuture<void> keeping = keeping_;
    try {
        co_await keeping;
    } catch (...) {
        // The next registration tries to store it again.
        if (keeping_.isDone() && deviceId_ && deviceSecret_)
            keeping_ = rt::SharedFuture<void>::start(keepIdentity(*deviceId_, *deviceSecret_));
        // The retry runs on in the background, but this registration still fails and sends
        // nothing.
        throw;
    }
}

rt::Task<void> Session::registerDevice() {
    if (!deviceId_ || !deviceSecret_) throw std::logic_error("the device identity is not loaded");
    co_await rt::ownedBy(live_.token());
    {
        // An identity the service knows must survive a restart.
        co_await identityKept();
    }
    AuthResult result = co_await AccountApi(api_).registerDevice(locale_ ? locale_() : QStringLiteral("en"), *deviceId_, *deviceSecret_);
    co_await setSession(std::move(result));
}

rt::Task<void> Session::setSession(AuthResult session) {
    co_await rt::ownedBy(live_.token());
    // Remembered now because ended_ is cleared before the first store is awaited.
    const bool wasEnded = ended_;
    // An empty token counts as none, and the stored one is then removed, so a restart does not
    // bring back the previous token.
    token_ = session.token.isEmpty() ? std::nullopt : std::optional<QString>(session.token);
    user_ = session.user;
    ended_ = false;
    ++generation_;
    if (token_) {
        auto w = secrets_.write(QString::fromLatin1(kSecretToken), *token_);
        co_await std::move(w);
    } else {
        co_await secrets_.remove(QString::fromLatin1(kSecretToken));
    }
    co_await kv_.setJson(QString::fromLatin1(kAuthUserKey), session.user.toJson());
    if (!wasEnded) co_return;
    // Cleared last: if the program stops earlier, the next start still asks the user to sign in.
    co_await kv_.remove(QString::fromLatin1(kAuthEndedKey));
}

rt::Task<void> Session::registerShared() {
    // A finished registration is not reused, whether it succeeded or failed, so one failure does
    // not block later attempts. While one runs, callers join it.
    if (!registering_.valid() || registering_.isDone()) registering_ = rt::SharedFuture<void>::start(registerDevice());
    const rt::SharedFuture<void> running = registering_;
    co_await running;
}

rt::Task<void> Session::ensureAuth() {
    if (token_ && !token_->isEmpty()) co_return;
    // Without this, a user whose session ended would be registered as a guest by the next signed
    // call.
    if (ended_) throw sessionEndedError();
    co_await registerShared();
}

rt::Task<void> Session::recover(std::uint64_t generation) {
    // Comes before the generation test because endSession() raises the generation too; otherwise a
    // second refused call would take the ended session for a new one and run again.
    if (ended_) throw sessionEndedError();
    // The session was replaced while the call ran: run it again under the new one.
    if (generation != generation_) co_return;
    // Another refused call is already registering: share its registration.
    if (registering_.valid() && !registering_.isDone()) {
        const rt::SharedFuture<void> running = registering_;
        co_await running;
        co_return;
    }
    // Past the tests above, the refused session is still the current one. A signed-in user's
    // session ends; a guest simply gets a new registration.
    if (signedIn()) {
        co_await endSession();
        throw sessionEndedError();
    }
    co_await registerShared();
}

// Leaves user_ in place, so enter() can later tell whether the same person signs in again.
rt::Task<void> Session::endSession() {
    co_await rt::ownedBy(live_.token());
    ended_ = true;
    token_.reset();
    ++generation_;
    events_.notify();
    // The flag is stored before the token is removed. In the other order, a stop in between would
    // leave neither, and the next start would register a guest.
    co_await kv_.setString(QString::fromLatin1(kAuthEndedKey), QStringLiteral("1"));
    co_await secrets_.remove(QString::fromLatin1(kSecretToken));
}

rt::Task<void> Session::enter(std::function<rt::Task<AuthResult>()> call) {
    co_await rt::ownedBy(live_.token());
    const bool wasEnded = ended_;
    const std::optional<QString> previousUser = user_ ? std::optional<QString>(user_->id) : std::nullopt;
    AuthResult result;
    // Calls directly, since authed() would raise sessionEndedError() before sending anything.
    if (wasEnded) {
        // Nothing can be sent before the user signs in again; the sync after
        // the sign-in sends what is pending.
        auto signIn = call();
        result = co_await std::move(signIn);
    } else {
        // The garage and pending changes go out under the current session, before the sign-in
        // replaces it.
        co_await events_.pushGarage();
        co_await events_.syncPending();
        result = co_await authed<AuthResult>(std::move(call));
    }
    // After the session of user "a" ends, "a" signing in again keeps the local data, while "b" has
    // it dropped. With no user on record the ids also differ, so the data is dropped.
    if (wasEnded && previousUser != result.user.id) {
        // Someone else signs in on a device whose signed-in user's session
        // ended: that user's local data is not handed to the new account.
        co_await events_.dropUserData();
        co_await kv_.remove(QString::fromLatin1(kAiConsentKey));
    }
    co_await setSession(std::move(result));
    // The cursors are reset before the full sync, which would otherwise go on from positions
    // reached under the earlier session.
    co_await events_.resetFeeds();
    events_.notify();
    co_await events_.syncAll();
}

rt::Task<void> Session::login(QString login, QString password) {
    const AccountApi account(api_);
    // The lambda holds copies of its arguments, so authed() can run it a second time after a
    // refusal.
    auto t = enter([account, login, password] { return account.authLogin(login, password); });
    co_await std::move(t);
}

rt::Task<void> Session::resetPassword(QString email, QString code, QString password, bool signOutOthers) {
    const AccountApi account(api_);
    auto t = enter([account, email, code, password, signOutOthers] {
        return account.authReset(email, code, password, signOutOthers);
    });
    co_await std::move(t);
}

rt::Task<void> Session::registerAccount(std::optional<QString> email, QString password, QString name,
                                        std::optional<QString> phone) {
    co_await rt::ownedBy(live_.token());
    const AccountApi account(api_);
    std::function<rt::Task<AuthResult>()> call = [account, email, password, name, phone] {
        return account.authRegister(email, password, name, phone);
    };
    AuthResult result;
    // Unlike enter(), this compares no user ids: the account is new, so data left by an ended
    // session is dropped in any case.
    if (ended_) {
        result = co_await call();
        // A new account never takes over the local data of the user whose
        // session ended.
        co_await events_.dropUserData();
        co_await kv_.remove(QString::fromLatin1(kAiConsentKey));
    } else {
        co_await events_.pushGarage();
        result = co_await authed<AuthResult>(std::move(call));
    }
    co_await setSession(std::move(result));
    events_.notify();
    co_await events_.syncAll();
}

rt::Task<qint64> Session::forgotPassword(QString email) {
    const AccountApi account(api_);
    // A user locked out by an ended session can still ask for a code, because this path needs no
    // session.
    if (ended_) {
        co_return co_await account.authForgot(email);
    }
    auto t = authed<qint64>([account, email] { return account.authForgot(email); });
    co_return co_await std::move(t);
}

rt::Task<void> Session::logout() {
    co_await rt::ownedBy(live_.token());
    co_await events_.stopPush();
    // Sends pending changes while the token still works; forgetSession() drops the local data
    // afterwards.
    co_await events_.syncAll();
    try {
        // Not run through authed(), so a refusal here neither registers a guest nor marks the
        // session as ended. Failures other than ApiException leave before forgetSession().
        co_await AccountApi(api_).authLogout();
    } catch (const ApiException&) {
        // The service no longer knows the session: signing out goes on.
    }
    co_await forgetSession();
}

rt::Task<void> Session::forgetSession() {
    co_await rt::ownedBy(live_.token());
    co_await events_.dropUserData();
    // The assistant's consent belongs to the user, not to the device.
    co_await kv_.remove(QString::fromLatin1(kAiConsentKey));
    token_.reset();
    user_.reset();
    // Must be false before registerShared() below leads to new signed calls, as ensureAuth()
    // refuses to register while it is set.
    ended_ = false;
    ++generation_;
    co_await secrets_.remove(QString::fromLatin1(kSecretToken));
    co_await kv_.remove(QString::fromLatin1(kAuthUserKey));
    co_await kv_.remove(QString::fromLatin1(kAuthEndedKey));
    // Listeners learn of the sign-out before the registration, which may wait on the network, and
    // once more after it.
    events_.notify();
    try {
        co_await registerShared();
    } catch (const NetworkException&) {
        events_.setOnline(false);
    }
    events_.notify();
}

rt::Task<void> Session::refreshUser() {
    if (!signedIn() || ended_) co_return;
    co_await rt::ownedBy(live_.token());
    // Copied because user_ may be replaced or reset while the request is under way.
    const QString id = user_->id;
    const AccountApi account(api_);
    std::optional<UserInfo> fetched;
    try {
        auto t = authed<UserInfo>([account] { return account.me(); });
        fetched = co_await std::move(t);
    } catch (const ApiException&) {
        co_return;
    } catch (const NetworkException&) {
        co_return;
    }
    // If "a" was asked for and "b" has signed in meanwhile, the answer is discarded instead of
    // overwriting "b".
    if (!fetched || !user_ || fetched->id != id || user_->id != id) co_return;
    user_ = fetched;
    co_await kv_.setJson(QString::fromLatin1(kAuthUserKey), fetched->toJson());
    events_.notify();
}

}  // namespace mer
