// The server inbox, its background check, and the desktop notice scheduler.
#include "lib/core/storage/kv_store.h"
#include "lib/core/notices/notice_scheduler.h"
#include "lib/core/notices/server_inbox.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace inbox_test {

using mer::InboxMessage;
using mer::ServerInbox;
using rt::Json;

Json j(const char* text) { return rt::parseJson(std::string_view(text)); }

// The title follows from the id, while body and vehicleId keep their defaults, so a test that
// needs either sets it afterwards.
InboxMessage msg(qint64 id, const char* type = "", bool delivered = false) {
    InboxMessage m;
    m.id = id;
    m.type = QString::fromLatin1(type);
    m.title = QStringLiteral("Title %1").arg(id);
    m.delivered = delivered;
    return m;
}

// Keeps the order of the list, so comparing the result checks the sorting as well as the choice of
// messages.
std::vector<qint64> idsOf(const std::vector<InboxMessage>& list) {
    std::vector<qint64> out;
    for (const auto& m : list) out.push_back(m.id);
    return out;
}

// Everything advance() works from is passed in, so the rows need neither a store nor a scheduler.
TEST(ServerInbox, AdvanceChoosesTheNewestUnseenMessages) {
    struct Case {
        const char* what;
        std::vector<InboxMessage> messages;
        // Empty means that no mark was recorded yet, which differs from a mark of 0: after 0, a
        // message with id 1 is already new and gets shown.
        std::optional<qint64> lastShown;
        bool pushOn;
        std::vector<qint64> shown;
        // The mark to record next. It also covers messages that were passed over, so they do not
        // come back later.
        qint64 highest;
    };
    // In the row with ids 8 to 12 and a mark of 7, all five are unseen, the newest three are taken
    // and come out ascending as 10, 11, 12. The new mark is 12, so 8 and 9 are given up for good.
    // An unknown type such as "x" is shown like a message without a type.
    const Case cases[] = {
        {"first delivery shows nothing", {msg(5), msg(6), msg(7)}, std::nullopt, false, {}, 7},
        {"first delivery of nothing", {}, std::nullopt, false, {}, 0},
        {"only the newest three", {msg(8), msg(9), msg(10), msg(11), msg(12)}, 7, false, {10, 11, 12}, 12},
        {"out of order, sorted", {msg(12), msg(9), msg(11)}, 7, false, {9, 11, 12}, 12},
        {"seen ones stay seen", {msg(6), msg(7), msg(8)}, 7, false, {8}, 8},
        {"planned kinds are never shown", {msg(8, "reminder_due"), msg(9, "document_expiring"), msg(10, "x")}, 7,
         false, {10}, 10},
        {"only a planned kind still raises the mark", {msg(9, "reminder_due")}, 7, false, {}, 9},
        {"delivered by push, push on", {msg(8, "", true), msg(9)}, 7, true, {9}, 9},
        {"delivered by push, push off", {msg(8, "", true), msg(9)}, 7, false, {8, 9}, 9},
        {"older messages never lower the mark", {msg(3)}, 7, false, {}, 7},
    };
    for (const Case& c : cases) {
        const mer::InboxStep step = ServerInbox::advance(c.messages, c.lastShown, c.pushOn);
        EXPECT_EQ(idsOf(step.show), c.shown) << c.what;
        EXPECT_EQ(step.highest, c.highest) << c.what;
    }
}

