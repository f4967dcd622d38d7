// The job's live recorder over a simulated adapter and the scripted service:
// the values the car offers and those picked by default (favourites first,
// at most eight), the columns in readable order whatever the order of
// picking, a session started with its moment, rows sent in batches, held
// while the service cannot be reached and sent once it answers again, the
// stop with the last batch marked "end", a job that is no longer the
// user's, and a page left while recording.
#include "lib/ui/desk/job/live_page.h"
#include "tests/ui/pro/proscreens_fixture.h"
#include "toolkit/controls.h"

using namespace tk::testing;
using mer::sim::SimCar;
using mer::sim::SimUnit;

namespace desk_live_page_test {
namespace {

using proscreens_test::SimLinks;

const char* kStart = "POST /shop/jobs/5/live";
const char* kSamples = "POST /shop/jobs/5/live/3/samples";

SimCar carOffering(const std::vector<std::pair<int, mer::sim::Bytes>>& pids) {
    SimCar car;
    car.protocol = mer::sim::protocol::can11;
    SimUnit engine{QStringLiteral("engine"), QStringLiteral("7E8"), QStringLiteral("7E0")};
    for (const auto& [pid, data] : pids) engine.pid(pid, data);
    car.add(std::move(engine));
    return car;
}

const std::vector<std::pair<int, mer::sim::Bytes>> kFive{{0x0C, {0x1A, 0xF8}}, {0x0D, {0x32}}, {0x05, {0x7B}}, {0x04, {0x40}}, {0x11, {0x26}}};

class JobLivePage : public proscreens_test::ProScreensTest {
public:
    explicit JobLivePage(SimCar car = carOffering(kFive)) : links(t.clock(), std::move(car)) {}

    void TearDown() override {
        unmount();
        // The reader ends at its next wake-up once the page is gone.
        t.pump(rt::seconds(1));
        t.pump();
        EXPECT_GE(links.closed, links.made) << "a link was left open";
    }
    void open(const char* favourites = nullptr) {
        signInWorkshop();
        if (favourites) h.storeText("vaduze.fav", favourites);
        h.service.routes[QString::fromLatin1(kStart)] = [this](const rt::HttpRequest& r) {
            starts.push_back(rt::parseJson(QString::fromUtf8(r.body)));
            return mtest::FakeAnswer::json(200, rt::Json{{"id", 3}, {"moment", starts.back()["moment"]}});
        };
        h.service.routes[QString::fromLatin1(kSamples)] = [this](const rt::HttpRequest& r) {
            const rt::Json b = rt::parseJson(QString::fromUtf8(r.body));
            batches.push_back(b);
            if (refuse) return mtest::FakeAnswer::json(refuse, rt::Json{{"code", refuse == 404 ? "not_found" : "server_error"}});
            const auto& rows = b["rows"];
            const qint64 last = rows.empty() ? 0 : rows.back()[0].get<qint64>();
            return mtest::FakeAnswer::json(200, rt::Json{{"taken", rows.size()}, {"lastT", last}});
        };
        h.start();
        mount(mer::JobLiveScreen({.job = 5, .links = links.factory()}));
        for (int i = 0; i < 400 && !shows("lv-pick") && !shows("lv-novalues") && !shows("lv-error"); ++i) t.pump(rt::milliseconds(20));
    }
    bool shows(const char* key) { return t.exists(find::byKey(QString::fromLatin1(key))); }
    bool ticked(const QString& id) {
        return t.widget<tk::Checkbox>(find::descendant(find::byKey(QStringLiteral("lv-pick-") + id), find::byType<tk::Checkbox>())).args.value == true;
    }
    void seconds(int n) {
        for (int i = 0; i < n * 10; ++i) t.pump(rt::milliseconds(100));
    }
    // Every row sent so far, in order.
    std::vector<rt::Json> rowsSent() const {
        std::vector<rt::Json> out;
        for (const rt::Json& b : batches)
            for (const rt::Json& r : b["rows"]) out.push_back(r);
        return out;
    }

