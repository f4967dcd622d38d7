// A running shift's pocket and its day's target, worked out in decimals: a
// pocket of 0.7 and 0.1 reaches a target of 0.8, and what is left is the
// difference as typed.
#include "lib/core/shifts/report_figures.h"

#include "runtime/time.h"

#include <gtest/gtest.h>

namespace pocket_target_test {
namespace {

// Fixed, so no result depends on the real clock: items fall minutes after it and pocketOf asks one
// hour after it.
const rt::Instant kStart = rt::utcTime(2024, 3, 5, 8, 0);

// Filled by position in the braces, so a commission can only follow an explicit pay, as in
// {"fare", 10.1, "app", 0.3}.
struct Line {
    const char* kind;
    double amount;
    const char* pay = "cash";
    std::optional<double> commission = std::nullopt;
};

// Builds a shift without setting an end. Items get the ids i1, i2 and so on, one minute apart, so
// up to 59 of them lie before the hour at which pocketOf asks.
mer::Shift shiftOf(const std::vector<Line>& lines, std::optional<double> rent = std::nullopt) {
    mer::Shift s;
    s.id = QStringLiteral("s1");
    s.mode = QStringLiteral("taxi");
    s.currency = QStringLiteral("USD");
    s.startAt = kStart;
    if (rent) s.rent = mer::Num(*rent);
    int n = 0;
    for (const Line& l : lines) {
        mer::WorkItem w;
        w.id = QStringLiteral("i%1").arg(++n);
        w.kind = QString::fromLatin1(l.kind);
        w.at = kStart + rt::minutes(n);
        w.amount = mer::Num(l.amount);
        w.pay = QString::fromLatin1(l.pay);
        if (l.commission) w.commission = mer::Num(*l.commission);
        s.items.push_back(w);
    }
    return s;
}

double pocketOf(const mer::Shift& s) {
    const std::vector<mer::WorkReport> reports = mer::workReports({s}, kStart + rt::hours(1));
    // An empty report list gives 0, which no case of the first test expects, so a missing report
    // fails there.
    return reports.empty() ? 0 : mer::reportPocket(reports.front());
}

TEST(PocketTarget, ThePocketIsSummedInDecimals) {
    struct Case {
        const char* what;
        mer::Shift shift;
        double pocket;
    };
    const Case cases[] = {
        {"two fares", shiftOf({{"fare", 0.7}, {"fare", 0.1}}), 0.8},
        {"a fare, a tip and fuel", shiftOf({{"fare", 12.1}, {"tip", 0.2}, {"fuel", 2.2}}), 10.1},
        {"less the app's commission", shiftOf({{"fare", 10.1, "app", 0.3}, {"fare", 0.2}}), 10},
        {"an owed fare is not in the pocket", shiftOf({{"fare", 0.3}, {"fare", 5.5, "debt"}}), 0.3},
        {"less the rent", shiftOf({{"fare", 30.3}}, 0.1), 30.2},
        {"below nothing", shiftOf({{"repair", 0.3}}, 0.1), -0.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Compared exactly: 0.7 + 0.1 summed in doubles is 0.7999999999999999 and would fail
        // against 0.8.
        EXPECT_EQ(pocketOf(c.shift), c.pocket);
    }
}

TEST(PocketTarget, ReachedShareAndWhatIsLeft) {
    struct Case {
        const char* what;
        std::optional<mer::Num> target;
        mer::Shift shift;
        bool any;
        bool reached;
        double left;
        double share;
    };
    // What is left is target less pocket and may be negative: 20000 - 25000 = -5000, and 100 -
    // (-20) = 120. The share stays within 0 and 1 in both cases. A target of 0 counts as none.
    const Case cases[] = {
        {"reached to the last decimal", mer::Num(0.8), shiftOf({{"fare", 0.7}, {"fare", 0.1}}), true, true, 0, 1},
        {"still to go", mer::Num(20.0), shiftOf({{"fare", 12.1}, {"fare", 7.2}}), true, false, 0.7, 19.3 / 20},
        {"beyond the target", mer::Num(qint64(20000)), shiftOf({{"fare", 25000}}), true, true, -5000, 1},
        {"a pocket below nothing", mer::Num(qint64(100)), shiftOf({{"fuel", 20}}), true, false, 120, 0},
        {"a target of 0", mer::Num(qint64(0)), shiftOf({{"fare", 5000}}), false, false, 0, 0},
        {"no target", std::nullopt, shiftOf({{"fare", 5000}}), false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<mer::PocketTarget> t = mer::pocketTarget(c.target, pocketOf(c.shift));
        // Has to stop the test on a mismatch, because t is dereferenced below.
        ASSERT_EQ(t.has_value(), c.any);
        if (!t) continue;
        EXPECT_EQ(t->reached, c.reached);
        EXPECT_EQ(t->left, c.left);
        // The share is a quotient such as 19.3 / 20, so it gets a rounding tolerance, while what
        // is left must match exactly.
        EXPECT_DOUBLE_EQ(t->share, c.share);
    }
}

}  // namespace
}  // namespace pocket_target_test