// A message needs a whole-number id and a title. That drops the text id "2", the untitled 3, the
// real number 4.0 and the bare string. Id 6 stays, because an empty title is still a title and
// data of the wrong kind does not spoil the message.
TEST(ServerInbox, ParseKeepsWellFormedMessagesOnly) {
    const auto messages = InboxMessage::parse(j(R"({"data": [
        {"id": 1, "title": "Joined", "type": "vehicle_member_joined", "body": "Sara joined",
         "data": {"vehicleId": "v-9"}, "delivered": true},
        {"id": "2", "title": "text id"},
        {"id": 3},
        {"id": 4.0, "title": "real id"},
        {"id": 5, "title": "numbers", "type": 7, "body": 2.5, "data": {"vehicleId": 12}, "delivered": "true"},
        "not an object",
        {"id": 6, "title": "", "data": "x"}
    ]})"));
    // Stops the test on a mismatch, since the lines below index three elements.
    ASSERT_EQ(idsOf(messages), (std::vector<qint64>{1, 5, 6}));
    EXPECT_EQ(messages[0].type, "vehicle_member_joined");
    EXPECT_EQ(messages[0].body, "Sara joined");
    EXPECT_EQ(messages[0].vehicleId, "v-9");
    EXPECT_TRUE(messages[0].delivered);
    // Numbers in type and body become text, 7 as "7" and 2.5 as "2.5". The vehicleId and delivered
    // fields are stricter: the number 12 counts as no vehicle, and the text "true" does not count
    // as delivered.
    EXPECT_EQ(messages[1].type, "7");
    EXPECT_EQ(messages[1].body, "2.5");
    EXPECT_FALSE(messages[1].vehicleId);
    EXPECT_FALSE(messages[1].delivered);
    EXPECT_EQ(messages[2].type, "");
    EXPECT_EQ(messages[2].title, "");

    // A reply without a list under "data" gives an empty result and does not throw, whether the
    // key is absent, holds a single object, or the root itself is an array.
    EXPECT_TRUE(InboxMessage::parse(j(R"({"items": []})")).empty());
    EXPECT_TRUE(InboxMessage::parse(j(R"({"data": {"id": 1, "title": "t"}})")).empty());
    EXPECT_TRUE(InboxMessage::parse(j("[]")).empty());
}

// The text before the colon names the place to open and the rest its subject. A joined member
// leads to sharing only when the vehicle is known; without one it falls back to the inbox entry,
// as an unlisted type does.
TEST(ServerInbox, PayloadLeadsWhereTheMessageIsAbout) {
    InboxMessage joined = msg(4, "vehicle_member_joined");
    joined.vehicleId = QStringLiteral("car-1");
    InboxMessage joinedNoCar = msg(5, "vehicle_member_joined");
    EXPECT_EQ(ServerInbox::payloadOf(joined), "sharing:car-1");
    EXPECT_EQ(ServerInbox::payloadOf(joinedNoCar), "inbox:5");
    EXPECT_EQ(ServerInbox::payloadOf(msg(6, "car_screen_linked")), "devices:-");
    EXPECT_EQ(ServerInbox::payloadOf(msg(7, "news")), "inbox:7");
}

// The mask clears the top bit, so the id is never negative as an int. The hash of "inbox:1" has
// that bit clear already and passes through unchanged.
TEST(ServerInbox, NoticeIdIsTheMaskedHashOfTheKey) {
    // 32-bit FNV-1a of the seven code units of "inbox:1" is 0x2c7def06.
    EXPECT_EQ(mer::noticeId(u"inbox:1"), 0x2c7def06);
    // With no input the hash stays at its starting value, 0x811c9dc5. Its top bit is set, so here
    // the mask does change the result, to 0x011c9dc5.
    EXPECT_EQ(mer::noticeId(u""), int(0x811c9dc5u & 0x7fffffffu));
    // The id depends on the text alone, so the same key gives the same id whether it comes from a
    // literal or a QString.
    EXPECT_EQ(mer::noticeId(u"doc:a:2025-01-01:7"), mer::noticeId(QStringLiteral("doc:a:2025-01-01:7")));
    EXPECT_NE(mer::noticeId(u"inbox:1"), mer::noticeId(u"inbox:2"));
    // Code units above 0xff take part whole.
    EXPECT_NE(mer::noticeId(u"ai:سيارة"), mer::noticeId(u"ai:"));
}

// googletest builds a new fixture for each test, so a test starts without a mark and with a
// scheduler that has not been granted permission. Tests that expect notices must ask for it first.
class InboxDelivery : public ::testing::Test {
protected:
    // Runs the delivery to its end and returns how many notices were shown. Repeated calls share
    // kv, so a later call goes on from the mark the earlier one left.
    int deliver(const char* reply) {
        return rt::waitFor(ServerInbox::deliver(j(reply), kv, scheduler, now));
    }
    // The mark is stored as decimal text, hence the string comparisons in the tests. No value
    // means nothing was delivered yet.
    std::optional<QString> lastShown() const { return kv.getString(QStringLiteral("inbox.lastShown")); }

