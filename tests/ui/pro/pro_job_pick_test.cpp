// The job pick before a workshop's full check: the open jobs in the
// server's order, the empty card, the failed load with its retry, and the
// picks handed on with the screen's context.
#include "lib/ui/pro/pro_job_pick_screen.h"
#include "tests/ui/pro/proscreens_fixture.h"

using namespace tk::testing;

namespace proscreens_test {
namespace {

// Drives the job pick screen against a faked GET /shop/jobs and checks which jobs become cards and
// what a tap hands on. jobJson builds the rows, answerJobs puts them behind the route, and open
// signs in, mounts the screen and pumps until the load is through. Each request's query, picked id
// and context state land in the fixture's vectors, which the tests compare afterwards. The route
// has to be set before open, because the list is requested during it.
Json jobJson(qint64 id, const char* no, const char* status, const char* car = nullptr) {
    Json j = {{"id", id}, {"no", no}, {"status", status}};
    if (car) j["car"] = car;
    return j;
}

class JobPickTest : public ProScreensTest {
public:
    // Sets the route's answer for the requests that follow. A second call replaces the first,
    // which is how a test turns a failing server into a working one before it taps retry.
    void answerJobs(Json data, int status = 200) {
        h.service.routes[QStringLiteral("GET /shop/jobs")] = [this, data, status](const rt::HttpRequest& r) {
            asked.push_back(r.url.query());
            if (status != 200) return mtest::FakeAnswer::json(status, {{"error", {{"code", "server_error"}}}});
            return mtest::FakeAnswer::json(200, {{"data", data}});
        };
    }
    void open() {
        signInWorkshop();
        h.start();
        mount(mer::ProJobPickScreen({.onPick = [this](tk::ContextRef ref, std::optional<mer::PlaceJob> job) -> rt::Task<void> {
            // -1 stands for the card without a job, so one vector can hold both kinds of pick in
            // the order they were tapped.
            picks.push_back(job ? job->id : -1);
            contextShown.push_back(ref.mounted());
            co_return;
        }}));
        // Ten frames of 50 ms give the faked answer half a second of test time to arrive and be
        // drawn.
        for (int i = 0; i < 10; ++i) t.pump(rt::milliseconds(50));
    }
    QStringList asked;
    std::vector<qint64> picks;
    std::vector<bool> contextShown;
};

TEST_F(JobPickTest, OnlyOpenJobsAreOfferedInTheServersOrder) {
    // Of the five rows, 4 (delivered) and 6 (closed) must drop out, which leaves 3, 5 and 7. Row 5
    // has no car, for the title fallback.
    answerJobs(Json::array({jobJson(3, "J-3", "ready", "Corolla 2018"), jobJson(4, "J-4", "delivered", "Rio"),
                            jobJson(5, "J-5", "waiting"), jobJson(6, "J-6", "closed", "Camry"), jobJson(7, "J-7", "inspecting", "Sonata")}));
    open();
    EXPECT_EQ(asked, QStringList{QString()});  // all jobs were not asked for
    EXPECT_TRUE(t.exists(find::text("Full check")));
    EXPECT_TRUE(t.exists(find::text("Which job is the car on the adapter on?")));
    // The card without a job shares the key prefix, so it is excluded here to leave only real jobs
    // in the list.
    const auto cards = t.all(find::byWidget([](const tk::Widget& w) {
        return w.key().value().startsWith(QStringLiteral("pro-pick-")) && w.key().value() != u"pro-pick-none";
    }));
    QStringList keys;
    for (auto* e : cards) keys << e->widget().key().value();
    EXPECT_EQ(keys, (QStringList{"pro-pick-3", "pro-pick-5", "pro-pick-7"}));
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("pro-pick-3"), find::text(mer::autoIsolate(QStringLiteral("Corolla 2018"))))));
    // Without a car, the job number stands in.
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("pro-pick-5"), find::text(mer::autoIsolate(QStringLiteral("J-5"))))));
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("pro-pick-7"), find::textContaining(mer::ltrIsolate(QStringLiteral("J-7")) + QStringLiteral(" · ")))));
    EXPECT_FALSE(t.exists(find::byKey("pro-job-none")));

    t.tap(find::byKey("pro-pick-7"));
    t.pump();
    t.tap(find::byKey("pro-pick-none"));
    t.pump();
    EXPECT_EQ(picks, (std::vector<qint64>{7, -1}));
    EXPECT_EQ(contextShown, (std::vector<bool>{true, true}));
    EXPECT_TRUE(t.exists(find::byKey("pro-pick-3")));  // the pick screen stays
}

TEST_F(JobPickTest, NoOpenJobSaysSoAndStillOffersReadingWithoutOne) {
    answerJobs(Json::array({jobJson(4, "J-4", "delivered")}));
    open();
    EXPECT_TRUE(t.exists(find::byKey("pro-job-none")));
    EXPECT_TRUE(t.exists(find::byKey("pro-pick-none")));
}

TEST_F(JobPickTest, AFailedLoadOffersARetryThatLoadsTheList) {
    answerJobs(Json::array(), 500);
    open();
    EXPECT_TRUE(t.exists(find::byKey("gw-problem")));
    EXPECT_FALSE(t.exists(find::byKey("pro-pick-none")));
    // The route is swapped before the tap, so the retry's request is the first to get the good
    // list.
    answerJobs(Json::array({jobJson(3, "J-3", "working", "Corolla")}));
    t.tap(find::byKey("gw-retry"));
    for (int i = 0; i < 10; ++i) t.pump(rt::milliseconds(50));
    EXPECT_FALSE(t.exists(find::byKey("gw-problem")));
    EXPECT_TRUE(t.exists(find::byKey("pro-pick-3")));
}

}  // namespace
}  // namespace proscreens_test
