// The session: the device identity, authed() with its one repair, the
// signed-in user whose token is refused, and the account actions.
#include "lib/controller/secret_store.h"
#include "lib/controller/session.h"
#include "tests/support/lagging_kv_store.h"
#include "tests/support/elm_sim_link.h"
#include "tests/support/fake_http_client.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <chrono>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

using mer::ApiException;
using mer::FileSecretStore;
using mer::MemoryKvStore;
using mer::NetworkException;
using mer::Session;
using mtest::FakeAnswer;
using mer::sim::runFaked;
using mer::sim::runLive;

// The path as the service sees it. probe() passes only "/probe" to the client, which puts
// "/api/v1" in front, so handlers and request counts must use this full form.
const QString kProbe = QStringLiteral("/api/v1/probe");

// The code in this body is what tests later read back through ApiException::code().
rt::Json refused() { return {{"error", {{"code", "unauthenticated"}, {"message", "token refused"}}}}; }

// A service that knows which tokens are valid and hands out guest tokens.
struct FakeService {
    // Clearing this set makes the service refuse guest and user tokens alike from the next call
    // on, which is how tests stage a lost session.
    std::set<QString> valid;
    // Numbers both the token and the user of a guest: the first registration gives "g-1" and
    // "guest-1", the second "g-2" and "guest-2".
    int registrations = 0;
    rt::Micros delay{0};
    QString userId = "u-user";

    // Registering and the account paths need no token. On other paths the token is checked before
    // the path, so an unknown path gives 401 without a valid token and std::nullopt with one.
    std::optional<FakeAnswer> answer(const rt::HttpRequest& r) {
        const QString path = r.url.path();
        FakeAnswer a;
        if (path == "/api/v1/devices/register") {
            const QString token = QStringLiteral("g-%1").arg(++registrations);
            valid.insert(token);
            a = FakeAnswer::json(200, {{"token", token.toStdString()},
                                       {"user", {{"id", "guest-" + std::to_string(registrations)}, {"isGuest", true}}}});
        } else if (path == "/api/v1/auth/login" || path == "/api/v1/auth/reset" || path == "/api/v1/auth/register") {
            // The three account paths hand out the same token, so a second sign-in makes it valid
            // again after the set was cleared.
            valid.insert("u-tok");
            a = FakeAnswer::json(200, {{"token", "u-tok"}, {"user", {{"id", userId.toStdString()}, {"isGuest", false}}}});
        } else {
            QString auth;
            for (const auto& [n, v] : r.headers)
                if (n.compare("authorization", Qt::CaseInsensitive) == 0) auth = QString::fromUtf8(v);
            // "Bearer " is seven characters long, so mid(7) of "Bearer g-1" leaves "g-1". With no
            // such header auth stays empty and the call is refused.
            const bool ok = auth.startsWith("Bearer ") && valid.count(auth.mid(7));
            if (!ok) a = FakeAnswer::json(401, refused());
            else if (path == kProbe) a = FakeAnswer::json(200, {{"ok", true}});
            else if (path == "/api/v1/auth/logout") a = FakeAnswer::status(204);
            else if (path == "/api/v1/auth/forgot") a = FakeAnswer::json(200, rt::Json::object());
            else if (path == "/api/v1/me")
                a = FakeAnswer::json(200, {{"user", {{"id", userId.toStdString()}, {"isGuest", false}, {"name", "Sara"}}}});
            else return std::nullopt;
        }
        return a.after(delay);
    }
};

// GoogleTest builds a new fixture for each test, so each one starts with its own folder, empty
// preferences and a newly made identity.
struct SessionTest : ::testing::Test {
    QTemporaryDir dir;
    rt::FakeClock clock;
    // Takes the address of the clock, so the clock has to be declared before it.
    mtest::FakeHttpClient http{&clock};
    FakeService service;
    MemoryKvStore kv;
    std::unique_ptr<FileSecretStore> secrets;
    std::unique_ptr<mer::ApiClient> api;
    std::unique_ptr<Session> session;
    std::vector<QString> steps;  // the hooks as they ran
    int notified = 0;
    // Empty until the session reports something, which keeps "never reported" apart from a
    // reported false.
    std::optional<bool> online;