    SimLinks links;
    std::vector<rt::Json> starts, batches;
    int refuse = 0;
};

TEST_F(JobLivePage, FavouritesArePickedFirstAndColumnsFollowTheReadableOrder) {
    links.adapter.setBanner(QStringLiteral("ELM327 v2.1 Mervane Simulator"));
    open(R"(["05", "0D", "99"])");
    ASSERT_TRUE(shows("lv-pick"));
    EXPECT_FALSE(ticked(QStringLiteral("0C")));
    EXPECT_TRUE(ticked(QStringLiteral("0D")));
    EXPECT_TRUE(ticked(QStringLiteral("05")));
    // The engine speed ticked last still comes first.
    t.tap(find::byKey("lv-pick-0C"));
    t.tap(find::byKey("lv-moment-before"));
    t.pump();
    t.tap(find::byKey("lv-go"));
    seconds(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0]["moment"], "before");
    ASSERT_EQ(starts[0]["columns"].size(), 3u);
    EXPECT_EQ(starts[0]["columns"][0]["id"], "0C");
    EXPECT_EQ(starts[0]["columns"][1]["id"], "0D");
    EXPECT_EQ(starts[0]["columns"][2]["id"], "05");
    EXPECT_TRUE(starts[0]["simulated"].get<bool>()) << "the simulator says so in its banner";
    EXPECT_EQ(starts[0].value("tool", ""), "ELM327 v2.1 Mervane Simulator");
    EXPECT_FALSE(starts[0].value("clientKey", "").empty());
    ASSERT_TRUE(shows("lv-sending"));
    EXPECT_TRUE(shows("lv-value-0C"));
}

TEST_F(JobLivePage, WithoutFavouritesTheFirstFourArePickedAndAtMostEight) {
    open();
    ASSERT_TRUE(shows("lv-pick"));
    for (const char* id : {"0C", "0D", "05", "04"}) EXPECT_TRUE(ticked(QString::fromLatin1(id))) << id;
    EXPECT_FALSE(ticked(QStringLiteral("11")));
    // Nothing picked: no start.
    for (const char* id : {"0C", "0D", "05", "04"}) t.tap(find::byKey(QStringLiteral("lv-pick-") + QString::fromLatin1(id)));
    t.pump();
    EXPECT_FALSE(t.enabled(find::byKey("lv-go")));
}

TEST_F(JobLivePage, RowsAreHeldOfflineSentWhenBackAndTheStopEndsTheSession) {
    open();
    t.tap(find::byKey("lv-go"));
    seconds(4);
    ASSERT_TRUE(shows("lv-sending"));
    ASSERT_FALSE(batches.empty());
    const std::size_t sentBefore = rowsSent().size();
    EXPECT_GE(sentBefore, 2u);

    // The service cannot be reached: the rows wait on the phone.
    h.service.offline = true;
    seconds(5);
    ASSERT_TRUE(shows("lv-held"));
    EXPECT_EQ(t.text(find::byKey("lv-state")), QStringLiteral("Stopped"));
    h.service.offline = false;
    seconds(3);
    EXPECT_FALSE(shows("lv-held"));
    // Every row reached the service once, in order of time.
    const std::vector<rt::Json> rows = rowsSent();
    for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_LT(rows[i - 1][0].get<qint64>(), rows[i][0].get<qint64>()) << i;
    EXPECT_GE(rows.size(), sentBefore + 4);

    t.tap(find::byKey("lv-stop"));
    seconds(1);
    ASSERT_FALSE(batches.empty());
    EXPECT_TRUE(batches.back().value("end", false)) << "the last batch is marked";
    ASSERT_TRUE(shows("lv-ended"));
    EXPECT_TRUE(t.text(find::byKey("lv-ended")).contains(QStringLiteral("stopped by the technician")));
    EXPECT_TRUE(shows("lv-pick")) << "choosing again";
}

TEST_F(JobLivePage, AJobNoLongerTheUsersEndsTheSession) {
    open();
    refuse = 404;
    t.tap(find::byKey("lv-go"));
    seconds(3);
    ASSERT_TRUE(shows("lv-ended"));
    EXPECT_EQ(t.text(find::byKey("lv-ended")), QStringLiteral("This job is no longer yours; sending stopped."));
}

TEST_F(JobLivePage, LeavingWhileRecordingSendsTheHeldRowsWithEnd) {
    open();
    t.tap(find::byKey("lv-go"));
    seconds(1);
    h.service.offline = true;
    seconds(4);
    h.service.offline = false;
    const std::size_t before = batches.size();
    unmount();
    seconds(1);
    ASSERT_GT(batches.size(), before);
    EXPECT_TRUE(batches.back().value("end", false));
    EXPECT_GE(batches.back()["rows"].size(), 3u);
}

// The desk's flush of stored live rows leaves those of the running
// recording alone: sending them with "end" would end its session.
TEST_F(JobLivePage, ADeskFlushWhileRecordingLeavesItsSessionRunning) {
    open();
    t.tap(find::byKey("lv-go"));
    seconds(1);
    h.service.offline = true;
    seconds(4);  // rows held on the phone, and kept in the store
    h.service.offline = false;
    const std::size_t before = batches.size();
    rt::spawn(h.app->desk().flushLive());
    t.pump();
    for (std::size_t i = before; i < batches.size(); ++i) EXPECT_FALSE(batches[i].value("end", false)) << "batch " << i;
    seconds(3);
    EXPECT_FALSE(shows("lv-ended"));
    EXPECT_TRUE(shows("lv-stop")) << "still recording";
}

class JobLiveSilentCar : public JobLivePage {
public:
    JobLiveSilentCar() : JobLivePage(carOffering({{0xA6, {0, 0, 0x10, 0}}})) {}
};

TEST_F(JobLiveSilentCar, ShowsThatTheCarGaveNoValue) {
    open();
    EXPECT_TRUE(shows("lv-novalues"));
}

TEST(JobLiveClock, MinutesAndSeconds) {
    EXPECT_EQ(mer::lvClock(425), QStringLiteral("07:05"));
    EXPECT_EQ(mer::lvClock(0), QStringLiteral("00:00"));
    EXPECT_EQ(mer::lvClock(3600), QStringLiteral("60:00"));
}

}  // namespace
}  // namespace desk_live_page_test
