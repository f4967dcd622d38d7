// The owner of the adapter on the fake clock: the hold the drive monitor
// lends, the run of a reading on its own link (made once the adapter is
// free, closed in every case), what a reading does once nobody listens, and
// how its failures end it; then the real drive monitor handing the adapter
// on the simulated Wi-Fi adapter (127.0.0.1) to readings and taking it back.
// The readings themselves are walked through their screens' tests.
#include "lib/core/drive/drive_monitor.h"
#include "lib/core/obd/link/obd_exception.h"
#include "lib/core/obd/protocol/elm327.h"
#include "lib/core/obd/session/basic_reads.h"
#include "lib/core/obd/session/obd_sessions.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/clock.h"
#include "tests/support/elm_sim_link.h"
#include "tests/support/elm_simulator.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>

namespace obd_sessions_test {

using mer::obd::ObdSessions;
using mer::obd::ReadingEnds;
using mer::obd::ReadingWatch;
using mer::obd::Unheard;

// A drive monitor whose link takes `lending` to let go of.
class SlowLender final : public mer::obd::AdapterLender {
public:
    explicit SlowLender(rt::Clock& clock) : clock_(clock) {}
    rt::Task<void> hold() override {
        ++holds;
        co_await clock_.delay(lending);
        ++lent;
    }
    void letGo() override { ++letGoes; }
    rt::Micros lending = rt::seconds(4);
    int holds = 0;
    int lent = 0;
    int letGoes = 0;

private:
    rt::Clock& clock_;
};

// Links to the simulated adapter that count what was made, opened and closed.
class CountedLink final : public mer::sim::ElmSimLink {
public:
    CountedLink(rt::Clock& clock, mer::sim::ElmSimAdapter& adapter, QStringList* log) : ElmSimLink(clock, adapter), log_(log) {}
    rt::Task<void> open() override {
        *log_ << QStringLiteral("open");
        co_await ElmSimLink::open();
    }
    rt::Task<void> close() override {
        *log_ << QStringLiteral("close");
        co_await ElmSimLink::close();
    }

private:
    QStringList* log_;
};

// A reading's own news: the number of each step.
struct StepEars {
    std::function<void(int step)> onStep;
};

class Sessions : public ::testing::Test {
protected:
    mer::obd::ObdLinkFactory links() {
        return [this]() -> std::unique_ptr<mer::obd::StreamObdLink> {
            log << QStringLiteral("made");
            return std::make_unique<CountedLink>(clock, adapter, &log);
        };
    }
    // Ends that note what they were told.
    ReadingEnds ends() {
        return {.onFailed = [this](const mer::obd::ObdException& e) { log << QStringLiteral("failed ") + e.code(); },
                .onEnded = [this] { log << QStringLiteral("ended"); }};
    }
    // Ten steps a second apart, then `last` (what a reading keeps).
    ReadingWatch tenSteps(Unheard rule, std::function<void()> last = [] {}) {
        return sessions.start<StepEars>(
            links(), rule, {.onStep = [this](int step) { log << QStringLiteral("step %1").arg(step); }}, ends(),
            [this, last](std::shared_ptr<mer::obd::Reading<StepEars>> r) { return steps(std::move(r), &clock, last); });
    }
    static rt::Task<void> steps(std::shared_ptr<mer::obd::Reading<StepEars>> r, rt::Clock* clock, std::function<void()> last) {
        for (int i = 1; i <= 10 && !r->stopped(); ++i) {
            co_await clock->delay(rt::seconds(1));
            r->tell(&StepEars::onStep, i);
        }
        if (!r->stopped()) last();
    }
    // Fails with `fail` after a moment.
    static rt::Task<void> throwing(std::shared_ptr<mer::obd::Reading<StepEars>> r, std::function<void()> fail) {
        co_await r->clock().delay(rt::milliseconds(10));
        fail();
    }
    void runFor(rt::Micros d) { mer::sim::runFakedFor(clock, d); }
    int count(const QString& what) const { return int(log.count(what)); }

