// Planning the phone notices from the owner's data.
#include "lib/core/carlog/figures/notice_plan.h"

#include <gtest/gtest.h>

namespace {

using rt::LocalDate;

rt::Instant at(LocalDate d, int hour = 12) { return rt::localAt(d, hour); }

// Readings sit at the start of the local day, so the distance between two of them is counted in
// whole days.
mer::MerPoint point(LocalDate d, qint64 km) { return {rt::localStartOfDay(d), km}; }

// Keeps the order of the plan, so comparing the result also checks the sorting.
QStringList keys(const std::vector<mer::PlannedNotice>& list) {
    QStringList out;
    for (const auto& n : list) out << n.key();
    return out;
}

TEST(NoticePlan, DocumentStagesInTheFuture) {
    mer::NoticeInputs in;
    in.now = at({2025, 3, 1});
    mer::CarDocument d;
    d.id = QStringLiteral("d1");
    // The expiry carries a time, but only its day reaches the key.
    d.expiresOn = QStringLiteral("2025-03-11T00:00:00Z");
    in.documents[QStringLiteral("v")] = {d};
    const auto plan = mer::planNotices(in);
    EXPECT_EQ(keys(plan), (QStringList{QStringLiteral("doc:d1:2025-03-11:7"), QStringLiteral("doc:d1:2025-03-11:0")}));
    // Seven days before 11 March, at nine in the morning local time.
    EXPECT_EQ(plan[0].at, rt::localNineAm({2025, 3, 4}));
    EXPECT_EQ(plan[0].payload(), QStringLiteral("documents:v"));
}

TEST(NoticePlan, PaceAndEstimatedServices) {
    // 20 km a day over 30 days; the newest point 2025-03-01 at 10,600 km.
    const std::vector<mer::MerPoint> pts{point({2025, 1, 30}, 10000), point({2025, 3, 1}, 10600),
                                         point({2025, 2, 20}, 10400)};
    // The points are handed over unsorted. 30 January to 1 March is 30 days and 600 km, so 20 a
    // day; the reading between them lies slightly off that line and does not change the result.
    const auto pace = mer::drivingPace(pts);
    ASSERT_TRUE(pace);
    EXPECT_DOUBLE_EQ(pace->kmPerDay, 20);
    // 100 km to go at 20 km a day is five days after the newest reading of 1 March. With nothing
    // left to drive there is no day, and 730 days ahead is the furthest that still gives one.
    EXPECT_EQ(mer::estimatedDueDay(10700, *pace), (LocalDate{2025, 3, 6}));
    EXPECT_FALSE(mer::estimatedDueDay(10600, *pace));
    EXPECT_FALSE(mer::estimatedDueDay(10600 + 731 * 20, *pace));
    EXPECT_TRUE(mer::estimatedDueDay(10600 + 730 * 20, *pace));
    EXPECT_FALSE(mer::drivingPace({point({2025, 2, 20}, 10000), point({2025, 3, 1}, 10600)}));  // under 14 days
    // 28 days are long enough, but 1501 km a day yields no pace.
    EXPECT_FALSE(mer::drivingPace({point({2025, 2, 1}, 10000), point({2025, 3, 1}, 10000 + 28 * 1501)}));

    mer::NoticeInputs in;
    in.now = at({2025, 3, 1});
    in.odometerPoints[QStringLiteral("v")] = pts;
    mer::Reminder r;
    r.id = QStringLiteral("r");
    r.dueOn = QStringLiteral("2025-03-20");
    r.dueKm = 10600 + 24 * 20;  // estimated 2025-03-25: later than the date
    in.reminders[QStringLiteral("v")] = {r};
    // An estimate that falls after the fixed date adds no notices of its own.
    EXPECT_EQ(keys(mer::planNotices(in)),
              (QStringList{QStringLiteral("svc:v:r:2025-03-20:7"), QStringLiteral("svc:v:r:2025-03-20:0")}));
    in.reminders[QStringLiteral("v")][0].dueKm = 10600 + 14 * 20;  // estimated 2025-03-15
    const auto both = mer::planNotices(in);
    // Both kinds are merged by time: 8, 13, 15 and 20 March.
    EXPECT_EQ(keys(both), (QStringList{QStringLiteral("est:v:r:2025-03-15:7"), QStringLiteral("svc:v:r:2025-03-20:7"),
                                       QStringLiteral("est:v:r:2025-03-15:0"), QStringLiteral("svc:v:r:2025-03-20:0")}));
    EXPECT_EQ(both[0].value, 20.0);
    // 10880 is 10600 + 280. The stage names the reading at which the service is due, while the key
    // above names the estimated day.
    EXPECT_EQ(both[0].estimateStage(), QStringLiteral("v:r:10880:7"));
}

TEST(NoticePlan, FinesWarrantiesSummarySeasonsRescans) {
    mer::NoticeInputs in;
    in.fineRules = {true, 22, 50, 30};
    mer::Fine fresh, paid;
    fresh.id = QStringLiteral("f1");
    fresh.from = at({2025, 12, 10}, 0);
    // A copy that differs only in id and payment, so the missing f2 can only come from its being
    // paid.
    paid = fresh;
    paid.id = QStringLiteral("f2");
    paid.paidOn = QStringLiteral("2025-12-10");
    in.fines[QStringLiteral("v")] = {fresh, paid};
    in.now = at({2025, 12, 10}, 0);  // the discount ends at 22:00: its notice at 10:00 is still ahead
    mer::CarPart part;
    part.id = QStringLiteral("p");
    part.fittedOn = QStringLiteral("2025-01-15");
    part.warrantyMonths = 12;
    in.parts[QStringLiteral("v")] = {part};
    // Repaired on 8 December, so the rescan is expected a week later, on the 15th.
    in.rescans[QStringLiteral("v")] = {{QStringLiteral("P0300"), at({2025, 12, 8}, 18)}};
    in.summaryVehicles = {QStringLiteral("v")};
    in.seasonVehicles = {QStringLiteral("v")};
    const auto plan = mer::planNotices(in);
    const QStringList got = keys(plan);
    EXPECT_TRUE(got.contains(QStringLiteral("fine:f1:discount")));
    EXPECT_TRUE(got.contains(QStringLiteral("fine:f1:doubling")));
    EXPECT_FALSE(got.join(u',').contains(QStringLiteral("f2")));
    EXPECT_TRUE(got.contains(QStringLiteral("rescan:v:P0300:2025-12-15")));
    EXPECT_TRUE(got.contains(QStringLiteral("sum:v:2026-01-01")));  // December: 1 January next year
    // In December both season days of this year are over, so the next ones lie in 2026.
    EXPECT_TRUE(got.contains(QStringLiteral("season:v:summer:2026-05-01")));
    EXPECT_TRUE(got.contains(QStringLiteral("season:v:winter:2026-11-01")));
    // Twelve months from 15 January 2025 end on 15 January 2026, and one notice covers that.
    EXPECT_EQ(got.filter(QStringLiteral("war:")).size(), 1);

    in.now = at({2025, 12, 10}, 12);  // discount notice time passed
    EXPECT_FALSE(keys(mer::planNotices(in)).contains(QStringLiteral("fine:f1:discount")));

    mer::NoticeInputs season;
    season.seasonVehicles = {QStringLiteral("v")};
    // The hour of the notice lies between these two times: at 8:00 it is still ahead today, at
    // 10:00 the next one is a year away.
    season.now = at({2025, 5, 1}, 8);
    EXPECT_TRUE(keys(mer::planNotices(season)).contains(QStringLiteral("season:v:summer:2025-05-01")));
    season.now = at({2025, 5, 1}, 10);
    EXPECT_TRUE(keys(mer::planNotices(season)).contains(QStringLiteral("season:v:summer:2026-05-01")));
}

TEST(NoticePlan, AtMostSixty) {
    mer::NoticeInputs in;
    in.now = at({2025, 1, 1});
    // Adds 61 vehicles in falling order, one more than the plan holds. Two digits with a leading
    // zero make the text order of the ids the same as their number order.
    for (int i = 60; i >= 0; --i) in.summaryVehicles << QStringLiteral("v%1").arg(i, 2, 10, QChar(u'0'));
    const auto plan = mer::planNotices(in);
    ASSERT_EQ(plan.size(), 60u);
    // All the summaries fall on the same day, so the key alone decides which come first and which
    // one is cut.
    EXPECT_EQ(plan.front().key(), QStringLiteral("sum:v00:2025-02-01"));
    EXPECT_EQ(plan.back().key(), QStringLiteral("sum:v59:2025-02-01"));  // the last by key is dropped
    EXPECT_EQ(plan.front().payload(), QStringLiteral("summary:v00"));
}

}  // namespace