    void SetUp() override {
        http.setHandler([this](const rt::HttpRequest& r) { return service.answer(r); });
        secrets = std::make_unique<FileSecretStore>(dir.filePath("secrets.json"));
        mer::ApiClient::Config c;
        c.client = &http;
        c.serverUrl = [] { return QStringLiteral("http://127.0.0.1:9"); };
        // Asked again for the current token through the fixture, not through a captured session,
        // because makeSession() replaces that object. The null check covers the time before the
        // first session exists.
        c.token = [this] { return session ? session->token() : std::nullopt; };
        c.locale = [] { return QStringLiteral("en"); };
        c.region = [] { return std::optional<QString>(); };
        api = std::make_unique<mer::ApiClient>(c);
        makeSession();
    }

    // The session's events as they ran, in `steps`.
    struct Events final : mer::SessionEvents {
        explicit Events(SessionTest* t) : t_(t) {}
        rt::Task<void> pushGarage() override { return step("pushGarage"); }
        rt::Task<void> syncPending() override { return step("syncPending"); }
        rt::Task<void> resetFeeds() override { return step("resetFeeds"); }
        rt::Task<void> syncAll() override { return step("syncAll"); }
        rt::Task<void> stopPush() override { return step("stopPush"); }
        rt::Task<void> dropUserData() override { return step("dropUserData"); }
        void notify() override {
            ++t_->notified;
            t_->steps.push_back("notify");
        }
        void setOnline(bool v) override { t_->online = v; }
        // The name is held as a bare pointer while the coroutine lives, so callers pass string
        // literals.
        rt::Task<void> step(const char* name) {
            t_->steps.push_back(QString::fromLatin1(name));
            co_return;
        }
        SessionTest* t_;
    };
    // Shared by the sessions a test builds one after another, so steps from before a restart stay
    // in the list until the test clears it.
    Events events{this};

    void makeSession() {
        // Stands in for a program restart: the session object is new, while the preferences and
        // the secrets file keep what the last one stored. The new session is built before the old
        // one is destroyed.
        session = std::make_unique<Session>(*api, kv, *secrets, [] { return QStringLiteral("ckb"); },
                                            QStringLiteral("desktop_macos"), events);
        runLive(session->load());
    }

    rt::Task<rt::Json> probe() {
        // The lambda holds the client pointer itself, so the retry that authed() makes calls the
        // same client without going through the fixture.
        mer::ApiClient* a = api.get();
        return session->authed<rt::Json>([a] { return a->call("GET", QStringLiteral("/probe")); });
    }

    // Signs in as the fake service's user and forgets the steps on the way.
    void signIn() {
        // Steps and requests of the sign-in are cleared so tests count only their own. With
        // registrations back at zero, the next guest is "g-1" again.
        runLive(session->login("a@b.test", "pw"));
        steps.clear();
        http.clearRequests();
        service.registrations = 0;
    }

    int requestsTo(const char* path) const { return int(http.requestsTo(QString::fromLatin1(path)).size()); }
    // Looks for the secret as a part of each value, so one buried inside stored JSON is found too.
    // Keys are not searched.
    bool kvHoldsAnywhere(const QString& secret) const {
        for (const auto& [k, v] : kv.values())
            if (v.contains(secret)) return true;
        return false;
    }
};

TEST_F(SessionTest, FirstStartMakesTheIdentityAndLaterStartsReuseIt) {
    // SetUp() has already loaded a session once, so the identity exists before the test body
    // starts.
    const auto id = kv.getString("device.id");
    ASSERT_TRUE(id);
    // The form of a random (version 4) UUID: the third group starts with 4 and the fourth with 8,
    // 9, a or b.
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
                    .match(*id)
                    .hasMatch())
        << id->toStdString();
    const auto secret = secrets->readNow("device.secret");
    ASSERT_TRUE(secret);
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(*secret).hasMatch());
    EXPECT_EQ(session->deviceSecret(), secret);
    EXPECT_FALSE(kvHoldsAnywhere(*secret)) << "the device secret is not a preference";

    makeSession();
    EXPECT_EQ(session->deviceId(), id);
    EXPECT_EQ(session->deviceSecret(), secret);

    // An id without its secret: both are made anew.
    secrets->writeNow("device.secret", std::nullopt);
    makeSession();
    EXPECT_NE(session->deviceId(), id);
    EXPECT_NE(session->deviceSecret(), secret);
    // The new pair must reach both stores, or the next start would find an id and a secret that do
    // not belong together.
    EXPECT_EQ(kv.getString("device.id"), session->deviceId());
    EXPECT_EQ(secrets->readNow("device.secret"), session->deviceSecret());
}

