// The pro scan screen over a real controller and a simulated adapter: what
// each kind reads, stores and sends; the job card; the clearing dialog and
// its outcome; a run that goes on after its screen closed; progress texts.
// After every test no clearing (mode 04) reached the adapter unless the test
// agreed to one, and every link made was closed.
#include "lib/controller/app_controller.h"
#include "lib/core/diagnosis/scan_history.h"
#include "lib/core/obd/records/pro_scan_book.h"
#include "lib/ui/pro/full_scan_view.h"
#include "lib/ui/pro/pro_scan_screen.h"
#include "tests/ui/pro/proscreens_fixture.h"

#include <set>

using namespace tk::testing;
using mer::ProKind;
using mer::sim::SimCar;

namespace proscreens_test {
namespace {

// Runs the pro scan screen against a simulated car and checks what a run reads, where its result
// is kept, whether it is sent to a job, and when codes may be cleared. open mounts the screen for
// a kind and perhaps a job, read taps start and waits for the run to end, and the tests then look
// at the widgets, the stores, the service's trace and the adapter's request log. Stored cars,
// sign-in and the job route are set up before open. ProClearTest adds the clearing dialog on top
// of a finished job reading, which it needs to get the clear button.
mer::PlaceJob job42(const char* status = "working") {
    mer::PlaceJob job;
    job.id = 42;
    job.no = QStringLiteral("J-42");
    job.status = QString::fromLatin1(status);
    job.car = QStringLiteral("Corolla");
    return job;
}

// The owner's car for tests that need a current one. Its nickname is what the shared report is
// searched for.
Json ownCar() { return {{"id", "v1"}, {"usageCountry", "IQ"}, {"nickname", "Blue Bird"}}; }

// The base for all tests of this screen. The simulated car and the link counts live here, outside
// the screen, so a run that outlasts its screen can still be followed.
class ProScanTest : public ProScreensTest {
public:
    ProScanTest() : links(t.clock(), mer::sim::proCar(3)) {}

    // Unmounts first, so links held by the screen are closed before they are counted. A test that
    // means to clear must set mayClear, otherwise any mode 04 request fails it here.
    void TearDown() override {
        unmount();
        if (!mayClear) EXPECT_EQ(links.adapter.count(QStringLiteral("04")), 0) << "a clearing reached the adapter";
        EXPECT_EQ(links.closed, links.made) << "a link was left open";
    }

    void open(ProKind kind, std::optional<mer::PlaceJob> job = std::nullopt, const char* lang = "en") {
        h.start();
        mount(mer::ProScanScreen({.links = links.factory(), .kind = kind, .job = std::move(job)}), lang);
    }
    // Taps the start button and lets the run end.
    void read() {
        // The step line is on show only while a run is going, so its absence marks the end,
        // whether the run succeeded or failed.
        t.tap(find::byKey("pro-start"));
        runUntil([this] { return !t.exists(find::byKey("pro-step")); });
    }
    template <typename Pred>
    void runUntil(Pred done, int frames = 2000) {
        // One frame is drawn before the first look. Right after a tap the screen has not been
        // rebuilt, and a condition such as the step line being gone would hold before the run had
        // begun.
        t.pump();
        // Up to 2000 frames of 50 ms, which is 100 s of test time. The assertion below turns
        // running out of frames into a failure of the test, but execution returns to the caller.
        for (int i = 0; i < frames && !done(); ++i) t.pump(rt::milliseconds(50));
        ASSERT_TRUE(done()) << "the screen did not get there";
    }
    bool shows(const char* key) { return t.exists(find::byKey(QString::fromLatin1(key))); }
    // Looks through all stored keys, so a test can show that nothing was kept under any car or job
    // without knowing the exact key.
    bool storedWithPrefix(const QString& prefix) {
        for (const QString& k : h.kv.keys())
            if (k.startsWith(prefix)) return true;
        return false;
    }
    // Counts the requests that sent a scan to job 42, failed ones included.
    int posts() {
        int n = 0;
        for (const QString& line : h.trace) n += line == u"POST /shop/jobs/42/scans";
        return n;
    }
    // Sets how the job's card answers from now on; a later call replaces it. A status of 400 or
    // more is returned as it is with an error body, and anything below that answers 201.
    void cardAnswers(int status) {
        h.service.routes[QStringLiteral("POST /shop/jobs/42/scans")] = [status](const rt::HttpRequest&) {
            if (status >= 400) return mtest::FakeAnswer::json(status, {{"error", {{"code", "server_error"}}}});
            return mtest::FakeAnswer::json(201, {{"id", 9}, {"source", "adapter"}});
        };
    }
    // The scan as the view now on show holds it, not as stored. It is looked up at each call
    // because a clearing replaces the shown scan.
    const mer::obd::FullScan& shownScan() { return t.widget<mer::FullScanView>(find::byType<mer::FullScanView>()).args.scan; }