    // With a mark of 7 the three shown are 10, 11 and 12, picked so that they cover an inbox, a
    // devices and a sharing payload.
    static constexpr const char* kEightToTwelve = R"({"data": [
        {"id": 8, "title": "t8"}, {"id": 9, "title": "t9"}, {"id": 10, "title": "t10", "body": "b10"},
        {"id": 11, "title": "t11", "type": "car_screen_linked"},
        {"id": 12, "title": "t12", "type": "vehicle_member_joined", "data": {"vehicleId": "v1"}}]})";

    mer::MemoryKvStore kv;
    mer::SilentNoticeScheduler scheduler = mer::SilentNoticeScheduler::memoryOnly();
    // A fixed instant, so the time inside a shown notice can be compared exactly.
    rt::Instant now = rt::Instant::fromMicros(1767225600000000LL);
};

TEST_F(InboxDelivery, FirstDeliveryOnlyRecordsWhereItIs) {
    // The ids arrive as 5, 7, 6, so the recorded 7 must be the greatest id and not the last one in
    // the reply.
    EXPECT_EQ(deliver(R"({"data": [{"id": 5, "title": "a"}, {"id": 7, "title": "c"}, {"id": 6, "title": "b"}]})"), 0);
    EXPECT_EQ(lastShown(), "7");
    EXPECT_TRUE(scheduler.shown().empty());
}

TEST_F(InboxDelivery, ShowsTheNewestThreeAsNotices) {
    rt::waitFor(kv.setString(QStringLiteral("inbox.lastShown"), QStringLiteral("7")));
    // Without this the delivery would return 0 and show nothing, though the mark would still move.
    rt::waitFor(scheduler.askPermission());
    EXPECT_EQ(deliver(kEightToTwelve), 3);
    EXPECT_EQ(lastShown(), "12");
    const auto& shown = scheduler.shown();
    ASSERT_EQ(shown.size(), 3u);
    // Compares the whole notice. Its id is the hash of the same "inbox:10" text that serves as its
    // payload, and its time is the one handed to deliver().
    EXPECT_EQ(shown[0], (mer::ScheduledNotice{mer::noticeId(u"inbox:10"), now, "t10", "b10", "inbox:10"}));
    EXPECT_EQ(shown[1].payload, "devices:-");
    EXPECT_EQ(shown[2].payload, "sharing:v1");
    EXPECT_EQ(shown[2].body, "");

    // The same reply again shows nothing more.
    EXPECT_EQ(deliver(kEightToTwelve), 0);
    // The mark is now 12 and no id in the reply is above it.
    EXPECT_EQ(scheduler.shown().size(), 3u);
}

TEST_F(InboxDelivery, NotAllowedShowsNothingButMovesOn) {
    rt::waitFor(kv.setString(QStringLiteral("inbox.lastShown"), QStringLiteral("7")));
    EXPECT_EQ(deliver(kEightToTwelve), 0);
    EXPECT_TRUE(scheduler.shown().empty());
    EXPECT_EQ(lastShown(), "12");  // not offered again
}

TEST_F(InboxDelivery, PushRegisteredSkipsWhatPushDelivered) {
    rt::waitFor(kv.setString(QStringLiteral("inbox.lastShown"), QStringLiteral("7")));
    // A stored push.sent is what makes the delivery treat push as registered. Message 8 is then
    // left to push and 9 is shown here.
    rt::waitFor(kv.setString(QStringLiteral("push.sent"), QStringLiteral("token-hash")));
    rt::waitFor(scheduler.askPermission());
    EXPECT_EQ(deliver(R"({"data": [{"id": 8, "title": "a", "delivered": true}, {"id": 9, "title": "b"}]})"), 1);
    EXPECT_EQ(scheduler.shown().at(0).title, "b");
}