// The program's store on a first start, while it creates its file.
using SlowIdentityKv = mtest::LaggingKvStore;

TEST_F(SessionTest, ANewIdentityIsStoredBehindTheStartAndBeforeTheServiceSeesIt) {
    SlowIdentityKv slow(clock, rt::seconds(1));
    // The slow store starts empty, but the secrets file still holds the secret SetUp() made. It is
    // removed so that this start finds neither half of an identity.
    secrets->writeNow("device.secret", std::nullopt);
    int failures = 1;
    slow.inner.onWrite = [&failures](const QString&, const QString& key) {
        // The first write of the id sees 1 and throws, leaving 0. The second sees 0 and goes
        // through, so exactly one attempt fails.
        if (key == "device.id" && failures-- > 0) throw std::runtime_error("disk full");
    };
    // One entry for each registration request, taken as it arrives: true if both id and secret
    // were stored by then. An empty list means nothing was registered.
    std::vector<bool> storedAtRegistration;
    http.setHandler([&](const rt::HttpRequest& r) {
        if (r.url.path() == "/api/v1/devices/register")
            storedAtRegistration.push_back(slow.getString("device.id").has_value() &&
                                           secrets->readNow("device.secret").has_value());
        return service.answer(r);
    });
    // Built by hand because makeSession() would use the fixture's own preferences, not the slow
    // store.
    session = std::make_unique<Session>(*api, slow, *secrets, [] { return QStringLiteral("ckb"); },
                                        QStringLiteral("desktop_macos"), events);

    // The start does not wait for the store.
    const rt::Instant started = clock.now();
    // The store lags by a second on this clock, so a clock that has not moved shows that load()
    // returned without waiting for it. The id is then known in memory but not yet stored.
    runFaked(clock, session->load());
    EXPECT_EQ(clock.now(), started);
    ASSERT_TRUE(session->deviceId());
    EXPECT_FALSE(slow.getString("device.id"));

    // The identity could not be stored: it is not sent, and the call fails.
    EXPECT_ANY_THROW(runFaked(clock, probe()));
    EXPECT_TRUE(storedAtRegistration.empty());
    EXPECT_FALSE(slow.getString("device.id"));

    // The next call stores it again, then registers it.
    EXPECT_EQ(runFaked(clock, probe())["ok"], true);
    EXPECT_EQ(storedAtRegistration, std::vector<bool>{true});
    EXPECT_EQ(slow.getString("device.id"), session->deviceId());
    EXPECT_EQ(secrets->readNow("device.secret"), session->deviceSecret());
    const rt::Json body = rt::parseJson(http.requestsTo("/api/v1/devices/register").at(0).body);
    // The failed write must not lead to another identity: the id sent is the one the session has
    // held since the start.
    EXPECT_EQ(body["deviceId"], session->deviceId()->toStdString());
}

TEST_F(SessionTest, FirstCallRegistersTheDeviceAndKeepsTheTokenOutOfThePreferences) {
    EXPECT_EQ(runLive(probe())["ok"], true);
    ASSERT_EQ(requestsTo("/api/v1/devices/register"), 1);
    const rt::Json body = rt::parseJson(http.requestsTo("/api/v1/devices/register")[0].body);
    EXPECT_EQ(body["deviceId"], session->deviceId()->toStdString());
    // The registration carries the session's own locale; the client's locale callback says "en".
    EXPECT_EQ(body["locale"], "ckb");
    EXPECT_EQ(session->token(), QString("g-1"));
    EXPECT_EQ(secrets->readNow("auth.token"), QString("g-1"));
    EXPECT_FALSE(kv.getString("auth.token"));
    EXPECT_FALSE(kvHoldsAnywhere("g-1"));
    EXPECT_EQ(kv.getJson("auth.user").value()["id"], "guest-1");

    // A restart resumes the same session without registering.
    makeSession();
    http.clearRequests();
    runLive(probe());
    EXPECT_EQ(requestsTo("/api/v1/devices/register"), 0);
    EXPECT_EQ(session->user()->id, "guest-1");
}

