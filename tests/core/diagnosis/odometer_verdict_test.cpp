// The odometer verdict: slack, the engine check, the weighed reasons and the
// breaks in a series of readings.
#include "lib/core/diagnosis/odometer_verdict.h"
#include "runtime/time.h"
#include "tests/core/diagnosis/diag_fixture.h"
#include "tests/core/values/tz_scope.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace odometer_verdict_test {

using diagtest::at;
using mer::MerPoint;
using mer::MerProblem;
using mer::obd::CarDistances;
using mer::obd::MerModules;
using mer::obd::MerReading;

// The product is rounded to the nearest km, not cut: 20,001 gives 300.015 and stays at 300, while
// 20,034 is the first figure here to pass the floor.
TEST(MerSlack, OnePointFivePercentAtLeast300) {
    EXPECT_EQ(mer::merSlack(0), 300);
    EXPECT_EQ(mer::merSlack(20000), 300);
    EXPECT_EQ(mer::merSlack(20001), 300);
    EXPECT_EQ(mer::merSlack(20034), 301);  // 300.51 rounds up
    EXPECT_EQ(mer::merSlack(100000), 1500);
    EXPECT_EQ(mer::merSlack(150000), 2250);
}

// Leaves a distance empty when it is not given, which the engine check treats differently from a
// distance of 0.
CarDistances dist(std::optional<int> odometer, std::optional<int> cleared = std::nullopt) {
    CarDistances d;
    d.odometer = odometer;
    d.cleared = cleared;
    return d;
}