TEST_F(InboxDelivery, AReplyWithoutDataRecordsZeroOrKeepsTheMark) {
    // No mark exists yet, so the missing list is recorded as 0. That ends the first-delivery
    // state, and message 1 below is shown instead of merely recorded.
    EXPECT_EQ(deliver(R"({"items": []})"), 0);
    EXPECT_EQ(lastShown(), "0");  // so the next delivery already shows the newest
    rt::waitFor(scheduler.askPermission());
    EXPECT_EQ(deliver(R"({"data": [{"id": 1, "title": "first"}]})"), 1);

    rt::waitFor(kv.setString(QStringLiteral("inbox.lastShown"), QStringLiteral("40")));
    // With a mark in place, an empty reply must not reset it to 0, or old messages would be shown
    // again.
    EXPECT_EQ(deliver("{}"), 0);
    EXPECT_EQ(lastShown(), "40");

    // A mark that is not a number counts as a first delivery.
    rt::waitFor(kv.setString(QStringLiteral("inbox.lastShown"), QStringLiteral("lots")));
    // The unreadable mark is replaced by 41 without showing message 41, just as on a first
    // delivery.
    EXPECT_EQ(deliver(R"({"data": [{"id": 41, "title": "t"}]})"), 0);
    EXPECT_EQ(lastShown(), "41");
}

// --- the background check ------------------------------------------------------

class BackgroundCheck : public ::testing::Test {
protected:
    // Sets up all that a check needs: reminders on, a server address, a sign-in, a mark and
    // permission to show. Tests then spoil one condition at a time, so a result of 0 can be traced
    // to that condition. The address is stored with a trailing slash, which must not end up
    // doubled in the request path.
    BackgroundCheck() {
        set("prefs.phoneReminders", "1");
        set("state.serverUrl", server.url(QStringLiteral("/")).toString() + "/");
        set("auth.token", "tok-123");
        set("inbox.lastShown", "7");
        rt::waitFor(scheduler.askPermission());
    }
    void set(const char* key, const QString& value) { rt::waitFor(kv.setString(QString::fromLatin1(key), value)); }
    // Takes the client as an argument, so a test can use a fake whose delays follow the fake
    // clock. The overload without one goes through the real Qt client to the loopback server.
    int check(rt::HttpClient& client) { return rt::waitFor(ServerInbox::checkInBackground(kv, scheduler, client, clock)); }
    int check() { return check(*http); }

    // Members are destroyed in reverse order, so the client goes away before the server it talks
    // to.
    mtest::LoopbackHttpServer server;
    std::unique_ptr<rt::HttpClient> http = rt::makeQtHttpClient();
    mer::MemoryKvStore kv;
    mer::SilentNoticeScheduler scheduler = mer::SilentNoticeScheduler::memoryOnly();
    // Stands still unless a test advances it, so the time limit of a check does not run out during
    // loopback requests.
    rt::FakeClock clock;
};

TEST_F(BackgroundCheck, FetchesWithTheStoredSignInAndDelivers) {
    set("prefs.serverUrl", "http://127.0.0.1:1");  // the address in use wins
    set("prefs.locale", "fr");
    server.on("/api/v1/me/notifications", mtest::ScriptedReply::ok(R"({"data": [{"id": 9, "title": "Salut"}]})",
                                                                    "application/json"));
    // Message 9 is above the mark of 7. Had the check used the settings address instead, the
    // loopback server would have seen no request.
    EXPECT_EQ(check(), 1);
    ASSERT_EQ(server.requests().size(), 1);
    const auto& r = server.requests().first();
    EXPECT_EQ(r.requestLine, "GET /api/v1/me/notifications HTTP/1.1");
    EXPECT_EQ(r.header("accept"), "application/json");
    EXPECT_EQ(r.header("authorization"), "Bearer tok-123");
    EXPECT_EQ(r.header("accept-language"), "fr");
    EXPECT_EQ(kv.getString(QStringLiteral("inbox.lastShown")), "9");
    EXPECT_EQ(scheduler.shown().at(0).at, clock.now());

    // "system" sends no language; the settings address serves when none is in use.
    set("prefs.locale", "system");
    set("state.serverUrl", "");
    set("prefs.serverUrl", server.url(QStringLiteral("/")).toString());
    // The same reply comes back, but the mark is already 9. The request is still sent, which is
    // what the next lines look at.
    EXPECT_EQ(check(), 0);
    ASSERT_EQ(server.requests().size(), 2);
    // No language of the system's either: the transport is told to name none ("*", any).
    EXPECT_EQ(server.requests().at(1).header("accept-language"), "*");
}