TEST_F(SessionTest, RefusedGuestTokenRegistersOnceAndRetriesOnce) {
    runLive(probe());
    // The stored "g-1" now gets a 401. One registration brings "g-2" and the call is sent again,
    // which makes two probes in all.
    service.valid.clear();  // the service forgot every session
    http.clearRequests();
    EXPECT_EQ(runLive(probe())["ok"], true);
    EXPECT_EQ(requestsTo("/api/v1/devices/register"), 1);
    EXPECT_EQ(requestsTo("/api/v1/probe"), 2);
    EXPECT_EQ(session->token(), QString("g-2"));
    EXPECT_EQ(session->user()->id, "guest-2");
    EXPECT_EQ(secrets->readNow("auth.token"), QString("g-2"));

    // Refused again after the repair: the refusal reaches the caller.
    http.clearRequests();
    http.setHandler([this](const rt::HttpRequest& r) -> std::optional<FakeAnswer> {
        // Refuses the probe whatever its token while registration still works, so the repair
        // succeeds and the retry fails. The counts below show that no second repair follows.
        if (r.url.path() == kProbe) return FakeAnswer::json(401, refused());
        return service.answer(r);
    });
    try {
        runLive(probe());
        FAIL() << "no refusal";
    } catch (const ApiException& e) {
        EXPECT_EQ(e.code(), "unauthenticated");
    }
    EXPECT_EQ(requestsTo("/api/v1/devices/register"), 1);
    EXPECT_EQ(requestsTo("/api/v1/probe"), 2);
}

// Takes the tasks by value so that they live in this coroutine until both are done. Returns how
// many calls succeeded, 2 if both did.
rt::Task<int> both(rt::Task<rt::Json> a, rt::Task<rt::Json> b) {
    const rt::Json ra = co_await std::move(a);
    const rt::Json rb = co_await std::move(b);
    co_return int(ra["ok"] == true) + int(rb["ok"] == true);
}

TEST_F(SessionTest, CallsRefusedTogetherRegisterOnce) {
    runLive(probe());
    service.valid.clear();
    // Holds each answer back for 20 ms of fake time, so both calls are under way before either
    // learns of its refusal.
    service.delay = std::chrono::milliseconds(20);
    http.clearRequests();
    auto a = probe();
    auto b = probe();
    EXPECT_EQ(runFaked(clock, both(std::move(a), std::move(b))), 2);
    EXPECT_EQ(requestsTo("/api/v1/devices/register"), 1);
    // Two refused probes and two retries, around a single registration.
    EXPECT_EQ(requestsTo("/api/v1/probe"), 4);

    // Two first calls of a fresh install also share one registration.
    rt::waitFor(kv.remove("auth.user"));
    // Token and user are both gone while the device identity stays, so the new session has to
    // register before its first call.
    secrets->writeNow("auth.token", std::nullopt);
    makeSession();
    http.clearRequests();
    auto c = probe();
    auto d = probe();
    EXPECT_EQ(runFaked(clock, both(std::move(c), std::move(d))), 2);
    EXPECT_EQ(requestsTo("/api/v1/devices/register"), 1);
}

