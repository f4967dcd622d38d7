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

ApiException sessionEndedError() {
    return ApiException(401, kUnauthenticated, QStringLiteral("session ended"));
}

Session::Session(ApiClient& api, KvStore& kv, SecretStore& secrets, std::function<QString()> locale,
                 QString platform, SessionEvents& events)
    : api_(api), kv_(kv), secrets_(secrets), locale_(std::move(locale)), platform_(std::move(platform)),
      events_(events) {}

rt::Task<void> Session::load() {
    const rt::LiveToken alive = live_.token();
    auto id = kv_.getString(QString::fromLatin1(kDeviceIdKey));
    auto readSecret = secrets_.read(QString::fromLatin1(kSecretDevice));
    auto secret = co_await std::move(readSecret);
    if (!alive) co_return;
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

    auto readToken = secrets_.read(QString::fromLatin1(kSecretToken));
    auto token = co_await std::move(readToken);
    if (!alive) co_return;
    token_ = token;
    user_ = readUser(kv_);
    ended_ = kv_.getString(QString::fromLatin1(kAuthEndedKey)) == QStringLiteral("1");
    ++generation_;
}

rt::Task<void> Session::keepIdentity(QString id, QString secret) {
    const rt::LiveToken alive = live_.token();
    // Aside: the start goes on while the disk takes it.
    auto w1 = kv_.setAllInBackground({{QString::fromLatin1(kDeviceIdKey), id}});
    co_await std::move(w1);
    if (!alive) co_return;
    auto w2 = secrets_.write(QString::fromLatin1(kSecretDevice), secret);
    co_await std::move(w2);
}

rt::Task<void> Session::identityKept() {
    if (!keeping_.valid()) co_return;
    const rt::LiveToken alive = live_.token();
    const rt::SharedFuture<void> keeping = keeping_;
    try {
        co_await keeping;
    } catch (...) {
        // The next registration tries to store it again.
        if (alive && keeping_.isDone() && deviceId_ && deviceSecret_)
            keeping_ = rt::SharedFuture<void>::start(keepIdentity(*deviceId_, *deviceSecret_));
        throw;
    }
}

rt::Task<void> Session::registerDevice() {
    if (!deviceId_ || !deviceSecret_) throw std::logic_error("the device identity is not loaded");
    const rt::LiveToken alive = live_.token();
    {
        // An identity the service knows must survive a restart.
        auto kept = identityKept();
        co_await std::move(kept);
        if (!alive) co_return;
    }
    auto call = AccountApi(api_).registerDevice(locale_ ? locale_() : QStringLiteral("en"), *deviceId_,
                                                *deviceSecret_);
    AuthResult result = co_await std::move(call);
    if (!alive) co_return;
    auto keep = setSession(std::move(result));
    co_await std::move(keep);
}

rt::Task<void> Session::setSession(AuthResult session) {
    const rt::LiveToken alive = live_.token();
    const bool wasEnded = ended_;
    token_ = session.token.isEmpty() ? std::nullopt : std::optional<QString>(session.token);
    user_ = session.user;
    ended_ = false;
    ++generation_;
    if (token_) {
        auto w = secrets_.write(QString::fromLatin1(kSecretToken), *token_);
        co_await std::move(w);
    } else {
        auto w = secrets_.remove(QString::fromLatin1(kSecretToken));
        co_await std::move(w);
    }
    if (!alive) co_return;
    auto u = kv_.setJson(QString::fromLatin1(kAuthUserKey), session.user.toJson());
    co_await std::move(u);
    if (!alive || !wasEnded) co_return;
    auto e = kv_.remove(QString::fromLatin1(kAuthEndedKey));
    co_await std::move(e);
}

rt::Task<void> Session::registerShared() {
    if (!registering_.valid() || registering_.isDone()) registering_ = rt::SharedFuture<void>::start(registerDevice());
    const rt::SharedFuture<void> running = registering_;
    co_await running;
}

rt::Task<void> Session::ensureAuth() {
    if (token_ && !token_->isEmpty()) co_return;
    if (ended_) throw sessionEndedError();
    auto r = registerShared();
    co_await std::move(r);
}

rt::Task<void> Session::recover(std::uint64_t generation) {
    if (ended_) throw sessionEndedError();
    // The session was replaced while the call ran: run it again under the new one.
    if (generation != generation_) co_return;
    // Another refused call is already registering: share its registration.
    if (registering_.valid() && !registering_.isDone()) {
        const rt::SharedFuture<void> running = registering_;
        co_await running;
        co_return;
    }
    if (signedIn()) {
        auto end = endSession();
        co_await std::move(end);
        throw sessionEndedError();
    }
    auto r = registerShared();
    co_await std::move(r);
}

rt::Task<void> Session::endSession() {
    const rt::LiveToken alive = live_.token();
    ended_ = true;
    token_.reset();
    ++generation_;
    events_.notify();
    auto e = kv_.setString(QString::fromLatin1(kAuthEndedKey), QStringLiteral("1"));
    co_await std::move(e);
    if (!alive) co_return;
    auto t = secrets_.remove(QString::fromLatin1(kSecretToken));
    co_await std::move(t);
}