    SimLinks links;
    bool mayClear = false;
};

// ------------------------------------------------------------ kinds

TEST_F(ProScanTest, AnOwnersFullCheckIsKeptWithTheCarAndItsCodeScanRecorded) {
    // The car is stored before open, which starts the app, so it is the current car when the
    // screen appears.
    storeCar(ownCar());
    open(ProKind::full);
    EXPECT_EQ(t.text(find::byKey("pro-start")), QStringLiteral("Start reading"));
    EXPECT_TRUE(shows("pro-search"));
    EXPECT_TRUE(shows("pro-untried"));
    EXPECT_FALSE(shows("pro-job"));
    read();
    EXPECT_TRUE(t.exists(find::byType<mer::FullScanView>()));
    EXPECT_EQ(t.text(find::byKey("pro-start")), QStringLiteral("Read again"));
    // Kept with the car, and the basic code scan recorded for it.
    const auto kept = mer::obd::ProScanBook(h.kv).ofCar(QStringLiteral("v1"));
    ASSERT_EQ(kept.size(), 1u);
    // The full kind includes the search of the modules, which the kept scan has to list among its
    // parts.
    EXPECT_TRUE(kept[0].has(mer::obd::ProPart::modules));
    EXPECT_EQ(h.app->scans().scans(QStringLiteral("v1")).size(), 1u);
    // An owner's reading belongs to the car alone, so nothing may turn up under a job.
    EXPECT_FALSE(storedWithPrefix(QStringLiteral("proscan.job")));
    // No permit: no clear button. The report is headed by the car's title.
    EXPECT_FALSE(shows("pro-clear"));
    t.tap(find::byKey("pro-share"));
    t.pump();
    ASSERT_EQ(platform->share->texts.size(), 1);
    EXPECT_TRUE(platform->share->texts[0].contains(QStringLiteral("Blue Bird")));
    // The report goes out as text, without a file.
    EXPECT_TRUE(platform->share->files.empty());
}

TEST_F(ProScanTest, WhatEachKindReadsShowsAndStores) {
    struct Case {
        ProKind kind;
        bool search;      // the module search switch shows
        bool codeScan;    // a basic code scan is recorded
        QStringList parts;
    };
    const std::vector<Case> cases{
        {ProKind::tests, false, false, {"readiness", "tests"}},
        {ProKind::computers, true, false, {"info", "modules"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(mer::toString(c.kind).toStdString());
        storeCar(ownCar());
        // The stores outlast the unmount at the end of each round. Without this removal the second
        // round would find two scans and fail the count below.
        h.run(h.kv.remove(mer::obd::ProScanBook::carKey(QStringLiteral("v1"))));
        open(c.kind);
        EXPECT_EQ(shows("pro-search"), c.search);
        read();
        const auto kept = mer::obd::ProScanBook(h.kv).ofCar(QStringLiteral("v1"));
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].parts, c.parts);
        // Neither of these kinds reads the stored codes, so the car's ordinary scan history must
        // stay empty.
        EXPECT_EQ(h.app->scans().scans(QStringLiteral("v1")).empty(), !c.codeScan);
        unmount();
    }
    EXPECT_EQ(links.adapter.count(QStringLiteral("03")), 0);  // no stored-codes request without the codes part
}

TEST_F(ProScanTest, WithoutACurrentCarNothingIsStoredAndTheReportIsHeadedMervane) {
    // No car was stored, so the result has nothing to be kept under and lives only on the screen.
    open(ProKind::full);
    read();
    EXPECT_TRUE(t.exists(find::byType<mer::FullScanView>()));
    EXPECT_FALSE(storedWithPrefix(QStringLiteral("proscan.")));
    t.tap(find::byKey("pro-share-raw"));
    t.pump();
    ASSERT_EQ(platform->share->texts.size(), 1);
    EXPECT_TRUE(platform->share->texts[0].contains(QStringLiteral("Mervane")));
    // The arrow stands between request and answer, so finding it shows that this button shares the
    // exchanges and not just the summary.
    EXPECT_TRUE(platform->share->texts[0].contains(QStringLiteral(" → ")));  // the raw exchanges
}

TEST_F(ProScanTest, AWorkshopReadingACarWithoutAJobStoresNothing) {
    signInWorkshop();
    storeCar(ownCar());
    open(ProKind::full);
    read();
    // A car is stored here, yet a signed-in workshop without a job is taken to be reading somebody
    // else's car. Keeping the result under v1 would mix a stranger's scan into that car's history.
    EXPECT_TRUE(t.widget<mer::FullScanView>(find::byType<mer::FullScanView>()).args.otherCar);
    EXPECT_FALSE(storedWithPrefix(QStringLiteral("proscan.")));
    EXPECT_TRUE(h.app->scans().scans(QStringLiteral("v1")).empty());
    EXPECT_FALSE(shows("pro-clear"));  // no job, no permit
}

// ------------------------------------------------------------ the job card

TEST_F(ProScanTest, AJobsCheckIsKeptWithTheJobAndSentToItsCard) {
    signInWorkshop();
    cardAnswers(201);
    open(ProKind::full, job42());
    EXPECT_EQ(t.text(find::descendant(find::byKey("pro-job"), find::textContaining("For job"))),
              QStringLiteral("For job ") + mer::ltrIsolate(QStringLiteral("J-42")));
    EXPECT_FALSE(shows("pro-job-kept"));
    read();
    // Keeping and sending are shown apart, because the result can be kept even when the card does
    // not receive it.
    EXPECT_TRUE(shows("pro-job-kept"));
    EXPECT_TRUE(shows("pro-card-sent"));
    EXPECT_FALSE(shows("pro-card-failed"));
    EXPECT_EQ(posts(), 1);
    EXPECT_TRUE(stored(mer::obd::ProScanBook::jobKey(42)).has_value());
    // The permit to clear comes with an open job in workshop mode, together with a scan that has
    // the codes part.
    EXPECT_TRUE(shows("pro-clear"));
}

TEST_F(ProScanTest, AFailedSendOffersAnotherTry) {
    signInWorkshop();
    cardAnswers(500);
    open(ProKind::full, job42());
    read();
    // The failed send does not touch the kept result; only the card is behind.
    EXPECT_TRUE(shows("pro-job-kept"));
    EXPECT_TRUE(shows("pro-card-failed"));
    EXPECT_FALSE(shows("pro-card-sent"));
    ASSERT_TRUE(t.enabled(find::byKey("pro-card-send")));
    // The route is changed before the tap, so the second request is accepted. The scan is sent
    // again without another reading.
    cardAnswers(201);
    t.tap(find::byKey("pro-card-send"));
    runUntil([this] { return shows("pro-card-sent"); });
    EXPECT_FALSE(shows("pro-card-failed"));
    // The failed request counts too: one refused, one accepted.
    EXPECT_EQ(posts(), 2);
}

TEST_F(ProScanTest, LeavingDuringARunStillKeepsTheResultButSendsNothing) {
    signInWorkshop();
    cardAnswers(201);
    // Slower answers make sure the run is still under way after the ten frames, 500 ms, pumped
    // before leaving.
    links.adapter.setDelay(rt::milliseconds(20));
    open(ProKind::full, job42());
    t.tap(find::byKey("pro-start"));
    for (int i = 0; i < 10; ++i) t.pump(rt::milliseconds(50));
    ASSERT_TRUE(shows("pro-step"));
    unmount();
    // The run goes on without its screen.
    for (int i = 0; i < 4000 && !stored(mer::obd::ProScanBook::jobKey(42)); ++i) t.pump(rt::milliseconds(50));
    // Another second of test time after the result is stored, so that a late request to the card
    // would show up in the count below.
    for (int i = 0; i < 20; ++i) t.pump(rt::milliseconds(50));
    EXPECT_TRUE(stored(mer::obd::ProScanBook::jobKey(42)).has_value());
    // Sending belongs to the screen and keeping to the run, so only the second happens once the
    // screen is gone.
    EXPECT_EQ(posts(), 0);
    EXPECT_EQ(links.closed, links.made);
}

// ------------------------------------------------------------ progress and failures

TEST_F(ProScanTest, ProgressNamesTheStepsAndNumbersModulesFromOne) {
    storeCar(ownCar());
    // Each answer takes 5 ms while the loop below looks every 2 ms, so a step's text stays on show
    // long enough to be caught.
    links.adapter.setDelay(rt::milliseconds(5));
    open(ProKind::full);
    t.tap(find::byKey("pro-start"));
    t.pump();
    EXPECT_EQ(t.text(find::byKey("pro-start")), QStringLiteral("Reading…"));
    // Start and the search switch are locked during a run, so neither a second run nor a changed
    // choice can cut in.
    EXPECT_FALSE(t.enabled(find::byKey("pro-start")));
    EXPECT_FALSE(t.enabled(find::byKey("pro-search")));
    std::set<QString> seen;
    for (int i = 0; i < 20000 && shows("pro-step"); ++i) {
        seen.insert(t.text(find::byKey("pro-step")));
        t.pump(rt::milliseconds(2));
    }
    EXPECT_TRUE(seen.contains(QStringLiteral("Asking about the self-tests")));
    EXPECT_TRUE(seen.contains(QStringLiteral("Asking the car about itself")));
    bool first = false, last = false;
    // The set is sorted by text and not by time, so the first and last module are searched for and
    // not taken from its ends.
    for (const QString& s : seen) {
        // The count shown to people starts at one: the first of 20 modules reads (1 of 20) and the
        // last (20 of 20).
        first = first || (s.startsWith(QStringLiteral("Asking: ")) && s.endsWith(QStringLiteral("(1 of 20)")));
        last = last || s.endsWith(QStringLiteral("(20 of 20)"));
    }
    EXPECT_TRUE(first);
    EXPECT_TRUE(last);
}

TEST_F(ProScanTest, AFailedReadShowsItsTextAndKeepsTheScanShownBefore) {
    storeCar(ownCar());
    open(ProKind::tests);
    read();
    ASSERT_TRUE(t.exists(find::byType<mer::FullScanView>()));
    // ATZ is the adapter's reset command. Dropping the link there ends the run before anything is
    // read from the car.
    links.adapter.dropOn(QStringLiteral("ATZ"));
    read();
    EXPECT_TRUE(shows("pro-error"));
    EXPECT_TRUE(t.exists(find::byType<mer::FullScanView>()));
    EXPECT_EQ(mer::obd::ProScanBook(h.kv).ofCar(QStringLiteral("v1")).size(), 1u);  // nothing of the failed run
    // Another run clears the failure at its start and keeps the scan on show meanwhile.
    links.adapter.clearScripts();
    // The script that dropped the link is gone by now, and the delay keeps the new run going long
    // enough to look at the screen in the middle of it.
    links.adapter.setDelay(rt::milliseconds(20));
    t.tap(find::byKey("pro-start"));
    t.pump(rt::milliseconds(50));
    EXPECT_FALSE(shows("pro-error"));
    EXPECT_TRUE(t.exists(find::byType<mer::FullScanView>()));
    runUntil([this] { return !shows("pro-step"); });
    // The first run and this one are kept; the failed run between them added nothing.
    EXPECT_EQ(mer::obd::ProScanBook(h.kv).ofCar(QStringLiteral("v1")).size(), 2u);
}

// ------------------------------------------------------------ clearing

class ProClearTest : public ProScanTest {
public:
    // Brings the screen to a finished reading for an open job. With the full kind this is the
    // state in which the clear button shows.
    void readForJob(ProKind kind = ProKind::full) {
        signInWorkshop();
        cardAnswers(201);
        open(kind, job42());
        read();
    }
    void openDialog() {
        t.tap(find::byKey("pro-clear"));
        // The dialog has to finish opening before its buttons are tapped.
        t.pumpAndSettle();
        ASSERT_TRUE(shows("pro-clear-dialog"));
    }
    // Goes through the dialog the way a user does: ticks the box, checks that the button is now
    // enabled, and taps it.
    void agreeAndClear() {
        openDialog();
        t.tap(find::byKey("pro-clear-agree"));
        t.pump();
        ASSERT_TRUE(t.enabled(find::byKey("pro-clear-yes")));
        t.tap(find::byKey("pro-clear-yes"));
        // Both conditions are needed, since a closed dialog alone does not tell that the clearing
        // has ended. The start button comes back once the work is done.
        runUntil([this] { return t.enabled(find::byKey("pro-start")) && !shows("pro-clear-dialog"); });
    }
};

TEST_F(ProClearTest, TheBoxGatesClearNowAndCancellingSendsNothing) {
    readForJob();
    openDialog();
    EXPECT_TRUE(t.exists(find::text("Clear this car’s engine codes?")));
    EXPECT_TRUE(t.exists(find::textContaining("Hadi Garage")));
    EXPECT_FALSE(t.enabled(find::byKey("pro-clear-yes")));
    t.tap(find::byKey("pro-clear-agree"));
    t.pump();
    EXPECT_TRUE(t.enabled(find::byKey("pro-clear-yes")));
    // A second tap takes the tick away again, and the button has to follow it back to disabled.
    t.tap(find::byKey("pro-clear-agree"));
    t.pump();
    EXPECT_FALSE(t.enabled(find::byKey("pro-clear-yes")));
    t.tap(find::byKey("pro-clear-no"));
    settle(10);
    EXPECT_FALSE(shows("pro-clear-dialog"));
    // Dismissed by the barrier: nothing either.
    openDialog();
    // The box is ticked this time, so the barrier is tested with the agreement already given:
    // ticking alone must not clear.
    t.tap(find::byKey("pro-clear-agree"));
    t.tapBarrier();
    settle(10);
    EXPECT_FALSE(shows("pro-clear-dialog"));
    EXPECT_EQ(links.made, 1);  // only the reading's link
    EXPECT_FALSE(shows("pro-cleared-cleared"));
    EXPECT_EQ(shownScan().cleared.size(), 0u);
}

TEST_F(ProClearTest, AClearedScanReplacesTheShownOneAndListsTheCodesAfter) {
    // Set before anything can fail, because TearDown reads it even when the test stops early.
    mayClear = true;
    mer::sim::acceptsClear(links.adapter, QStringLiteral("engine"));
    // Without an answer to 010C the car reports no engine speed. The clearing goes ahead in that
    // case; only a reported running engine stops it.
    links.adapter.car().unit(QStringLiteral("engine")).answers.erase(QStringLiteral("010C"));
    readForJob();
    agreeAndClear();
    // Exactly one request: an accepted clearing is not repeated.
    EXPECT_EQ(links.adapter.count(QStringLiteral("04")), 1);
    EXPECT_TRUE(shows("pro-cleared-cleared"));
    EXPECT_EQ(t.text(find::byKey("pro-cleared-headline")), QStringLiteral("The engine computer accepted: its codes are cleared."));
    EXPECT_EQ(t.text(find::byKey("pro-cleared-after")), QStringLiteral("Read again: the car reports no engine codes now."));
    // The shown scan now carries the clearing as an entry of its own, with the outcome and the
    // place that did it.
    ASSERT_EQ(shownScan().cleared.size(), 1u);
    EXPECT_TRUE(shownScan().cleared[0].ok);
    EXPECT_EQ(shownScan().cleared[0].place, QStringLiteral("Hadi Garage"));
    // The clearing is also kept in the book's own list, tied to the job it was done for.
    const auto kept = mer::obd::ProScanBook(h.kv).cleared();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].job, 42);
}