// The rules have an order: a distance over the claim by more than 100 km comes first, whether it
// is the odometer or the distance since clearing, and a recent clearing outranks an odometer that
// fits.
TEST(EngineCheck, Boundaries) {
    struct Case {
        qint64 claimed;
        CarDistances car;
        const char* expected;
    };
    // With no odometer, a distance since clearing can still prove the claim too low (50,101
    // against 50,000), but it can never confirm it: 50,100 stays unknown. Recent means under 100
    // km, so 99 gives cleared and 100 does not, and the claim must be over 5,000 km.
    const Case cases[] = {
        {50000, dist(50100), "fits"},
        {50000, dist(50101), "higher"},
        {50000, dist(49900), "fits"},
        {50000, dist(49899), "differs"},
        {50000, dist(std::nullopt, 50101), "higher"},
        {50000, dist(std::nullopt, 50100), "unknown"},
        {50000, dist(50000, 99), "cleared"},
        {50000, dist(50000, 100), "fits"},
        {5000, dist(5000, 10), "fits"},
        {5000, dist(std::nullopt, 10), "unknown"},
        {5001, dist(std::nullopt, 10), "cleared"},
        {50000, dist(std::nullopt), "unknown"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mer::engineCheck(c.claimed, c.car), QString::fromLatin1(c.expected))
            << c.claimed << " " << c.car.odometer.value_or(-1) << " " << c.car.cleared.value_or(-1);
}

// The defaults make a plain, sure reading with one figure, so a case spells out only what departs
// from that.
MerReading reading(const char* module, qint64 km, bool event = false, bool sure = true,
                   std::optional<qint64> orKm = std::nullopt) {
    MerReading r;
    r.module = QString::fromLatin1(module);
    r.km = km;
    r.orKm = orKm;
    r.event = event;
    r.sure = sure;
    return r;
}

// Takes the lists by value and moves them in, so the braces in the case table can build them in
// place.
MerModules modules(std::vector<MerReading> readings, std::vector<QString> foreign = {},
                   std::optional<std::int64_t> hours = std::nullopt) {
    MerModules m;
    m.readings = std::move(readings);
    m.foreign = std::move(foreign);
    m.hours = hours;
    return m;
}

// Flattens a verdict into one line: the verdict, then each reason as key/weight, with its modules
// in brackets and its km after an @. The comparison therefore also fixes the order of the reasons
// and of the modules inside a reason.
QString summary(const mer::MerVerdict& v) {
    QStringList parts{v.verdict};
    for (const auto& r : v.reasons) {
        QString p = r.key + QLatin1Char('/') + QString::number(r.weight);
        if (!r.modules.isEmpty()) p += QLatin1Char('[') + r.modules.join(QLatin1Char(',')) + QLatin1Char(']');
        if (r.km) p += QLatin1Char('@') + QString::number(*r.km);
        parts.append(p);
    }
    return parts.join(QLatin1Char(' '));
}

// The heaviest reason decides, and the weights are not added up: 2 gives tampered, 1 gives
// suspect, and -1 gives clean only when nothing weighs against the car. A foreign module (1)
// beside an agreeing copy (-1) adds up to 0 but is still suspect. Reasons of weight 0 are listed
// without moving the verdict, so they leave it unknown when they stand alone.
TEST(JudgeOdometer, Verdicts) {
    const MerPoint a{at("2025-03-01T00:00:00Z"), 10000};
    // Both problems carry the same point twice, so the cases can differ only by the kind of break.
    const MerProblem back{QStringLiteral("went_back"), a, a};
    const MerProblem jump{QStringLiteral("too_fast"), a, a};
    struct Case {
        const char* what;
        // Empty means there is no figure to test: the car's 90,000 km then yields no reason, while
        // breaks on paper still weigh. Zero is a real claim with a slack of 300, so a cluster at
        // 5,000 is higher.
        std::optional<qint64> claimed;
        // A lone higher copy is proof only when it is the cluster; another module needs a second
        // higher module or a higher event beside it, and that lifts both reasons to 2. For 100,000
        // km a reading of 95,000 is outside the slack of 1,500 yet above 90 %, so it neither
        // agrees nor counts as lower.
        std::optional<MerModules> mods;
        // When both distances are over the claim the larger one is quoted, here 70,000 and not
        // 60,000.
        std::optional<CarDistances> car;
        std::vector<MerProblem> paper;
        const char* expected;
    };
    // 50,000 miles are about 80,467 km, so copies at 80,500 and 80,400 point to a claim typed in
    // miles; that explanation replaces the other reasons, even the engine's 90,000 and the break
    // on paper. One copy near 50,000 is enough to rule it out. Hours are weighed as an average:
    // 9,000 km in 1,000 h is 9 km/h and suspect, 96 km/h is only noted, and 49 hours are too few
    // to judge by.
    const Case cases[] = {
        {"paper back only", std::nullopt, std::nullopt, std::nullopt, {back}, "suspect paper_back/1"},
        {"paper jump only", std::nullopt, std::nullopt, std::nullopt, {jump}, "unknown paper_jump/0"},
        {"no claim ignores the car", std::nullopt, std::nullopt, dist(90000), {}, "unknown"},
        {"engine fits", 50000, std::nullopt, dist(50050), {}, "clean computer_fits/-1"},
        {"nothing known", 50000, std::nullopt, std::nullopt, {}, "unknown"},
        {"engine higher", 50000, std::nullopt, dist(60000, 70000), {}, "tampered engine_higher/2@70000"},
        {"engine differs", 50000, std::nullopt, dist(40000), {}, "suspect module_lower/1[engine]@40000"},
        {"cleared", 50000, std::nullopt, dist(std::nullopt, 20), {}, "unknown cleared/0"},
        {"every plain copy in miles", 50000, modules({reading("cluster", 80500), reading("body", 80400)}), dist(90000),
         {back}, "unknown miles/0"},
        {"one copy outside the miles band", 50000, modules({reading("cluster", 80500), reading("body", 50100)}),
         std::nullopt, {}, "tampered module_higher/2[cluster]@80500 modules_agree/-1[body]"},
        {"two agreeing higher modules", 100000, modules({reading("engine", 130000), reading("body", 131000)}),
         std::nullopt, {}, "tampered modules_higher/2[engine,body]@131000"},
        {"a single higher body module", 100000, modules({reading("body", 130000)}), std::nullopt, {},
         "suspect module_higher/1[body]@130000"},
        {"a single higher cluster", 100000, modules({reading("cluster", 130000)}), std::nullopt, {},
         "tampered module_higher/2[cluster]@130000"},
        {"an event higher, no plain higher", 100000, modules({reading("abs", 130000, true)}), std::nullopt, {},
         "suspect event_higher/1[abs]@130000"},
        {"event elsewhere makes a higher module proof", 100000,
         modules({reading("body", 130000), reading("abs", 125000, true)}), std::nullopt, {},
         "tampered module_higher/2[body]@130000 event_higher/2[abs]@125000"},
        {"unsure readings take no part", 100000, modules({reading("cluster", 130000, false, false)}), std::nullopt,
         {}, "unknown"},
        {"lower than slack and 90 %", 100000, modules({reading("gearbox", 80000), reading("body", 100500)}),
         std::nullopt, {}, "suspect module_lower/1[gearbox]@80000 modules_agree/-1[body]"},
        {"only 5 % lower", 100000, modules({reading("gearbox", 95000)}), std::nullopt, {}, "unknown"},
        {"foreign module", 100000, modules({reading("body", 100000)}, {QStringLiteral("abs")}), std::nullopt, {},
         "suspect foreign/1[abs] modules_agree/-1[body]"},
        {"agreeing copies", 100000, modules({reading("body", 100200), reading("abs", 99000, false, true, 100100)}),
         std::nullopt, {}, "clean modules_agree/-1[body,abs]"},
        {"hours 49", 9000, modules({}, {}, 49), std::nullopt, {}, "unknown"},
        {"slow hours", 9000, modules({}, {}, 1000), std::nullopt, {}, "suspect slow_hours/1@9"},
        {"fast hours", 96000, modules({reading("body", 96000)}, {}, 1000), std::nullopt, {},
         "clean fast_hours/0@96 modules_agree/-1[body]"},
        {"a claim of zero", 0, modules({reading("body", 0)}), std::nullopt, {}, "clean modules_agree/-1[body]"},
        {"a claim of zero, higher copy", 0, modules({reading("cluster", 5000)}), std::nullopt, {},
         "tampered module_higher/2[cluster]@5000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(summary(mer::judgeOdometer(c.claimed, c.mods, c.car, c.paper)), QString::fromLatin1(c.expected))
            << c.what;
}

TEST(OdometerProblems, BackAndTooFast) {
    const rt::Instant d1 = at("2025-03-01T00:00:00Z");
    const rt::Instant d2 = d1 + rt::hours(24);
    // Writes each problem as kind:km>reference km, so a test sees which point was blamed and
    // against which it was measured.
    const auto kinds = [](const std::vector<MerProblem>& list) {
        QStringList out;
        for (const auto& p : list) out.append(p.kind + QLatin1Char(':') + QString::number(p.point.km) + QLatin1Char('>') +
                                              QString::number(p.reference.km));
        return out;
    };
    // The points come in newest first and must be put in order of time before they are compared;
    // otherwise this rise would look like a step back. 1,600 km in one day is over the limit of
    // 1,500.
    EXPECT_EQ(kinds(mer::odometerProblems({{d2, 11600}, {d1, 10000}})), QStringList{QStringLiteral("too_fast:11600>10000")});
    EXPECT_EQ(kinds(mer::odometerProblems({{d1, 10000}, {d2, 11500}})), QStringList{});
    // A drop of 50 km is tolerated as imprecise noting; the next line shows that 101 km is not.
    EXPECT_EQ(kinds(mer::odometerProblems({{d1, 10000}, {d2, 9950}})), QStringList{});
    EXPECT_EQ(kinds(mer::odometerProblems({{d1, 10000}, {d2, 9899}})), QStringList{QStringLiteral("went_back:9899>10000")});
    // Same day: up to 1500 km apart raise nothing.
    EXPECT_EQ(kinds(mer::odometerProblems({{d1, 10000}, {d1 + rt::hours(5), 11500}})), QStringList{});
    // A point that raised a problem never becomes the reference.
    EXPECT_EQ(kinds(mer::odometerProblems({{d1, 10000}, {d2, 20000}, {d2 + rt::hours(24), 10500}})),
              QStringList{QStringLiteral("too_fast:20000>10000")});
    // The points are out of order on purpose: the ordering has to happen on a copy, so the
    // caller's list keeps its sequence.
    const std::vector<MerPoint> input{{d2, 1}, {d1, 2}};
    mer::odometerProblems(input);
    EXPECT_EQ(input[0].km, 1);
    EXPECT_TRUE(mer::odometerProblems({}).empty());
}

// Days are counted between local dates: ten days across the spring change
// are 239 hours, and 15,000 km in them is still within 1,500 km a day.
TEST(OdometerProblems, DaysAcrossAClockChangeAreCalendarDays) {
    // The zone must be in force before the local times below are built, because the missing hour
    // exists only under its rules.
    values_test::TzScope zone("America/New_York");  // clocks go forward on 9 March 2025
    const rt::Instant first = rt::localTime(2025, 3, 5, 9);
    const rt::Instant tenDaysOn = rt::localTime(2025, 3, 15, 9);
    // Guards the test itself: without the clock change the span would be 240 hours, and the checks
    // below would prove nothing about calendar days.
    ASSERT_EQ(tenDaysOn - first, rt::hours(239));
    // Dividing 239 hours by 24 and dropping the rest would give nine days and a limit of 13,500
    // km, so 15,000 would be reported.
    EXPECT_TRUE(mer::odometerProblems({{first, 50000}, {tenDaysOn, 65000}}).empty());
    // One km above ten times 1,500 shows that the count is exactly ten days and not more.
    const auto over = mer::odometerProblems({{first, 50000}, {tenDaysOn, 65001}});
    ASSERT_EQ(over.size(), 1u);
    EXPECT_EQ(over[0].kind, QStringLiteral("too_fast"));
    // The autumn change makes a day of 25 hours: the count stays at ten.
    EXPECT_TRUE(mer::odometerProblems({{rt::localTime(2025, 10, 27, 9), 50000}, {rt::localTime(2025, 11, 6, 9), 65000}}).empty());
}

}  // namespace odometer_verdict_test