rt::Task<void> Session::enter(std::function<rt::Task<AuthResult>()> call) {
    const rt::LiveToken alive = live_.token();
    const bool wasEnded = ended_;
    const std::optional<QString> previousUser = user_ ? std::optional<QString>(user_->id) : std::nullopt;
    AuthResult result;
    if (wasEnded) {
        // Nothing can be sent before the user signs in again; the sync after
        // the sign-in sends what is pending.
        auto signIn = call();
        result = co_await std::move(signIn);
    } else {
        auto push = events_.pushGarage();
        co_await std::move(push);
        if (!alive) co_return;
        auto pending = events_.syncPending();
        co_await std::move(pending);
        if (!alive) co_return;
        auto signIn = authed<AuthResult>(std::move(call));
        result = co_await std::move(signIn);
    }
    if (!alive) co_return;
    if (wasEnded && previousUser != result.user.id) {
        // Someone else signs in on a device whose signed-in user's session
        // ended: that user's local data is not handed to the new account.
        auto drop = events_.dropUserData();
        co_await std::move(drop);
        if (!alive) co_return;
        auto consent = kv_.remove(QString::fromLatin1(kAiConsentKey));
        co_await std::move(consent);
        if (!alive) co_return;
    }
    auto keep = setSession(std::move(result));
    co_await std::move(keep);
    if (!alive) co_return;
    auto reset = events_.resetFeeds();
    co_await std::move(reset);
    if (!alive) co_return;
    events_.notify();
    auto sync = events_.syncAll();
    co_await std::move(sync);
}

rt::Task<void> Session::login(QString login, QString password) {
    const AccountApi account(api_);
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
    const rt::LiveToken alive = live_.token();
    const AccountApi account(api_);
    std::function<rt::Task<AuthResult>()> call = [account, email, password, name, phone] {
        return account.authRegister(email, password, name, phone);
    };
    AuthResult result;
    if (ended_) {
        auto t = call();
        result = co_await std::move(t);
        if (!alive) co_return;
        // A new account never takes over the local data of the user whose
        // session ended.
        auto drop = events_.dropUserData();
        co_await std::move(drop);
        if (!alive) co_return;
        auto consent = kv_.remove(QString::fromLatin1(kAiConsentKey));
        co_await std::move(consent);
    } else {
        auto push = events_.pushGarage();
        co_await std::move(push);
        if (!alive) co_return;
        auto t = authed<AuthResult>(std::move(call));
        result = co_await std::move(t);
    }
    if (!alive) co_return;
    auto keep = setSession(std::move(result));
    co_await std::move(keep);
    if (!alive) co_return;
    events_.notify();
    auto sync = events_.syncAll();
    co_await std::move(sync);
}

rt::Task<qint64> Session::forgotPassword(QString email) {
    const AccountApi account(api_);
    if (ended_) {
        auto t = account.authForgot(email);
        co_return co_await std::move(t);
    }
    auto t = authed<qint64>([account, email] { return account.authForgot(email); });
    co_return co_await std::move(t);
}

rt::Task<void> Session::logout() {
    const rt::LiveToken alive = live_.token();
    auto stop = events_.stopPush();
    co_await std::move(stop);
    if (!alive) co_return;
    auto sync = events_.syncAll();
    co_await std::move(sync);
    if (!alive) co_return;
    try {
        auto out = AccountApi(api_).authLogout();
        co_await std::move(out);
    } catch (const ApiException&) {
        // The service no longer knows the session: signing out goes on.
    }
    if (!alive) co_return;
    auto forget = forgetSession();
    co_await std::move(forget);
}

rt::Task<void> Session::forgetSession() {
    const rt::LiveToken alive = live_.token();
    auto drop = events_.dropUserData();
    co_await std::move(drop);
    if (!alive) co_return;
    // The assistant's consent belongs to the user, not to the device.
    auto consent = kv_.remove(QString::fromLatin1(kAiConsentKey));
    co_await std::move(consent);
    if (!alive) co_return;
    token_.reset();
    user_.reset();
    ended_ = false;
    ++generation_;
    auto t = secrets_.remove(QString::fromLatin1(kSecretToken));
    co_await std::move(t);
    if (!alive) co_return;
    auto u = kv_.remove(QString::fromLatin1(kAuthUserKey));
    co_await std::move(u);
    if (!alive) co_return;
    auto e = kv_.remove(QString::fromLatin1(kAuthEndedKey));
    co_await std::move(e);
    if (!alive) co_return;
    events_.notify();
    try {
        auto r = registerShared();
        co_await std::move(r);
    } catch (const NetworkException&) {
        if (alive) events_.setOnline(false);
    }
    if (!alive) co_return;
    events_.notify();
}

rt::Task<void> Session::refreshUser() {
    if (!signedIn() || ended_) co_return;
    const rt::LiveToken alive = live_.token();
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
    if (!alive || !fetched || !user_ || fetched->id != id || user_->id != id) co_return;
    user_ = fetched;
    auto w = kv_.setJson(QString::fromLatin1(kAuthUserKey), fetched->toJson());
    co_await std::move(w);
    if (!alive) co_return;
    events_.notify();
}

}  // namespace mer
