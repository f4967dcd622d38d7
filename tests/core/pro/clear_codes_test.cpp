/*
 * Checks who may clear a car's trouble codes and what trail a clearing leaves. ClearPermit::forJob
 * turns the shop state and a job into a permit, and clearCodesForJob takes that permit with the
 * earlier scan and works over a simulated adapter. The order it must keep is: store the earlier
 * scan, check the engine speed, send request 04, record the outcome, then read the car again.
 * Results are checked in three places: the returned ClearResult, the book's list of clearings and
 * the scan stored under the job's key. The link is dropped at different points to show what has
 * already been saved by then.
 */
#include "lib/core/storage/kv_store.h"
#include "lib/core/obd/pro/clear_codes.h"
#include "tests/core/pro/pro_fixture.h"

using namespace mer::obd;
using namespace mer::sim;

namespace clear_codes_test {

class FakeShop : public ShopContext {
public:
    FakeShop(bool at, std::optional<ShopPlace> p) : at_(at), place_(std::move(p)) {}
    bool atShop() const override { return at_; }
    std::optional<ShopPlace> place() const override { return place_; }

private:
    bool at_;
    std::optional<ShopPlace> place_;
};

// The id 42 must match the key that kept() reads, and the number and car name are what the permit
// and the record are expected to repeat.
ShopJob job(const char* status) { return ShopJob{42, QStringLiteral("J-42"), QStringLiteral("Corolla"), QString::fromLatin1(status)}; }

class ClearCodesTest : public pro_test::ProSimTest {
protected:
    ClearCodesTest() { mayClear = true; }

    // The scan already carries one cleared line from job 41. One line in the stored scan therefore
    // means nothing was added, and two mean the new clearing was appended without losing the old
    // one.
    FullScan scanBefore() const {
        FullScan s;
        s.at = rt::Instant::fromMillis(1740812405000);
        s.adapter.name = QStringLiteral("ELM327 v1.5");
        s.parts = {"codes"};
        s.codes = {{"P0133", ObdCodeStatus::stored, "7E8"}, {"P0420", ObdCodeStatus::pending, "7E8"}};
        s.cleared = {ClearedLine{rt::Instant::fromMillis(1000), "Garage", 41, "J-41", {}, {}, {}, false, false}};
        return s;
    }
    // The optional is dereferenced unchecked, so the shop, place and status here must stay a
    // combination that forJob accepts.
    ClearPermit permit() const {
        return *ClearPermit::forJob(FakeShop(true, ShopPlace{QStringLiteral("Garage One")}), job("working"));
    }
    ClearResult clear() { return run(clearCodesForJob(link, scanBefore(), book, permit(), clock)); }
    // Parses the stored JSON again instead of looking at the returned scan, so the checks see what
    // would survive a restart of the process.
    std::optional<FullScan> kept() const { return FullScan::tryParse(store.getJson(ProScanBook::jobKey(42)).value_or(rt::Json())); }

    // The store must stay declared before the book: members are built in declaration order, and
    // the book is constructed from the store.
    mer::MemoryKvStore store;
    ProScanBook book{store};
};

}  // namespace clear_codes_test

using namespace clear_codes_test;

// All three conditions have to hold together: workshop mode is on, the place is a workshop and not
// a parts seller, and the job is still open. An empty status does not count as open. Accepted
// permits copy the job's id, number and car and the name of the place, which later end up in the
// record.
TEST(ClearPermitTest, OnlyAWorkshopWithAnOpenJob) {
    const ShopPlace workshop{QStringLiteral("Garage One")};
    const ShopPlace seller{QStringLiteral("Parts Co"), QStringLiteral("parts")};
    const struct {
        bool atShop;
        std::optional<ShopPlace> place;
        std::optional<ShopJob> job;
        bool permitted;
    } cases[] = {
        {false, std::nullopt, job("working"), false},  // a guest
        {false, workshop, job("working"), false},      // out of workshop mode
        {true, seller, job("working"), false},
        {true, workshop, std::nullopt, false},
        {true, workshop, job("delivered"), false},
        {true, workshop, job("cancelled"), false},
        {true, workshop, job(""), false},
        {true, workshop, job("waiting"), true},
        {true, workshop, job("inspecting"), true},
        {true, workshop, job("approval"), true},
        {true, workshop, job("working"), true},
        {true, workshop, job("ready"), true},
    };
    for (const auto& c : cases) {
        const auto permit = ClearPermit::forJob(FakeShop(c.atShop, c.place), c.job);
        EXPECT_EQ(permit.has_value(), c.permitted) << (c.job ? c.job->status.toStdString() : "no job");
        if (permit) {
            EXPECT_EQ(permit->job(), 42);
            EXPECT_EQ(permit->no(), QStringLiteral("J-42"));
            EXPECT_EQ(permit->place(), QStringLiteral("Garage One"));
            EXPECT_EQ(permit->car(), QStringLiteral("Corolla"));
        }
    }
}

