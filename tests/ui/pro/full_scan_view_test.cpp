// The full scan view: which cards and lines show under which conditions, the
// cards that open, and a code that opens its explanation page.
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/pro/full_scan_view.h"
#include "tests/support/app_harness.h"
#include "tests/ui/pro/pro_fixture.h"

#include <gtest/gtest.h>

namespace pro_test {
namespace {

using namespace tk::testing;
using mer::FullScanView;

// Puts the view in the same surroundings for the tests below. The scan is taken by value and moved
// on, so a test can change its own copy and pump it again.
tk::WidgetPtr page(FullScan scan, bool otherCar = false) {
    return tk::Scaffold({.body = tk::ListView({.children = {FullScanView({.scan = std::move(scan), .otherCar = otherCar})}})});
}

// Looks for the cards by key first and then reads the texts that are computed from the scan. A
// second pump with a changed copy covers the two marks that a normal scan must not show.
TEST(FullScanView, EveryCardOfARichScan) {
    WidgetTester t{options()};
    t.pumpWidget(page(richScan()));
    const auto& l = texts();
    // Some keys carry a number from the scan: pro-ready-2 is the count of unfinished monitors and
    // pro-tests-failed-1 the count of failing results. A wrong count therefore shows up as a
    // missing key.
    for (const char* key : {"pro-cleared-line", "pro-adapter-elm", "pro-adapter-copy", "pro-codes", "pro-codes-stored",
                            "pro-codes-pending", "pro-codes-permanent", "pro-freeze", "pro-ready", "pro-ready-2", "pro-mon-misfire",
                            "pro-mon-evap", "pro-cleared-km", "pro-cleared-lately", "pro-tests", "pro-tests-failed-1", "pro-info",
                            "pro-modules", "pro-modules-summary", "pro-modules-searched", "pro-modules-silent", "pro-mod-7B0",
                            "pro-mod-715", "pro-mod-7E1", "pro-mod-foreign-7B0", "pro-raw"})
        EXPECT_TRUE(t.exists(find::byKey(QString::fromLatin1(key)))) << key;
    // Not shown: a silent module's card, the foreign warning of a module whose
    // own flag is unknown, the simulated row, the adapter's cut line.
    for (const char* key : {"pro-mod-746", "pro-mod-foreign-715", "pro-adapter-cut", "pro-codes-none", "pro-codes-silent",
                            "pro-ready-silent", "pro-info-none"})
        EXPECT_FALSE(t.exists(find::byKey(QString::fromLatin1(key)))) << key;
    EXPECT_FALSE(t.exists(find::byType<mer::SimBadge>()));

    EXPECT_EQ(t.count(find::byKey("pro-code-P0301")), 2);  // stored and pending
    EXPECT_TRUE(t.exists(find::byKey("pro-code-C0035-1C")));
    EXPECT_TRUE(t.exists(find::byKey("pro-code-C0040")));
    EXPECT_EQ(t.text(find::byKey("pro-cleared-line")),
              QStringLiteral(u"Clearing the engine codes was tried on Mar 4, 2024 by Karrada Motors (job \u2066J-0017\u2069); the car did not accept"));
    // Refused and cut modules count as having answered, so brakes, airbags and gearbox make 3. The
    // two codes both come from the brakes.
    EXPECT_EQ(t.text(find::byKey("pro-modules-summary")), QStringLiteral(u"Computers that answered: 3 \u00B7 codes: 2"));
    EXPECT_EQ(t.text(find::byKey("pro-modules-silent")),
              QStringLiteral(u"No answer (not in this car, or asleep): Air conditioning\u060C Head-up display"));
    // Each module in the fixture has the source "std", so a finished search has found nothing
    // beyond the table.
    EXPECT_EQ(t.text(find::byKey("pro-modules-searched")), QStringLiteral("The search found 0 more."));
    EXPECT_EQ(t.text(find::byKey("pro-mod-state-715")), l.oxWhyLocked());
    EXPECT_EQ(t.text(find::byKey("pro-mod-state-7E1")), l.oxModCut());
    EXPECT_EQ(t.text(find::byKey("pro-mod-state-7B0")), QStringLiteral("Codes: 2"));
    EXPECT_TRUE(t.exists(find::text(QStringLiteral("Battery at the socket: 12.5 V"))));
    // The fixture has 15 lamp minutes and a lamp distance of 0, so the minutes get a line although
    // the distance does not.
    EXPECT_TRUE(t.exists(find::text(QStringLiteral("Engine running with the lamp on: 15 minutes"))));
    EXPECT_TRUE(t.exists(find::text(QStringLiteral(u"Failing now \u00B7 Stored"))));
    // A code without a text of its own says so.
    EXPECT_TRUE(t.exists(find::text(l.oxCodeNoText())));

    FullScan sim = richScan();
    sim.simulated = true;
    sim.cut = true;
    // Pumping again in the same tester replaces the page, so the checks below see the changed
    // scan.
    t.pumpWidget(page(sim));
    EXPECT_TRUE(t.exists(find::byType<mer::SimBadge>()));
    EXPECT_TRUE(t.exists(find::byKey("pro-adapter-cut")));
}

// Each row changes the adapter's name, its stn name and its flow flag, and then checks the card's
// kind and its two extra sentences.
TEST(FullScanView, AdapterKinds) {
    const auto& l = texts();
    struct Case {
        std::optional<QString> stn;
        std::optional<bool> flow;
        const char* name;
        const char* key;
        bool copyHint;
        bool need;
    };
    // The first row shows that an stn name wins over a flow flag of false. The second, with the
    // same flag and no stn, becomes basic and is the one that says what is needed. The copy hint
    // appears for a plain adapter with an unknown flow flag, and the third row checks that a
    // capital V and a space in the version do not prevent it.
    const Case cases[] = {
        {QStringLiteral("STN1110"), false, "OBDLink v1.5", "pro-adapter-stn", false, false},
        {std::nullopt, false, "ELM327 v1.5", "pro-adapter-basic", false, true},
        {std::nullopt, std::nullopt, "ELM327 V 2.1", "pro-adapter-elm", true, false},
        {std::nullopt, true, "ELM327 v2.3", "pro-adapter-elm", false, false},
    };
    for (const Case& c : cases) {
        // A fresh tester for each row, so no card from the row before can satisfy a lookup.
        WidgetTester t{options()};
        FullScan s;
        s.adapter.name = QString::fromLatin1(c.name);
        s.adapter.stn = c.stn;
        s.adapter.flow = c.flow;
        t.pumpWidget(page(s));
        EXPECT_TRUE(t.exists(find::byKey(QString::fromLatin1(c.key)))) << c.name;
        EXPECT_EQ(t.exists(find::byKey("pro-adapter-copy")), c.copyHint) << c.name;
        EXPECT_EQ(t.exists(find::text(l.oxAdapterNeed())), c.need) << c.name;
        // Only the adapter card (and no raw card without a log).
        EXPECT_FALSE(t.exists(find::byKey("pro-codes")));
        EXPECT_FALSE(t.exists(find::byKey("pro-raw")));
    }
}

// Pumps the same empty result twice, first as a silent car on an older bus and then as an
// answering car on CAN. Empty lists alone do not say which sentence belongs on a card; can and
// answered decide.
TEST(FullScanView, OlderBusSilentCarAndUnknownLamp) {
    const auto& l = texts();
    WidgetTester t{options()};
    FullScan s;
    s.adapter.name = QStringLiteral("ELM327");
    s.parts = {QStringLiteral("codes"), QStringLiteral("tests"), QStringLiteral("info")};
    // Without CAN the permanent row is left out altogether, as "none" would claim a reading that
    // was not made, while the stored and pending rows stay.
    s.can = false;
    s.answered = false;
    t.pumpWidget(page(s));
    EXPECT_TRUE(t.exists(find::text(l.obdLampUnknown())));
    EXPECT_TRUE(t.exists(find::byKey("pro-codes-silent")));
    EXPECT_TRUE(t.exists(find::byKey("pro-codes-stored")));
    EXPECT_TRUE(t.exists(find::byKey("pro-codes-pending")));
    EXPECT_FALSE(t.exists(find::byKey("pro-codes-permanent")));
    EXPECT_EQ(t.text(find::byKey("pro-info-none")), l.oxOldBus());
    EXPECT_EQ(t.text(find::byKey("pro-tests-none")), l.oxOldBus());

    // Nothing was added to the record, so the changed sentences below come from these two flags.
    s.can = true;
    s.answered = true;
    t.pumpWidget(page(s));
    EXPECT_TRUE(t.exists(find::byKey("pro-codes-none")));
    EXPECT_TRUE(t.exists(find::byKey("pro-codes-permanent")));
    // With CAN in place, an empty list means that the car gave nothing, so the old-bus explanation
    // has to go.
    EXPECT_EQ(t.text(find::byKey("pro-info-none")), l.oxInfoNone());
    EXPECT_EQ(t.text(find::byKey("pro-tests-none")), l.oxTestsNone());
}

// The card has two states. Closed, it shows the failing results; a tap opens it to the passing
// ones as well. Row keys are made of the monitor and test numbers in hex, so pro-test-21-85 is
// monitor 0x21, test 0x85.
TEST(FullScanView, SelfTestsOpenToEveryResultAndItsBytes) {
    WidgetTester t{options()};
    t.pumpWidget(page(richScan()));
    // Closed: only the failing result.
    EXPECT_TRUE(t.exists(find::byKey("pro-test-A2-0B")));
    EXPECT_FALSE(t.exists(find::byKey("pro-test-01-01")));
    // The failing test has a unit without a scale, so its bytes stand in for the value even while
    // the card is closed.
    EXPECT_TRUE(t.exists(find::text(QStringLiteral("A2 0B 50 00 30 00 00 00 10"))));
    t.tap(find::byKey("pro-tests"));
    t.pump();
    EXPECT_TRUE(t.exists(find::byKey("pro-test-01-01")));
    EXPECT_TRUE(t.exists(find::byKey("pro-test-21-85")));
    // The view puts one more space before the limits than the report does: two after a unit and
    // three when there is no unit.
    EXPECT_TRUE(t.exists(find::text(QStringLiteral(u"31.232 mV  (0 \u2013 62.464)"))));
    EXPECT_TRUE(t.exists(find::text(QStringLiteral("01 01 0A 01 00 00 00 02 00"))));
    // A signed unit: 0xFFFF is -1, inside -5 to 5.
    EXPECT_TRUE(t.exists(find::text(QStringLiteral(u"-1   (-5 \u2013 5)"))));

    // All passing and closed: the headline and the note, no rows.
    FullScan s = richScan();
    // The failing test is the last one in richScan(), so this leaves the two passing ones. The
    // fixture's order has to stay that way.
    s.tests.pop_back();
    WidgetTester t2{options()};
    t2.pumpWidget(page(s));
    EXPECT_EQ(t2.text(find::byKey("pro-tests-failed-0")), QStringLiteral(u"All 2 results are inside the car\u2019s own limits."));
    EXPECT_FALSE(t2.exists(find::byKey("pro-test-01-01")));
    EXPECT_TRUE(t2.exists(find::text(texts().oxTestsNote())));
}

// Each row sets the counters directly and states whether the warning about recently cleared codes
// is due.
TEST(FullScanView, ReadinessCountersAndTheClearedLatelyWarning) {
    const auto& l = texts();
    struct Case {
        std::optional<int> km, min, warm, kmLamp;
        bool lately;
    };
    // One low counter is enough. The warning comes below 100 km, below 120 minutes or below 5
    // warm-ups: 99 km triggers it, and the second row sits exactly on all three limits and does
    // not. Counters that are missing count as unknown, not as low, so the last row stays quiet.
    const Case cases[] = {
        {99, 500, 10, 0, true},
        {100, 120, 5, 0, false},
        {5000, 119, 20, std::nullopt, true},
        {5000, 600, 4, 3, true},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        WidgetTester t{options()};
        FullScan s;
        ProReadiness r;  // no monitors: the counters still show
        r.km = c.km;
        r.min = c.min;
        r.warm = c.warm;
        r.kmLamp = c.kmLamp;
        s.readiness = r;
        t.pumpWidget(page(s));
        EXPECT_TRUE(t.exists(find::byKey("pro-ready-silent")));
        // The -1 appears in a failure message for the row without a distance; it takes no part in
        // the check.
        EXPECT_EQ(t.exists(find::byKey("pro-cleared-lately")), c.lately) << c.km.value_or(-1);
        EXPECT_EQ(t.exists(find::byKey("pro-cleared-km")), c.km.has_value());
        // A lamp distance of 0 is treated like a missing one, so the first two rows show no such
        // line and the row with 3 km does.
        EXPECT_EQ(t.exists(find::textContaining(QStringLiteral("Driven with the engine lamp on"))), c.kmLamp.value_or(0) > 0);
        // The sentence that the car did not say needs all three counters to be missing.
        EXPECT_EQ(t.exists(find::text(l.oxClearedNotSaid())), !c.km && !c.min && !c.warm);
    }
    // The other side of the card: one finished monitor and a distance large enough to need a
    // thousands comma.
    WidgetTester t{options()};
    FullScan s;
    ProReadiness r;
    r.km = 12345;
    // Finished but with the third field unset, which the monitor's row shows as the oxCycleOff
    // text. The lookup goes through the row's key so that the same words elsewhere cannot pass for
    // it.
    r.m = {{QStringLiteral("catalyst"), true, std::nullopt}};
    s.readiness = r;
    t.pumpWidget(page(s));
    EXPECT_EQ(t.text(find::byKey("pro-cleared-km")), QStringLiteral("Driven since the codes were cleared: 12,345 km"));
    EXPECT_EQ(t.text(find::byKey("pro-ready-0")), l.oxReadyAll());
    EXPECT_TRUE(t.exists(descendantOf(find::byKey("pro-mon-catalyst"), find::text(l.oxCycleOff()))));
}

// The older-bus sentence takes the place of the summary lines, but cards of modules that did
// answer must remain.
TEST(FullScanView, OldBusHidesTheSummaryButNotTheModuleCards) {
    WidgetTester t{options()};
    FullScan s = richScan();
    s.modules->oldBus = true;
    // noTable is already set here, so its line is hidden by oldBus and not merely absent. Clearing
    // oldBus further down brings it out.
    s.modules->noTable = true;
    t.pumpWidget(page(s));
    EXPECT_TRUE(t.exists(find::byKey("pro-modules-oldbus")));
    for (const char* key : {"pro-modules-summary", "pro-modules-notable", "pro-modules-silent", "pro-modules-searched"})
        EXPECT_FALSE(t.exists(find::byKey(QString::fromLatin1(key)))) << key;
    EXPECT_TRUE(t.exists(find::byKey("pro-mod-7B0")));

    // With oldBus gone, the three other flags each show their own line; stopped changes the
    // wording of the search result.
    s.modules->oldBus = false;
    s.modules->noAddress = true;
    s.modules->stopped = true;
    // Marks the brakes as found by the search and not from the table. That raises the count from 0
    // to 1 and adds the text for found modules.
    s.modules->m[0].addr.src = QStringLiteral("found");
    t.pumpWidget(page(s));
    EXPECT_TRUE(t.exists(find::byKey("pro-adapter-limit")));
    EXPECT_TRUE(t.exists(find::byKey("pro-modules-notable")));
    EXPECT_EQ(t.text(find::byKey("pro-modules-searched")),
              QStringLiteral("The search ran out of time before the end and found 1 more. Run it again to go on."));
    EXPECT_TRUE(t.exists(find::text(texts().oxModsFound())));
}

// The address line is there while the card is closed; the identity and the raw answers appear
// after the tap.
TEST(FullScanView, ModuleCardOpensToItsIdentityAndRawAnswers) {
    WidgetTester t{options()};
    t.pumpWidget(page(richScan()));
    const auto& l = texts();
    EXPECT_TRUE(t.exists(find::text(QStringLiteral(u"7B0 \u2192 7B8 \u00B7 UDS"))));
    EXPECT_FALSE(t.exists(find::text(l.oxModPart())));
    t.tap(find::byKey("pro-mod-open-7B0"));
    t.pump();
    EXPECT_TRUE(t.exists(find::text(l.oxModPart())));
    EXPECT_TRUE(t.exists(find::text(QStringLiteral("1K0907379"))));
    // The fixture sets no serial number, so even the open card leaves that label out rather than
    // showing it empty.
    EXPECT_FALSE(t.exists(find::text(l.oxModSerial())));
    // The line break between the two frames in the raw answer becomes a bar, which keeps one
    // exchange on one line.
    EXPECT_TRUE(t.exists(find::text(QStringLiteral(u"1902AF \u2192 7B8 10 0B 59 02 | 7B8 21 AF 00"))));
}

TEST(FullScanView, RawCardListsAtMostTheFirst250Exchanges) {
    FullScan s;
    s.adapter.name = QStringLiteral("ELM327");
    // Writes the index as two or more hex digits, so each of the 300 requests has its own text and
    // the last one shown can be named. An empty first field gives a line without a bracketed
    // header.
    for (int i = 0; i < 300; ++i)
        s.log.push_back({QString(), QStringLiteral("01%1").arg(i, 2, 16, QLatin1Char('0')).toUpper(), QStringLiteral("NO DATA")});
    WidgetTester t{options()};
    t.pumpWidget(page(s));
    EXPECT_FALSE(t.exists(find::textContaining(QStringLiteral("NO DATA"))));
    t.tap(find::byKey("pro-raw"));
    t.pump();
    EXPECT_EQ(t.count(find::textContaining(QStringLiteral("NO DATA"))), 250);
    // Counting starts at 0, so the 250th exchange has index 249, or F9, and FA is the first one
    // left out.
    EXPECT_TRUE(t.exists(find::text(QStringLiteral(u"01F9 \u2192 NO DATA"))));
    EXPECT_FALSE(t.exists(find::text(QStringLiteral(u"01FA \u2192 NO DATA"))));
}

// Runs the page inside the app's own harness, because opening a code pushes a route that needs the
// app's state. The page is built with otherCar set, and the tap must still open the explanation.
TEST(FullScanView, ACodeOpensItsExplanationPage) {
    WidgetTester t{options()};
    // Shares the tester's clock, so pumping moves time for both. It is declared after the tester
    // and is therefore destroyed before it.
    mtest::AppHarness h(t.clock());
    h.start();
    // The app frame under the controller, so the pushed page reaches it too.
    t.binding().setWindow(t.options().media);
    t.pumpBare(h.wrap(tk::App({.home = page(richScan(), true),
                               .theme = t.options().theme,
                               .locale = t.options().locale,
                               .localizationsDelegates = t.options().delegates})));
    t.tap(find::byKey("pro-code-C0035-1C"));
    t.pumpAndSettle();
    // Two routes mean that the explanation was pushed on top of the scan, so going back must
    // return to one.
    EXPECT_EQ(t.routes().size(), 2);
    EXPECT_TRUE(t.exists(find::text(texts().codeTitle())));
    t.back();
    t.pumpAndSettle();
    EXPECT_EQ(t.routes().size(), 1);
}

// Uses Arabic to show that the note follows the locale of the app and is not fixed to English.
TEST(ProUntriedNote, SaysSo) {
    WidgetTester t{options("ar")};
    t.pumpWidget(tk::Scaffold({.body = mer::ProUntriedNote()}));
    EXPECT_EQ(t.text(descendantOf(find::byKey("pro-untried"), find::byType<tk::Text>())), texts("ar").oxUntried());
}

}  // namespace
}  // namespace pro_test