// A fake client is used because it exposes the request as handed to the transport, including the
// flag that never appears as a header.
TEST_F(BackgroundCheck, AnEmptyAddressInUseFallsBackToTheSettingsAddress) {
    mtest::FakeHttpClient fake(&clock);
    fake.setFallback(mtest::FakeAnswer::json(200, j(R"({"data": [{"id": 9, "title": "t"}]})")));
    set("state.serverUrl", "");
    set("prefs.serverUrl", "https://api.example.test/");
    set("prefs.locale", "system");
    EXPECT_EQ(check(fake), 1);
    ASSERT_EQ(fake.requests().size(), 1);
    const rt::HttpRequest& r = fake.requests().first();
    EXPECT_EQ(r.url, QUrl(QStringLiteral("https://api.example.test/api/v1/me/notifications")));
    // A language could get in through this flag or through an explicit header, so both are
    // checked.
    EXPECT_FALSE(r.systemAcceptLanguage);
    for (const auto& h : r.headers) EXPECT_NE(h.first.toLower(), "accept-language");
}

// Plain http to a private network address counts as remote; loopback by name, IPv4 or IPv6 does
// not. Where the token is withheld the request still goes out, just without the header.
TEST_F(BackgroundCheck, TheSignInGoesOnlyOverHttpsOrToThisMachine) {
    struct Case {
        const char* server;
        bool token;
    };
    const Case cases[] = {
        {"http://api.example.test", false}, {"http://192.168.0.10:8080/", false}, {"http://10.0.0.1", false},
        {"https://api.example.test", true}, {"http://127.0.0.1:8080", true},      {"http://localhost:8080", true},
        {"http://[::1]:8080", true},
    };
    for (const Case& c : cases) {
        // A new client for each row keeps first() pointing at that row's request.
        mtest::FakeHttpClient fake(&clock);
        fake.setFallback(mtest::FakeAnswer::json(200, j(R"({"data": []})")));
        set("state.serverUrl", QString::fromLatin1(c.server));
        check(fake);
        ASSERT_EQ(fake.requests().size(), 1) << c.server;
        // Stays empty when no such header is found, which is what the rows without a token expect.
        QByteArray authorization;
        for (const auto& h : fake.requests().first().headers)
            if (h.first.toLower() == "authorization") authorization = h.second;
        EXPECT_EQ(authorization, c.token ? QByteArray("Bearer tok-123") : QByteArray()) << c.server;
    }
}

TEST_F(BackgroundCheck, RepeatedChecksLeaveNothingBehind) {
    // Answered, timed out, failed and refused checks, many times over: every
    // one ends, and the waiting check never touches a freed race.
    mtest::FakeHttpClient fake(&clock);
    // Counts requests across all checks, so the four kinds of answer take turns.
    int n = 0;
    fake.setHandler([&n](const rt::HttpRequest&) -> std::optional<mtest::FakeAnswer> {
        switch (n++ % 4) {
        case 0: return mtest::FakeAnswer::json(200, j(R"({"data": [{"id": 9, "title": "t"}]})"));
        // Comes 5 seconds after the check has given up, while later checks are already running.
        case 1: return mtest::FakeAnswer::json(200, j(R"({"data": []})")).after(rt::seconds(25));
        case 2: return mtest::FakeAnswer::status(500);
        default: return mtest::FakeAnswer::json(200, j(R"({"data": []})")).after(rt::seconds(3));
        }
    });
    for (int i = 0; i < 40; ++i) {
        rt::Task<int> running = ServerInbox::checkInBackground(kv, scheduler, fake, clock);
        // Thirty steps of one second go past the 20-second limit, so even the unanswered check
        // must end within the loop. It stops early once the task is ready.
        for (int step = 0; step < 30 && !running.isReady(); ++step) clock.advance(rt::seconds(1));
        ASSERT_TRUE(running.isReady()) << i;
        // Only finishing matters here. The first check returns 1 for message 9, while later ones
        // return 0 because the mark has passed it.
        EXPECT_GE(rt::waitFor(std::move(running)), 0);
    }
    // Check 37 is the last one to time out. Its answer is due 25 seconds after its start; the
    // check ended at 20, check 38 takes no time and check 39 takes 3, so 2 seconds are still open
    // when the loop ends.
    clock.advance(rt::seconds(30));  // the late answers arrive after their checks ended
    // One request per check: neither a 500 nor a timeout leads to a retry.
    EXPECT_EQ(fake.requests().size(), 40);
    // Checks against the real client and the loopback server, too.
    server.on("/api/v1/me/notifications", mtest::ScriptedReply::ok(R"({"data": [{"id": 10, "title": "t"}]})"));
    for (int i = 0; i < 10; ++i) EXPECT_GE(check(), 0);
    EXPECT_EQ(server.requests().size(), 10);
}

