// The tyres page: one set per visit however often it is saved, the age
// lines of the date codes, and the warnings.
#include "lib/core/carlog/car_book.h"
#include "lib/ui/papers/tyres_screen.h"
#include "tests/ui/papers/papers_rig.h"
#include "toolkit/testing/tester_ext.h"

#include <gtest/gtest.h>

using namespace tk::testing;

namespace papers_tyres_screen_test {

using mtest::PapersRig;
using mtest::texts;

// Types four-digit date codes, two for the week and two for the year, into the tyres page and
// checks what is stored and which lines appear. The helper here reads the car's book directly, so
// the saving test can count stored sets instead of trusting the page. The other tests save
// nothing: they fix the clock, type codes and look for keys that carry the resulting state or
// warning.
std::vector<mer::CarEntry> tyreEntries(PapersRig& r) {
    std::vector<mer::CarEntry> out;
    for (const mer::CarEntry& e : r.h.features->book().entries(QStringLiteral("v1")))
        if (e.kind == u"tyres") out.push_back(e);
    return out;
}

// Saving twice in one visit, without a set kept before, stores one set.
TEST(TyresScreen, ASecondSaveInOneVisitUpdatesTheSameSet) {
    PapersRig r;
    r.show(mer::TyresScreen());
    r.t.pump();
    // With no code typed there is nothing to store, so saving is off.
    EXPECT_FALSE(r.t.enabled(find::byKey("tyre-save")));
    r.t.enterText(find::byKey("tyre-fl"), QStringLiteral("2319"));
    r.t.pump();
    r.t.tap(find::byKey("tyre-save"));
    r.t.pumpAndSettle();
    EXPECT_EQ(r.t.snackText(), texts().tyreSaved());
    r.t.enterText(find::byKey("tyre-fr"), QStringLiteral("2419"));
    r.t.enterText(find::byKey("tyre-rl"), QStringLiteral("241"));  // three digits: left out
    r.t.pump();
    r.t.tap(find::byKey("tyre-save"));
    r.t.pumpAndSettle();
    // A copy taken before the next visit; its id is compared with the stored one at the end.
    const auto entries = tyreEntries(r);
    // The page must remember the set it created on the first save. If it did not, the second save
    // would add another entry and this count would be 2.
    ASSERT_EQ(entries.size(), 1u);
    const auto set = r.h.features->book().tyres(QStringLiteral("v1"));
    ASSERT_TRUE(set);
    EXPECT_EQ(set->dot(QStringLiteral("fl")), QStringLiteral("2319"));
    EXPECT_EQ(set->dot(QStringLiteral("fr")), QStringLiteral("2419"));
    // An incomplete code does not block the save; that wheel simply has no code in the stored set.
    EXPECT_FALSE(set->dot(QStringLiteral("rl")).has_value());

    // The next visit edits the kept set under its id.
    r.show(tk::SizedBox({}));
    r.show(mer::TyresScreen());
    r.t.pump();
    EXPECT_EQ(r.t.controller(find::byKey("tyre-fl"))->text(), QStringLiteral("2319"));
    r.t.enterText(find::byKey("tyre-spare"), QStringLiteral("0120"));
    r.t.pump();
    r.t.tap(find::byKey("tyre-save"));
    r.t.pumpAndSettle();
    ASSERT_EQ(tyreEntries(r).size(), 1u);
    EXPECT_EQ(tyreEntries(r)[0].id, entries[0].id);
}

TEST(TyresScreen, AgeLinesAtTheirEdges) {
    struct Case {
        const char* name;
        rt::Instant at;
        const char* code;
        const char* state;
    };
    // Week 23 of 2019 begins on 3 June 2019, so 1 June 2025 is two days short of six years and 3
    // June 2025 reaches them. Weeks run from 01 to 53 at most, which makes 00 and 54 unreadable.
    // Week 30 of 2025 is in late July, after the fixed day.
    const std::vector<Case> cases{
        {"just under six years", rt::localTime(2025, 6, 1, 12), "2319", "fresh"},
        {"just over six years", rt::localTime(2025, 6, 3, 12), "2319", "ageing"},
        {"week 00", rt::localTime(2025, 6, 1, 12), "0025", "bad"},
        {"week 54", rt::localTime(2025, 6, 1, 12), "5424", "bad"},
        {"not come yet", rt::localTime(2025, 6, 1, 12), "3025", "future"},
        {"ten years", rt::localTime(2025, 6, 1, 12), "0114", "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case, with the clock set before the page is mounted, so no code or
        // date carries over.
        PapersRig r;
        r.t.clock().setNow(c.at);
        r.show(mer::TyresScreen());
        r.t.pump();
        r.t.enterText(find::byKey("tyre-fl"), QString::fromLatin1(c.code));
        r.t.pump();
        // The state is part of the key, so finding the line already proves how the code was
        // judged.
        const auto line = find::byKey(QStringLiteral("tyre-state-fl-") + QString::fromLatin1(c.state));
        ASSERT_TRUE(r.t.exists(line));
        const QString shown = r.t.text(line);
        // Two days short of six years is rounded to 6.0, yet the tyre still counts as fresh: the
        // state follows the exact age, not the rounded figure.
        if (QByteArrayView(c.state) == "fresh") EXPECT_EQ(shown, texts().tyreYears(QStringLiteral("6.0")) + QStringLiteral(" · ") + texts().tyreFresh());
        if (QByteArrayView(c.state) == "future") EXPECT_EQ(shown, texts().tyreFuture());
        if (QByteArrayView(c.state) == "bad") EXPECT_EQ(shown, texts().tyreBad());
        // A tyre to replace or a date not come brings the nearby tyre centres.
        const bool alert = QByteArrayView(c.state) == "old" || QByteArrayView(c.state) == "future";
        EXPECT_EQ(r.t.exists(find::byKey("tyre-centres")), alert);
    }
}

// The limit is tested from both sides. From week 01 of 2020, week 01 of 2022 is 105 weeks or 735
// days away, because 2020 has 53 weeks, and that is over two years. Week 52 of 2021 is 104 weeks
// or 728 days away, just under.
TEST(TyresScreen, FrontTyresMoreThanTwoYearsApartWarn) {
    PapersRig r;
    r.t.clock().setNow(rt::localTime(2025, 6, 1, 12));
    r.show(mer::TyresScreen());
    r.t.pump();
    r.t.enterText(find::byKey("tyre-fl"), QStringLiteral("0120"));
    r.t.enterText(find::byKey("tyre-fr"), QStringLiteral("0122"));  // 105 weeks later
    r.t.pump();
    EXPECT_TRUE(r.t.exists(find::byKey("tyre-warn-axle_front")));
    r.t.enterText(find::byKey("tyre-fr"), QStringLiteral("5221"));  // 104 weeks later
    r.t.pump();
    EXPECT_FALSE(r.t.exists(find::byKey("tyre-warn-axle_front")));
}

}  // namespace papers_tyres_screen_test