TEST_F(SessionTest, SignedInUsersRefusedTokenEndsTheSessionVisibly) {
    signIn();
    ASSERT_TRUE(session->signedIn());
    service.valid.clear();
    const int before = notified;
    try {
        runLive(probe());
        FAIL() << "no refusal";
    } catch (const ApiException& e) {
        EXPECT_EQ(e.code(), "unauthenticated");
    }
    // No silent guest: nothing registered, nothing dropped, the user asked to sign in.
    EXPECT_EQ(requestsTo("/api/v1/devices/register"), 0);
    // Only the token is dropped. The user stays known, so a later sign-in can be matched against
    // the one whose data is still here.
    EXPECT_TRUE(session->needsSignIn());
    EXPECT_GT(notified, before);
    EXPECT_EQ(session->user()->id, "u-user");
    EXPECT_FALSE(session->token());
    EXPECT_FALSE(secrets->readNow("auth.token"));
    EXPECT_TRUE(std::find(steps.begin(), steps.end(), "dropUserData") == steps.end());

    // Later calls, and a restart, stay ended without reaching the service.
    http.clearRequests();
    EXPECT_THROW(runLive(probe()), ApiException);
    makeSession();
    EXPECT_TRUE(session->needsSignIn());
    EXPECT_THROW(runLive(probe()), ApiException);
    // The count covers the call before the restart and the one after it: both exceptions were
    // raised without a request.
    EXPECT_EQ(http.requests().size(), 0);

    // The same user signs in again: the data stays and syncs under the new session.
    steps.clear();
    runLive(session->login("a@b.test", "pw"));
    EXPECT_FALSE(session->needsSignIn());
    EXPECT_FALSE(kv.getString("auth.ended"));
    // Unlike a sign-in from a live guest session, this one runs neither pushGarage nor
    // syncPending.
    EXPECT_EQ(steps, (std::vector<QString>{"resetFeeds", "notify", "syncAll"}));
    EXPECT_EQ(runLive(probe())["ok"], true);
}

TEST_F(SessionTest, SomeoneElseSigningInAfterTheEndDoesNotInheritTheData) {
    signIn();
    rt::waitFor(kv.setString("ai.consent", "1"));
    service.valid.clear();
    EXPECT_THROW(runLive(probe()), ApiException);
    service.userId = "u-other";
    steps.clear();
    runLive(session->login("other@b.test", "pw"));
    // The old user's data must go before the feeds are reset and listeners are told, or they could
    // still show it.
    EXPECT_EQ(steps, (std::vector<QString>{"dropUserData", "resetFeeds", "notify", "syncAll"}));
    // The hooks here only record their names, so it is the session itself that removes the
    // consent.
    EXPECT_FALSE(kv.getString("ai.consent"));
    EXPECT_EQ(session->user()->id, "u-other");
}

TEST_F(SessionTest, LoginRunsItsStepsInOrderAndAFailureKeepsTheSession) {
    runLive(probe());
    http.clearRequests();
    runLive(session->login("0770 123", "pw"));
    EXPECT_EQ(steps, (std::vector<QString>{"pushGarage", "syncPending", "resetFeeds", "notify", "syncAll"}));
    // What the user typed goes out unchanged under "email", even when it looks like a phone
    // number.
    EXPECT_EQ(rt::parseJson(http.requestsTo("/api/v1/auth/login")[0].body),
              rt::parseJson(std::string_view(R"({"email":"0770 123","password":"pw"})")));
    EXPECT_EQ(session->token(), QString("u-tok"));
    EXPECT_TRUE(session->signedIn());

    // A refused sign-in leaves the session as it was.
    http.setHandler([this](const rt::HttpRequest& r) -> std::optional<FakeAnswer> {
        if (r.url.path() == "/api/v1/auth/reset")
            return FakeAnswer::json(400, {{"error", {{"code", "invalid_code"}}}});
        return service.answer(r);
    });
    steps.clear();
    try {
        runLive(session->resetPassword("a@b.test", "000000", "new", true));
        FAIL() << "no failure";
    } catch (const ApiException& e) {
        EXPECT_EQ(e.code(), "invalid_code");
    }
    EXPECT_EQ(session->token(), QString("u-tok"));
    // These two steps run before the request is sent, so a refusal cannot undo them. The remaining
    // steps wait for a successful answer.
    EXPECT_EQ(steps, (std::vector<QString>{"pushGarage", "syncPending"}));
}