// At 750 rpm the run stops before request 04 is sent. The result then carries only its outcome,
// and the book gets no entry because nothing was attempted on the car.
TEST_F(ClearCodesTest, ARunningEngineIsNotCleared) {
    reportsRpm(engineUnit(), 750);
    const ClearResult r = clear();
    EXPECT_EQ(r.outcome, QStringLiteral("engine_running"));
    EXPECT_FALSE(r.line || r.scan || r.codes || r.readiness || r.nrc);
    EXPECT_EQ(adapter.count(QStringLiteral("04")), 0);
    EXPECT_EQ(kept()->cleared.size(), 1u);  // the scan before clearing is kept
    EXPECT_TRUE(book.cleared().empty());
}

TEST_F(ClearCodesTest, AnAcceptedClearingIsRecordedWithWhatCameBack) {
    acceptsClear(adapter, QStringLiteral("engine"));
    engineUnit().answers.erase(QStringLiteral("010C"));  // no engine speed: the clearing goes on
    const ClearResult r = clear();
    EXPECT_EQ(r.outcome, QStringLiteral("cleared"));
    EXPECT_EQ(r.nrc, std::nullopt);
    EXPECT_EQ(adapter.count(QStringLiteral("04")), 1);
    ASSERT_TRUE(r.codes);
    EXPECT_TRUE(r.codes->empty());
    ASSERT_TRUE(r.readiness);
    ASSERT_TRUE(r.line);
    EXPECT_TRUE(r.line->ok);
    EXPECT_EQ(r.line->place, QStringLiteral("Garage One"));
    EXPECT_EQ(r.line->job, 42);
    EXPECT_EQ(r.line->no, QStringLiteral("J-42"));
    EXPECT_EQ(r.line->car, QStringLiteral("Corolla"));
    // The codes before clearing come from the scan passed in, written as code/status; the codes
    // after it come from a new read of the car.
    EXPECT_EQ(r.line->before, (QStringList{"P0133/stored", "P0420/pending"}));
    EXPECT_TRUE(r.line->after.isEmpty());
    EXPECT_FALSE(r.line->simulated);
    EXPECT_EQ(r.line->at, clock.now());

    ASSERT_EQ(book.cleared().size(), 1u);
    ASSERT_EQ(kept()->cleared.size(), 2u);
    EXPECT_TRUE(kept()->cleared.back().ok);
    EXPECT_EQ(r.scan->cleared.size(), 2u);
    // The clear request went straight to the link, after the engine check, before the reads.
    const QStringList requests = adapter.requests();
    // indexOf gives -1 for a missing entry, which would pass this comparison, but the count of one
    // checked above rules that out.
    EXPECT_LT(requests.indexOf(QStringLiteral("04")), requests.lastIndexOf(QStringLiteral("03")));
}