TEST_F(BackgroundCheck, SendsNothingWithoutRemindersAddressOrSignIn) {
    struct Case {
        const char* key;
        const char* value;
    };
    // An empty state.serverUrl leaves no address at all here, because this test never sets
    // prefs.serverUrl to fall back on.
    const Case cases[] = {{"prefs.phoneReminders", "0"}, {"auth.token", ""}, {"state.serverUrl", ""}};
    for (const Case& c : cases) {
        // Kept so the row can put it back; otherwise the next row would have two conditions
        // spoiled. The constructor stored all three keys, so there is a value to restore.
        const auto before = kv.getString(QString::fromLatin1(c.key));
        set(c.key, QString::fromLatin1(c.value));
        EXPECT_EQ(check(), 0) << c.key;
        set(c.key, *before);
    }
    // A missing setting counts as off, the same as "0".
    rt::waitFor(kv.remove(QStringLiteral("prefs.phoneReminders")));
    EXPECT_EQ(check(), 0);
    // A result of 0 could also come from a failed request, so the absence of requests is checked
    // separately.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(BackgroundCheck, AnyFailureAnswersZeroAndKeepsTheMark) {
    struct Case {
        const char* what;
        mtest::ScriptedReply reply;
    };
    // The 401 carries a well-formed message 9 on purpose: if the body were read in spite of the
    // status, the mark would move to 9.
    const Case cases[] = {
        {"401", mtest::ScriptedReply::withStatus(401, R"({"data": [{"id": 9, "title": "t"}]})")},
        {"500", mtest::ScriptedReply::withStatus(500)},
        {"not JSON", mtest::ScriptedReply::ok("<html>", "text/html")},
        {"dropped", mtest::ScriptedReply::dropAfterRequest()},
    };
    for (const Case& c : cases) {
        server.setFallback(c.reply);
        EXPECT_EQ(check(), 0) << c.what;
        EXPECT_EQ(kv.getString(QStringLiteral("inbox.lastShown")), "7") << c.what;
    }
    EXPECT_TRUE(scheduler.shown().empty());
}

TEST_F(BackgroundCheck, GivesUpAfterTwentySeconds) {
    mtest::FakeHttpClient slow(&clock);
    slow.setFallback(mtest::FakeAnswer::json(200, j(R"({"data": [{"id": 9, "title": "late"}]})")).after(rt::seconds(25)));
    rt::Task<int> running = ServerInbox::checkInBackground(kv, scheduler, slow, clock);
    // The answer is due at 25 seconds. At 19 the check still waits, and one more second takes it
    // to its limit of 20.
    clock.advance(rt::seconds(19));
    EXPECT_FALSE(running.isReady());
    clock.advance(rt::seconds(1));
    ASSERT_TRUE(running.isReady());
    EXPECT_EQ(rt::waitFor(std::move(running)), 0);
    // Moves to 30 seconds in total, past the moment the answer arrives.
    clock.advance(rt::seconds(10));  // the late answer is ignored
    EXPECT_EQ(kv.getString(QStringLiteral("inbox.lastShown")), "7");
    EXPECT_TRUE(scheduler.shown().empty());
}