TEST_F(ProClearTest, ARefusalIsNamedWithItsReasonByteAndTheCodesStillThere) {
    mayClear = true;
    // 0x22 is the reason byte of the refusal, and the headline below has to show it as the two
    // digits 22.
    mer::sim::refusesClear(links.adapter.car().unit(QStringLiteral("engine")), 0x22);
    links.adapter.car().unit(QStringLiteral("engine")).answers.erase(QStringLiteral("010C"));
    readForJob();
    agreeAndClear();
    EXPECT_TRUE(shows("pro-cleared-refused"));
    EXPECT_TRUE(t.text(find::byKey("pro-cleared-headline")).contains(mer::ltrIsolate(QStringLiteral("22"))));
    EXPECT_TRUE(t.text(find::byKey("pro-cleared-after")).startsWith(QStringLiteral("Read again: still there: ")));
    // The codes are read again after a refusal as well, and each one still there gets its own
    // line.
    EXPECT_TRUE(shows("pro-cleared-code-P0133"));
    ASSERT_EQ(shownScan().cleared.size(), 1u);
    // A refused attempt is recorded just like an accepted one, with ok false, because the request
    // did reach the car.
    EXPECT_FALSE(shownScan().cleared[0].ok);
}

TEST_F(ProClearTest, ARunningEngineKeepsTheScanAndSendsNothing) {
    // mayClear stays false, so TearDown confirms that no mode 04 request went out despite the
    // agreement in the dialog.
    mer::sim::reportsRpm(links.adapter.car().unit(QStringLiteral("engine")), 750);
    readForJob();
    agreeAndClear();
    EXPECT_TRUE(shows("pro-cleared-engine_running"));
    // Nothing was attempted, so there is no second reading of the codes to report and no entry in
    // the scan.
    EXPECT_FALSE(shows("pro-cleared-after"));
    EXPECT_EQ(shownScan().cleared.size(), 0u);
    EXPECT_EQ(links.made, 2);  // the reading's link and the clearing's
}

TEST_F(ProClearTest, NoClearButtonForTestsOnlyOrOnceWorkshopModeIsOff) {
    readForJob(ProKind::tests);
    EXPECT_FALSE(shows("pro-clear"));  // the scan lacks the codes part
    // The first screen is taken down before the helper mounts the next one on the same harness.
    unmount();
    readForJob(ProKind::full);
    ASSERT_TRUE(shows("pro-clear"));
    // The mode is switched off while the screen is open, and the button has to vanish with the
    // next frame although the kept scan and the job are unchanged.
    h.run(h.app->setShopMode(false));
    t.pump();
    EXPECT_FALSE(shows("pro-clear"));
}

TEST_F(ProClearTest, AClosedJobGetsNoPermit) {
    signInWorkshop();
    cardAnswers(201);
    // The reading is the same as for a working job and is kept with it as usual. The job's status
    // alone withholds the clear button.
    open(ProKind::full, job42("delivered"));
    read();
    EXPECT_TRUE(shows("pro-job-kept"));
    EXPECT_FALSE(shows("pro-clear"));
}

}  // namespace
}  // namespace proscreens_test