// One unit that accepts makes the outcome "cleared" even if another refuses. The refusal code is
// still reported when the engine refuses and the gearbox accepts, but not when the roles are
// swapped.
TEST_F(ClearCodesTest, OneAcceptanceIsEnough) {
    refusesClear(engineUnit(), 0x22);
    acceptsClear(adapter, QStringLiteral("gearbox"));
    ClearResult r = clear();
    EXPECT_EQ(r.outcome, QStringLiteral("cleared"));
    EXPECT_EQ(r.nrc, 0x22);

    // The answers set up for the first run are taken away from both units before the roles are
    // swapped, so they cannot leak into the second run.
    adapter.car().unit(QStringLiteral("gearbox")).responder = nullptr;
    refusesClear(adapter.car().unit(QStringLiteral("gearbox")), 0x22);
    engineUnit().answers.erase(QStringLiteral("04"));
    acceptsClear(adapter, QStringLiteral("engine"));
    r = clear();
    EXPECT_EQ(r.outcome, QStringLiteral("cleared"));
    EXPECT_EQ(r.nrc, std::nullopt);
}

// The earlier scan is the same as in the accepted case, where simulated is false, so it is the
// changed banner that sets the flag here.
TEST_F(ClearCodesTest, ARefusalLeavesTheSameTrail) {
    refusesClear(engineUnit(), 0x22);
    adapter.setBanner(QStringLiteral("ELM327 v2.1 Mervane Simulator"));
    const ClearResult r = clear();
    EXPECT_EQ(r.outcome, QStringLiteral("refused"));
    EXPECT_EQ(r.nrc, 0x22);
    ASSERT_TRUE(r.line);
    EXPECT_FALSE(r.line->ok);
    EXPECT_TRUE(r.line->simulated);
    // Two codes went in with the earlier scan, but only P0133 is listed, which shows that this
    // list is read from the car and not copied from the earlier one.
    EXPECT_EQ(r.line->after, (QStringList{"P0133/stored"}));  // nothing was cleared
    ASSERT_EQ(book.cleared().size(), 1u);
    EXPECT_FALSE(book.cleared()[0].ok);
    EXPECT_EQ(kept()->cleared.size(), 2u);
}

// A request without an answer may still have reached the car, so it is recorded as not ok, without
// a refusal code. The codes and readiness are still read afterwards.
TEST_F(ClearCodesTest, NoAnswerWithinTheLimitIsRecordedToo) {
    adapter.hangOn(QStringLiteral("04"), 1);
    const ClearResult r = clear();
    EXPECT_EQ(r.outcome, QStringLiteral("no_answer"));
    EXPECT_EQ(r.nrc, std::nullopt);
    EXPECT_TRUE(r.codes && r.readiness);
    EXPECT_FALSE(r.line->ok);
    EXPECT_EQ(book.cleared().size(), 1u);
    // Catching up after the time-out never repeats the request.
    EXPECT_EQ(adapter.count(QStringLiteral("04")), 1) << adapter.log().join(' ').toStdString();
}

// The link drops at the first read of stored codes after clearing. The entry survives only because
// it is saved, already marked ok, before that read starts; saving it at the end would lose a
// clearing that did happen.
TEST_F(ClearCodesTest, ALinkLostAfterTheCarAcceptedKeepsTheRecord) {
    acceptsClear(adapter, QStringLiteral("engine"));
    adapter.dropOn(QStringLiteral("03"));
    EXPECT_EQ(failure(clearCodesForJob(link, scanBefore(), book, permit(), clock)).code(), QStringLiteral("link_lost"));
    ASSERT_EQ(book.cleared().size(), 1u);
    EXPECT_TRUE(book.cleared()[0].ok);
    EXPECT_TRUE(book.cleared()[0].after.isEmpty());  // nothing could be read back
    ASSERT_EQ(kept()->cleared.size(), 2u);
    EXPECT_TRUE(kept()->cleared.back().ok);
}

// The drop comes at the engine speed check. The earlier scan is already stored by then, with its
// single old line, so saving it has to come before the first request that can fail.
TEST_F(ClearCodesTest, ALinkLostBeforeTheClearRequestRecordsNothing) {
    adapter.dropOn(QStringLiteral("010C"));
    EXPECT_EQ(failure(clearCodesForJob(link, scanBefore(), book, permit(), clock)).code(), QStringLiteral("link_lost"));
    EXPECT_EQ(adapter.count(QStringLiteral("04")), 0);
    EXPECT_TRUE(book.cleared().empty());
    EXPECT_EQ(kept()->cleared.size(), 1u);
}