    rt::FakeClock clock;
    mer::sim::ElmSimAdapter adapter{mer::sim::SimCar::can11()};
    SlowLender lender{clock};
    ObdSessions sessions{lender, clock};
    QStringList log;
};

TEST_F(Sessions, TheMonitorLendsTheAdapterOnceAndGetsItBackAfterTheLastHold) {
    mer::obd::AdapterHold first = sessions.hold();
    EXPECT_EQ(lender.holds, 1);
    EXPECT_FALSE(first.free().isDone());
    runFor(rt::seconds(4));
    EXPECT_TRUE(first.free().isDone());
    mer::obd::AdapterHold second = sessions.hold();
    EXPECT_EQ(lender.holds, 1) << "already lent";
    EXPECT_TRUE(second.free().isDone());
    first.release();
    EXPECT_EQ(lender.letGoes, 0) << "still held";
    {
        mer::obd::AdapterHold moved = std::move(second);
        second.release();
        EXPECT_EQ(lender.letGoes, 0);
    }
    EXPECT_EQ(lender.letGoes, 1) << "the last hold gone";
    mer::obd::AdapterHold again = sessions.hold();
    EXPECT_EQ(lender.holds, 2) << "asked again";
    runFor(rt::seconds(4));
}

TEST_F(Sessions, AReadingMakesItsLinkOnceTheAdapterIsFreeAndHoldsItToItsEnd) {
    bool kept = false;
    ReadingWatch watch = tenSteps(Unheard::finishes, [&] { kept = true; });
    EXPECT_TRUE(watch.running());
    runFor(rt::seconds(3));
    EXPECT_TRUE(log.isEmpty()) << "the monitor has not let go yet";
    runFor(rt::seconds(2));
    EXPECT_EQ(log.mid(0, 3), (QStringList{"made", "open", "step 1"}));
    runFor(rt::seconds(20));
    EXPECT_TRUE(kept);
    EXPECT_EQ(log.mid(log.size() - 3), (QStringList{"step 10", "close", "ended"}));
    EXPECT_FALSE(watch.running());
    EXPECT_EQ(lender.letGoes, 1) << "the adapter goes back once the reading is over";
}

// A reading that shows what it reads stops when nobody listens: its link is
// closed at once (a read under way fails), and again as it ends unless it
// is closed for good.
TEST_F(Sessions, AReadingThatStopsUnheardClosesItsLinkAtOnceAndTellsNothingMore) {
    lender.lending = rt::Micros(0);
    for (const auto& [rule, closes] : {std::pair{Unheard::stops, 2}, std::pair{Unheard::stopsClosed, 1}}) {
        log.clear();
        ReadingWatch watch = tenSteps(rule);
        runFor(rt::milliseconds(2500));
        EXPECT_EQ(count("step 2"), 1);
        watch.reset();
        EXPECT_EQ(count("close"), 1) << "closed at once";
        runFor(rt::seconds(20));
        EXPECT_EQ(count("step 3"), 0);
        EXPECT_EQ(count("close"), closes);
        EXPECT_EQ(count("ended"), 0) << "nobody listens";
    }
    EXPECT_EQ(lender.letGoes, 2);
}

// A reading that keeps what it reads runs to its end without a listener,
// and tells nobody.
TEST_F(Sessions, AReadingThatFinishesUnheardRunsToItsEnd) {
    lender.lending = rt::Micros(0);
    bool kept = false;
    {
        ReadingWatch watch = tenSteps(Unheard::finishes, [&] { kept = true; });
        runFor(rt::milliseconds(2500));
    }
    EXPECT_EQ(count("close"), 0);
    runFor(rt::seconds(20));
    EXPECT_TRUE(kept);
    EXPECT_EQ(count("step 3"), 0);
    EXPECT_EQ(count("close"), 1);
    EXPECT_EQ(count("ended"), 0);
}

// A failure at the adapter ends the reading as failed; any other is reported
// once the link is closed. Either way the listener hears the end.
TEST_F(Sessions, FailuresEndTheReadingOnceItsLinkIsClosed) {
    lender.lending = rt::Micros(0);
    QStringList escaped;
    rt::setEscapeHandler([&escaped](const QString& what) { escaped << what; });
    const auto failing = [this](std::function<void()> fail) {
        log.clear();
        return sessions.start<StepEars>(links(), Unheard::stops, {.onStep = [](int) {}}, ends(),
                                        [fail](std::shared_ptr<mer::obd::Reading<StepEars>> r) { return throwing(std::move(r), fail); });
    };
    {
        ReadingWatch watch = failing([] { throw mer::obd::ObdException(QStringLiteral("timeout")); });
        runFor(rt::seconds(2));
        EXPECT_EQ(log, (QStringList{"made", "open", "failed timeout", "close", "ended"}));
        EXPECT_TRUE(escaped.isEmpty());
    }
    {
        ReadingWatch watch = failing([] { throw std::runtime_error("broken"); });
        runFor(rt::seconds(2));
        EXPECT_EQ(log, (QStringList{"made", "open", "close", "ended"}));
        ASSERT_EQ(escaped.size(), 1);
        EXPECT_TRUE(escaped.front().contains(QStringLiteral("broken"))) << escaped.front().toStdString();
    }
    {
        // Without a way to the adapter nothing is opened.
        log.clear();
        escaped.clear();
        ReadingWatch watch = sessions.start<StepEars>({}, Unheard::stops, {.onStep = [](int) {}}, ends(),
                                                      [](std::shared_ptr<mer::obd::Reading<StepEars>>) -> rt::Task<void> { co_return; });
        runFor(rt::seconds(1));
        EXPECT_EQ(log, QStringList{"ended"});
        EXPECT_EQ(escaped.size(), 1);
    }
    rt::setEscapeHandler({});
    EXPECT_EQ(lender.letGoes, 3);
}

// Live passes end at their time limit, counted from the adapter's start.
TEST_F(Sessions, LivePassesEndAtTheirLongest) {
    lender.lending = rt::Micros(0);
    std::optional<rt::Instant> started;
    int passes = 0;
    bool over = false;
    ReadingWatch watch = mer::obd::readLive(sessions, links(), {.pause = rt::milliseconds(400), .longest = rt::seconds(5)},
                                            {.onSession = [&](const mer::obd::ObdSession&, rt::Instant at) { started = at; },
                                             .onPass = [&](const mer::obd::ObdLive&, const std::set<int>&) { ++passes; },
                                             .onOver = [&] { over = true; }},
                                            ends());
    runFor(rt::seconds(60));
    ASSERT_TRUE(started);
    EXPECT_TRUE(over);
    EXPECT_GT(passes, 2);
    EXPECT_EQ(count("ended"), 1);
    EXPECT_EQ(count("close"), 1);
}

// ---- the drive monitor's hand-over, over loopback TCP ----

// A link to the simulated Wi-Fi adapter that notes, under `who`, when it
// opened and when it closed.
class NotedTcpLink final : public mer::obd::TcpObdLink {
public:
    NotedTcpLink(QString who, int port, rt::Clock& clock, QStringList* log)
        : TcpObdLink(mer::sim::ElmSimulator::host(), port, clock), who_(std::move(who)), log_(log) {}
    rt::Task<void> open() override {
        co_await TcpObdLink::open();
        *log_ << who_ + QStringLiteral(" open");
    }
    rt::Task<void> close() override {
        co_await TcpObdLink::close();
        *log_ << who_ + QStringLiteral(" closed");
    }

private:
    QString who_;
    QStringList* log_;
};

// A car with a stored code, idling.
mer::sim::SimCar idlingCar() {
    mer::sim::SimCar car = mer::sim::SimCar::can11();
    car.unit(QStringLiteral("engine")).pid(0x0C, {0x0E, 0x10}).codes(0x03, {0x0420}).codes(0x07, {}).codes(0x0A, {});
    return car;
}

struct ScanEars {
    std::function<void(mer::obd::ObdStep step)> onStep;
};

class HandOver : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sim.listen()); }
    ~HandOver() override {
        // The monitor's loops end on the clock before it goes.
        bool stopped = false;
        rt::spawn([](mer::DriveMonitor* m, bool* done) -> rt::Task<void> {
            co_await m->stop();
            *done = true;
        }(&monitor, &stopped));
        until([&] { return stopped; });
        mer::sim::runFakedFor(clock, rt::minutes(5));
    }

    // Lets the loopback sockets and the fake clock run until `done` holds
    // (false when `limit` of clock time passed first).
    bool until(const std::function<bool()>& done, rt::Micros limit = rt::seconds(60)) {
        const rt::Instant end = clock.now() + limit;
        while (!done()) {
            if (clock.now() > end) return false;
            for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
            clock.advance(rt::milliseconds(2));
        }
        return true;
    }
    mer::obd::ObdLinkFactory links(QString who) {
        return [this, who]() -> std::unique_ptr<mer::obd::StreamObdLink> {
            return std::make_unique<NotedTcpLink>(who, sim.port(), clock, &log);
        };
    }
    // The monitor watching the car on a link of its own to the adapter.
    void monitorLive() {
        rt::spawn(monitor.start(QStringLiteral("car-1"), [this]() -> std::unique_ptr<mer::obd::ObdLink> {
            return std::make_unique<NotedTcpLink>(QStringLiteral("monitor"), sim.port(), clock, &log);
        }));
        ASSERT_TRUE(until([this] { return monitor.phase() == mer::MonitorPhase::live; }));
    }
    ReadingEnds ends() {
        return {.onFailed = [this](const mer::obd::ObdException& e) { log << QStringLiteral("failed ") + e.code(); },
                .onEnded = [this] { log << QStringLiteral("ended"); }};
    }
    // Live passes, each counted.
    ReadingWatch passes(QString who) {
        return mer::obd::readLive(sessions, links(who), {.pause = rt::milliseconds(300)},
                                  {.onSession = [](const mer::obd::ObdSession&, rt::Instant) {},
                                   .onPass = [this](const mer::obd::ObdLive&, const std::set<int>&) { ++passCount; },
                                   .onOver = [] {}},
                                  ends());
    }
    // A reading of the codes that keeps its scan, as the scan page's does.
    ReadingWatch scan(QString who) {
        return sessions.start<ScanEars>(links(who), Unheard::finishes,
                                        {.onStep = [this](mer::obd::ObdStep) { ++steps; }}, ends(),
                                        [this](std::shared_ptr<mer::obd::Reading<ScanEars>> r) { return scanning(std::move(r), &kept); });
    }
    static rt::Task<void> scanning(std::shared_ptr<mer::obd::Reading<ScanEars>> r, std::optional<mer::obd::ObdScan>* kept) {
        mer::obd::Elm327 elm(r->link());
        auto scan = elm.scan([r](mer::obd::ObdStep step) { r->tell(&ScanEars::onStep, step); });
        *kept = co_await std::move(scan);
    }
    qsizetype at(const char* what) const { return log.indexOf(QString::fromLatin1(what)); }

    rt::FakeClock clock;
    mer::sim::ElmSimulator sim{clock, idlingCar()};
    mer::MemoryKvStore kv;
    mer::NoMonitorHost host;
    mer::DriveMonitor monitor{kv, clock, host, mer::DriveMonitor::Hooks::none()};
    ObdSessions sessions{monitor, clock};
    QStringList log;
    int passCount = 0;
    int steps = 0;
    std::optional<mer::obd::ObdScan> kept;
};