TEST_F(BackgroundCheck, AFailingSchedulerAnswersZero) {
    class Broken final : public mer::NoticeScheduler {
    public:
        // Not a coroutine, so it throws from the call itself and not when the task is awaited. The
        // check has to catch that too.
        rt::Task<bool> allowed() override { throw std::runtime_error("no notification service"); }
        rt::Task<bool> askPermission() override { co_return false; }
        rt::Task<void> showNow(mer::ScheduledNotice) override { co_return; }
        rt::Task<int> replaceAll(std::vector<mer::ScheduledNotice>) override { co_return 0; }
        rt::Task<void> openSystemSettings() override { co_return; }
        rt::Task<std::optional<QString>> launchPayload() override { co_return std::nullopt; }
    } broken;
    server.on("/api/v1/me/notifications", mtest::ScriptedReply::ok(R"({"data": [{"id": 9, "title": "t"}]})"));
    EXPECT_EQ(rt::waitFor(ServerInbox::checkInBackground(kv, broken, *http, clock)), 0);
    // The mark is stored before the scheduler is asked, so message 9 will not be offered again
    // even though it was never shown.
    EXPECT_EQ(kv.getString(QStringLiteral("inbox.lastShown")), "9");  // the failure came after the mark
}

// --- the desktop scheduler ---------------------------------------------------------

TEST(SilentNoticeScheduler, GrantsWhenAskedAndAcceptsEverything) {
    mer::SilentNoticeScheduler s = mer::SilentNoticeScheduler::memoryOnly();
    EXPECT_FALSE(rt::waitFor(s.allowed()));
    EXPECT_TRUE(rt::waitFor(s.askPermission()));
    EXPECT_TRUE(rt::waitFor(s.allowed()));
    EXPECT_EQ(s.permissionRequests(), 1);

    std::vector<mer::ScheduledNotice> plan(75);
    // Distinct ids, so none of the 75 could be taken for a repeat of another.
    for (int i = 0; i < 75; ++i) plan[std::size_t(i)].id = i;
    EXPECT_EQ(rt::waitFor(s.replaceAll(plan)), 75);
    EXPECT_EQ(s.planned().size(), 75u);

    const mer::ScheduledNotice n{7, rt::Instant{}, "t", "b", "p"};
    rt::waitFor(s.showNow(n));
    // The same notice is recorded twice; showing does not replace an earlier notice with an equal
    // id.
    rt::waitFor(s.showNow(n));
    EXPECT_EQ(s.shown().size(), 2u);
    EXPECT_FALSE(rt::waitFor(s.launchPayload()));
    rt::waitFor(s.openSystemSettings());
}

TEST(SilentNoticeScheduler, RemembersItsAnswerAcrossRestarts) {
    mer::MemoryKvStore kv;
    {
        // The inner scope destroys the first scheduler before the second is made, so the answer
        // can pass between them only through kv.
        auto first = mer::createNoticeScheduler(kv);
        EXPECT_FALSE(rt::waitFor(first->allowed()));
        EXPECT_TRUE(rt::waitFor(first->askPermission()));
    }
    EXPECT_EQ(kv.getString(QStringLiteral("notices.allowed")), "1");
    auto second = mer::createNoticeScheduler(kv);
    EXPECT_TRUE(rt::waitFor(second->allowed()));
    // The count is not part of the common interface, so the cast relies on createNoticeScheduler()
    // returning this type. Zero shows that the permission came from the store and not from a new
    // request.
    EXPECT_EQ(static_cast<mer::SilentNoticeScheduler&>(*second).permissionRequests(), 0);
}

TEST(SilentNoticeScheduler, PhoneRemindersTurnedOnCountAsAllowedAfterARestart) {
    // Reminders were turned on by a run that kept no answer of its own.
    mer::MemoryKvStore kv;
    // Set before the scheduler is created, with no notices.allowed beside it, so the setting alone
    // has to stand in for the answer.
    rt::waitFor(kv.setString(QStringLiteral("prefs.phoneReminders"), QStringLiteral("1")));
    auto scheduler = mer::createNoticeScheduler(kv);
    EXPECT_TRUE(rt::waitFor(scheduler->allowed()));
    EXPECT_EQ(static_cast<mer::SilentNoticeScheduler&>(*scheduler).permissionRequests(), 0);
    // Switched off: no longer taken as an answer.
    mer::MemoryKvStore off;
    rt::waitFor(off.setString(QStringLiteral("prefs.phoneReminders"), QStringLiteral("0")));
    // The temporary scheduler lives until the end of the full expression, so it outlasts the wait
    // for its task.
    EXPECT_FALSE(rt::waitFor(mer::createNoticeScheduler(off)->allowed()));
}

}  // namespace inbox_test