TEST_F(SessionTest, RegisterAccountAndForgotPassword) {
    runLive(session->registerAccount(std::nullopt, "pw", "Ali", std::nullopt));
    EXPECT_EQ(steps, (std::vector<QString>{"pushGarage", "notify", "syncAll"}));
    const auto sent = http.requestsTo("/api/v1/auth/register");
    ASSERT_EQ(sent.size(), 1);
    // The two absent values are left out of the body, not sent as null.
    EXPECT_EQ(rt::parseJson(sent[0].body), rt::parseJson(std::string_view(R"({"password":"pw","name":"Ali"})")));
    EXPECT_TRUE(session->signedIn());
    // The service answers with an empty object, so this number comes from the session's side.
    EXPECT_EQ(runLive(session->forgotPassword("a@b.test")), 15);
}

TEST_F(SessionTest, LogoutDropsTheUserAndTheirConsentAndRegistersAGuest) {
    signIn();
    rt::waitFor(kv.setString("ai.consent", "1"));

    // Offline: the failure reaches the screen and nothing is dropped.
    http.setHandler([this](const rt::HttpRequest& r) -> std::optional<FakeAnswer> {
        if (r.url.path() == "/api/v1/auth/logout") return FakeAnswer::fail("connection_refused");
        return service.answer(r);
    });
    // A failed connection is treated unlike a 401: the sign-out stops before token, consent or
    // data are touched, so the user can try again.
    EXPECT_THROW(runLive(session->logout()), NetworkException);
    EXPECT_EQ(session->token(), QString("u-tok"));
    EXPECT_EQ(kv.getString("ai.consent"), QString("1"));
    EXPECT_TRUE(std::find(steps.begin(), steps.end(), "dropUserData") == steps.end());

    // The service no longer knowing the session does not stop the sign-out.
    http.setHandler([this](const rt::HttpRequest& r) -> std::optional<FakeAnswer> {
        if (r.url.path() == "/api/v1/auth/logout") return FakeAnswer::json(401, refused());
        return service.answer(r);
    });
    steps.clear();
    runLive(session->logout());
    // Push is stopped and a last sync is run before the user's data is dropped; in the other order
    // there would be nothing left to sync.
    EXPECT_EQ(steps, (std::vector<QString>{"stopPush", "syncAll", "dropUserData", "notify", "notify"}));
    EXPECT_FALSE(kv.getString("ai.consent"));
    EXPECT_EQ(session->token(), QString("g-1"));
    EXPECT_TRUE(session->user()->isGuest);
    EXPECT_EQ(secrets->readNow("auth.token"), QString("g-1"));
}

TEST_F(SessionTest, ForgettingOfflineLeavesNoSessionAndSetsOffline) {
    signIn();
    http.setHandler([](const rt::HttpRequest&) { return std::optional<FakeAnswer>(FakeAnswer::fail("timeout")); });
    runLive(session->forgetSession());
    // An empty optional does not equal false, so this passes only if setOnline(false) was really
    // called. The failed registration is reported this way and not thrown.
    EXPECT_EQ(online, false);
    EXPECT_FALSE(session->token());
    EXPECT_FALSE(session->user());
    EXPECT_FALSE(secrets->readNow("auth.token"));
    EXPECT_FALSE(kv.getString("auth.user"));
    // The next signed call makes the guest session.
    http.setHandler([this](const rt::HttpRequest& r) { return service.answer(r); });
    EXPECT_EQ(runLive(probe())["ok"], true);
    EXPECT_EQ(session->token(), QString("g-1"));
}

TEST_F(SessionTest, RefreshUserKeepsOnlyTheSameUser) {
    signIn();
    runLive(session->refreshUser());
    // The sign-in answer carried no name, so this one can only have come from the refresh.
    EXPECT_EQ(session->user()->name, QString("Sara"));
    EXPECT_EQ(kv.getJson("auth.user").value()["name"], "Sara");
    EXPECT_EQ(steps, (std::vector<QString>{"notify"}));

    // The session changed hands meanwhile: nothing of the answer is kept.
    service.userId = "u-other";
    steps.clear();
    runLive(session->refreshUser());
    EXPECT_EQ(session->user()->id, "u-user");
    EXPECT_TRUE(steps.empty());

    // Failures are ignored.
    http.setHandler([](const rt::HttpRequest&) { return std::optional<FakeAnswer>(FakeAnswer::fail("timeout")); });
    runLive(session->refreshUser());
    EXPECT_EQ(session->user()->id, "u-user");
}

}  // namespace