TEST_F(HandOver, TheMonitorLetsGoOfItsLinkBeforeAReadingOpensOneAndTakesTheAdapterBackAfter) {
    monitorLive();
    ReadingWatch watch = passes(QStringLiteral("live"));
    ASSERT_TRUE(until([this] { return passCount >= 2; }));
    EXPECT_EQ(monitor.phase(), mer::MonitorPhase::held);
    ASSERT_GE(at("live open"), 0);
    EXPECT_LT(log.indexOf(QStringLiteral("monitor closed")), at("live open")) << log.join(u',').toStdString();

    watch.reset();
    ASSERT_TRUE(until([this] { return monitor.phase() == mer::MonitorPhase::live; }));
    EXPECT_EQ(log.count(QStringLiteral("monitor open")), 2);
    EXPECT_LT(at("live closed"), log.lastIndexOf(QStringLiteral("monitor open"))) << log.join(u',').toStdString();
    EXPECT_EQ(sim.accepted(), 3);
}

TEST_F(HandOver, AReadingThatKeepsWhatItReadsFinishesWhenItsScreenGoes) {
    monitorLive();
    ReadingWatch watch = scan(QStringLiteral("scan"));
    ASSERT_TRUE(until([this] { return steps >= 1 && at("scan open") >= 0; }));
    watch.reset();  // the screen goes mid-scan
    const int heard = steps;
    ASSERT_TRUE(until([this] { return kept.has_value(); }));
    ASSERT_EQ(kept->codes.size(), 1u);
    EXPECT_EQ(kept->codes.front().code, QStringLiteral("P0420"));
    EXPECT_EQ(steps, heard) << "nobody hears it any more";
    ASSERT_TRUE(until([this] { return monitor.phase() == mer::MonitorPhase::live; }));
    EXPECT_LT(at("scan closed"), log.lastIndexOf(QStringLiteral("monitor open")));
    EXPECT_EQ(log.count(QStringLiteral("ended")), 0);
}

// The scan page leaves its reading to finish and the live page starts its
// own: the second reading waits for the first to close its link, and the
// monitor gets the adapter back only after both.
TEST_F(HandOver, TwoScreensInTurnReadOneAfterTheOtherOnTheOneAdapter) {
    monitorLive();
    ReadingWatch first = scan(QStringLiteral("scan"));
    ASSERT_TRUE(until([this] { return at("scan open") >= 0; }));
    first.reset();
    ReadingWatch second = passes(QStringLiteral("live"));
    ASSERT_TRUE(until([this] { return passCount >= 2; }));
    EXPECT_TRUE(kept.has_value());
    EXPECT_LT(at("scan closed"), at("live open")) << log.join(u',').toStdString();
    EXPECT_EQ(log.count(QStringLiteral("monitor open")), 1) << "still lent between the two";
    EXPECT_EQ(monitor.phase(), mer::MonitorPhase::held);

    second.reset();
    ASSERT_TRUE(until([this] { return monitor.phase() == mer::MonitorPhase::live; }));
    EXPECT_LT(at("live closed"), log.lastIndexOf(QStringLiteral("monitor open")));
    EXPECT_EQ(sim.accepted(), 4);
}

}  // namespace obd_sessions_test
