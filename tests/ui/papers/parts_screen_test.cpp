// Fitted parts and repairs: recording one through the sheet, the codes a
// repair keeps, the removal check, the order of the list and deleting.
#include "lib/core/carlog/car_book.h"
#include "lib/core/diagnosis/scan_history.h"
#include "lib/ui/papers/parts_screen.h"
#include "tests/ui/papers/papers_rig.h"
#include "toolkit/testing/tester_ext.h"

#include <gtest/gtest.h>

using namespace tk::testing;

namespace papers_parts_screen_test {

using mtest::PapersRig;
using mtest::texts;

// Decodes UTF-8, which the Arabic digits typed as a price below depend on.
QString lit(const char* s) { return QString::fromUtf8(s); }

// Reads the book again on each call; a list taken before a save does not show that save.
std::vector<mer::CarPart> parts(PapersRig& r) { return r.h.features->book().parts(lit("v1")); }

// Puts a brakes part into the book without the sheet. A removed part gets the fixed day 2025-05-01
// and no removal reading, so fittedOn should be earlier than that day.
mer::CarPart stored(PapersRig& r, const char* id, const char* fittedOn, std::optional<qint64> fittedKm = std::nullopt, bool removed = false) {
    mer::CarPart p;
    p.id = lit(id);
    p.category = lit("brakes");
    p.fittedOn = lit(fittedOn);
    p.fittedKm = fittedKm;
    if (removed) p.removedOn = lit("2025-05-01");
    r.h.run(r.h.features->book().put(mer::CarEntry{p.id, lit("v1"), lit("part"), p.toData()}));
    return p;
}

TEST(PartsScreen, ANewPartIsRecordedWithItsGuarantee) {
    // The rig's own car has no odometer, so it is left out and one reading 120000 km is added
    // instead.
    PapersRig r("en", false);
    r.carOnService({{"id", "v1"}, {"usageCountry", "IQ"}, {"odometerKm", 120000}});
    // Fixes the day that the sheet fills in by itself; the stored fitting day is checked against
    // it below.
    r.t.clock().setNow(rt::localTime(2025, 6, 1, 12));
    r.show(mer::PartsScreen());
    r.t.pump();
    ASSERT_TRUE(r.t.exists(find::byKey("parts-empty")));
    EXPECT_TRUE(r.t.exists(find::text(texts().partsLifeNone())));
    r.t.tap(find::byKey("part-add"));
    r.t.pumpAndSettle();
    EXPECT_EQ(r.t.controller(find::byKey("part-km"))->text(), lit("120000"));  // the car's odometer
    r.t.enterText(find::byKey("part-brand"), lit("  Bosch "));
    // Arabic digits for 25000; the stored price must be the same number.
    r.t.enterText(find::byKey("part-price"), lit("٢٥٠٠٠"));
    r.t.enterText(find::byKey("part-months"), lit("12"));
    // A quality chosen and chosen again is taken back.
    r.t.tap(find::byKey("part-origin-used"));
    r.t.pumpAndSettle();
    EXPECT_EQ(r.t.selected(find::byKey("part-origin-used")), true);
    r.t.tap(find::byKey("part-origin-used"));
    r.t.pumpAndSettle();
    EXPECT_EQ(r.t.selected(find::byKey("part-origin-used")), false);
    r.t.tap(find::byKey("part-save"));
    r.t.pumpAndSettle();
    const auto list = parts(r);
    ASSERT_EQ(list.size(), 1u);
    const mer::CarPart& p = list[0];
    // Taking the choice back leaves the quality unset, not stored as some default.
    EXPECT_FALSE(p.origin);
    // No category was picked, so this is the one the part sheet starts with. The repair sheet
    // starts with engine instead.
    EXPECT_EQ(p.category, lit("battery_12v"));
    EXPECT_EQ(p.brand, lit("Bosch"));
    EXPECT_EQ(p.price->toDouble(), 25000);
    // Nobody typed a currency; the car is used in IQ and the price is kept in IQD.
    EXPECT_EQ(p.currency, lit("IQD"));
    EXPECT_EQ(p.fittedOn, lit("2025-06-01"));
    EXPECT_EQ(p.fittedKm, 120000);
    EXPECT_EQ(p.warrantyMonths, 12);
    EXPECT_TRUE(p.codes.isEmpty());
    EXPECT_FALSE(r.t.exists(find::byKey("parts-empty")));
    const QString warranty = r.t.text(find::byKey(lit("part-warranty-") + p.id));
    // Compares just the first ten characters, so the check does not depend on how much of the
    // guarantee is left. It needs wording whose argument comes after those characters.
    EXPECT_TRUE(warranty.startsWith(texts().partWarrantyLeft(QString()).left(10))) << warranty.toStdString();

    // Opening it again shows the price as a whole number.
    r.t.tap(find::byKey(lit("part-") + p.id));
    r.t.pumpAndSettle();
    EXPECT_EQ(r.t.controller(find::byKey("part-price"))->text(), lit("25000"));
    EXPECT_TRUE(r.t.exists(find::byKey("part-removed")));
}

TEST(PartsScreen, ARepairKeepsOnlyRealTroubleCodes) {
    struct Case {
        const char* typed;
        QStringList kept;
    };
    // The first case shows lower case raised, comma, semicolon and space all splitting, and a
    // repeat dropped. A longer run gives just its first five characters, so P030100 becomes P0301
    // and a second code glued to the first is lost. X1234 has a wrong first letter and P03G1 a G
    // among its digits, so neither is kept. Of seven codes the first six stay.
    const std::vector<Case> cases{
        {"p0301, P0420;p0301", {lit("P0301"), lit("P0420")}},
        {"P030100", {lit("P0301")}},
        {"P0301P0420", {lit("P0301")}},
        {"X1234 P03G1", {}},
        {"P0001 P0002 P0003 P0004 P0005 P0006 P0007", {lit("P0001"), lit("P0002"), lit("P0003"), lit("P0004"), lit("P0005"), lit("P0006")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        PapersRig r;
        r.show(mer::PartsScreen());
        r.t.pump();
        r.t.tap(find::byKey("part-add-work"));
        r.t.pumpAndSettle();
        EXPECT_FALSE(r.t.exists(find::byKey("part-brand")));
        r.t.enterText(find::byKey("part-codes"), lit(c.typed));
        r.t.tap(find::byKey("part-save"));
        r.t.pumpAndSettle();
        const auto list = parts(r);
        // The repair is saved even when none of the typed codes is kept, as in the fourth case.
        ASSERT_EQ(list.size(), 1u);
        EXPECT_TRUE(list[0].work);
        EXPECT_EQ(list[0].category, lit("engine"));
        // The repair sheet has no brand field, so the brand stays unset.
        EXPECT_FALSE(list[0].brand);
        EXPECT_EQ(list[0].codes, c.kept);
    }
}

// A removal reading below the fitting one is refused and stores nothing; an
// equal one is taken.
TEST(PartsScreen, TakingOffBelowTheFittingReadingIsRefused) {
    PapersRig r;
    stored(r, "p1", "2025-01-10", 1000);
    r.show(mer::PartsScreen());
    r.t.pump();
    r.t.tap(find::byKey("part-p1"));
    r.t.pumpAndSettle();
    r.t.tap(find::byKey("part-removed"));
    r.t.pump();
    r.t.enterText(find::byKey("part-out-km"), lit("999"));
    r.t.tap(find::byKey("part-save"));
    r.t.pumpAndSettle();
    EXPECT_TRUE(r.t.exists(find::text(texts().workKmBad())));
    // The refused save must not store the removal day either, or the part would count as taken
    // off.
    EXPECT_FALSE(parts(r)[0].removedOn);
    r.t.enterText(find::byKey("part-out-km"), lit("1000"));
    r.t.tap(find::byKey("part-save"));
    r.t.pumpAndSettle();
    // The save button is gone because the sheet closed, which tells an accepted save from a
    // refused one.
    EXPECT_FALSE(r.t.exists(find::byKey("part-save")));
    const auto p = parts(r)[0];
    EXPECT_EQ(p.removedKm, 1000);
    EXPECT_TRUE(p.removedOn);
    EXPECT_TRUE(r.t.exists(find::text(texts().partRemoved())));  // no distance when it lasted none
}

TEST(PartsScreen, PartsOnTheCarComeFirstAndADeleteRemovesOne) {
    PapersRig r;
    // Stored in an order that differs from the expected one, so the list cannot pass by keeping
    // insertion order. The removed part has the latest fitting day and must still come last.
    stored(r, "old-on", "2024-01-01");
    stored(r, "new-off", "2025-04-01", 1000, true);
    stored(r, "new-on", "2025-03-01");
    r.show(mer::PartsScreen());
    r.t.pump();
    QStringList order;
    // Full keys are compared because the page's buttons, such as part-add, share the "part-"
    // prefix.
    const auto cards = find::byWidget([](const tk::Widget& w) {
        const QString k = w.key().value();
        return k == u"part-new-on" || k == u"part-old-on" || k == u"part-new-off";
    });
    // One key may turn up on more than one element; keeping the first sighting gives each card a
    // single place in the order.
    for (tk::Element* e : r.t.all(cards))
        if (!order.contains(e->widget().key().value())) order << e->widget().key().value();
    EXPECT_EQ(order, (QStringList{lit("part-new-on"), lit("part-old-on"), lit("part-new-off")}));
    r.t.tap(find::byKey("part-new-on"));
    r.t.pumpAndSettle();
    r.t.tap(find::byKey("part-delete"));
    r.t.pumpAndSettle();
    EXPECT_EQ(parts(r).size(), 2u);
    EXPECT_FALSE(r.t.exists(find::byKey("part-new-on")));
}

// A fault code that a repair under guarantee was done for, seen again by the
// last real scan, brings a claim card whose message goes to the share sheet.
TEST(PartsScreen, AFaultBackUnderGuaranteeOffersAClaim) {
    PapersRig r;
    r.t.clock().setNow(rt::localTime(2025, 6, 1, 12));
    mer::CarPart p;
    p.id = lit("r1");
    p.category = lit("engine");
    p.work = true;
    p.fittedOn = lit("2025-03-01");
    // The car has no odometer, so the distance driven since the repair is unknown, and the claim
    // must be offered all the same.
    p.warrantyKm = 5000;  // no odometer: the message has no guarantee piece
    p.codes = {lit("P0301")};
    r.h.run(r.h.features->book().put(mer::CarEntry{p.id, lit("v1"), lit("part"), p.toData()}));
    mer::SavedScan real;
    real.at = rt::localTime(2025, 5, 20, 9);
    real.stored = {lit("P0301")};
    // The simulated scan is a day newer and has no codes. If it counted as the last scan, P0301
    // would not be back and no claim card would appear.
    mer::SavedScan played = real;
    played.at = rt::localTime(2025, 5, 21, 9);
    played.simulated = true;
    played.stored = {};
    r.h.run(r.h.app->scans().add(lit("v1"), real));
    r.h.run(r.h.app->scans().add(lit("v1"), played));
    r.show(mer::PartsScreen());
    r.t.pump();
    ASSERT_TRUE(r.t.exists(find::byKey("claim-P0301")));
    r.t.tap(find::byKey("claim-share"));
    r.t.pumpAndSettle();
    ASSERT_EQ(r.fakes->share->texts.size(), 1);
    const QString message = r.fakes->share->texts[0];
    EXPECT_TRUE(message.contains(lit("P0301")));
    EXPECT_TRUE(message.contains(texts().okNone()));  // no price, and a guarantee told only in km
    // Compares the first line alone, with "x" in each argument, so it holds as long as that line
    // contains none of the six arguments.
    EXPECT_TRUE(message.startsWith(texts().claimText(lit("x"), lit("x"), lit("x"), lit("x"), lit("x"), lit("x")).section(u'\n', 0, 0)));

    // A new repair takes its codes from the newest scan that was not played.
    r.t.tap(find::byKey("part-add-work"));
    r.t.pumpAndSettle();
    EXPECT_EQ(r.t.controller(find::byKey("part-codes"))->text(), lit("P0301"));
}

}  // namespace papers_parts_screen_test
