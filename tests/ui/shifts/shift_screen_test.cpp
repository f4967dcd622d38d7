// The shift page: the start form with remembered choices, the running shift
// with its live figures, quick fares, breaks and the end sheet, the report
// and the history with a shift's own page.
#include "lib/core/shifts/report_figures.h"
#include "lib/ui/drive/drive_mode_screen.h"
#include "lib/ui/shifts/shift_parts.h"
#include "lib/ui/shifts/shift_views.h"
#include "tests/ui/shifts/shift_rig.h"
#include "toolkit/paint/custom_paint.h"

#include <gtest/gtest.h>

using namespace tk::testing;

namespace shift_screen_test {

using mtest::ShiftRig;
using mtest::texts;

// Plays a driver's work through the shift page and checks both the widgets and the shifts stored
// by the real work desk. Tests prepare data through the desk or through the form, show a page,
// press keys and settle, so that started work has ended before they look. Time comes from the
// tester's clock, which moves when a test pumps or advances it, and that makes worked time, rates
// and days exact. Amounts are compared as formatted by the app's own money function, with this
// helper as the short form.
QString money(double v, const char* cur = "IQD") { return mer::fmtMoney(v, QString::fromLatin1(cur)); }

TEST(ShiftStartScreen, OpensWithTheRememberedChoicesAndStartsOneShift) {
    ShiftRig r;
    // The choices are stored before the page is shown, so the form finds them when it opens. The
    // start reading is not among them, and its field is expected empty.
    r.h.storeText("shift.mode", "delivery");
    r.h.storeText("shift.app", "X");
    r.h.storeText("shift.target", "20000");
    r.h.storeText("shift.track", "0");
    r.showScreen();
    EXPECT_TRUE(r.t.exists(find::byKey("start-v1")));
    EXPECT_EQ(r.t.selected(find::byKey("shift-mode-1")), std::optional<bool>(true));
    EXPECT_TRUE(r.t.exists(descendantOf(find::byKey("shift-go"), find::byIcon(mer::glyph::delivery_dining))));
    EXPECT_EQ(r.t.controller(find::byKey("shift-app"))->text(), "X");
    EXPECT_EQ(r.t.controller(find::byKey("shift-target"))->text(), "20000");
    EXPECT_EQ(r.t.controller(find::byKey("shift-km"))->text(), "");
    EXPECT_FALSE(r.t.exists(find::byKey("shift-watch"))) << "no adapter is set up";
    EXPECT_TRUE(r.t.exists(find::byKey("work-taxi-note")));

    // 31 letters are cut to 30 while typing, so a name that is too long does not reach the desk.
    r.t.enterText(find::byKey("shift-app"), QString(31, u'a'));
    EXPECT_EQ(r.t.controller(find::byKey("shift-app"))->text().size(), 30);
    // The spaces around the name are there to be trimmed, and the stored shift is expected to say
    // "Baly".
    r.t.enterText(find::byKey("shift-app"), QStringLiteral("  Baly "));
    r.t.enterText(find::byKey("shift-rent"), QStringLiteral("10000"));
    r.t.enterText(find::byKey("shift-km"), QStringLiteral("1000"));
    // The taps go straight to the tester because tapKey() would settle after the first. Without a
    // frame in between, the second press meets the same button before the form has gone.
    r.t.tap(find::byKey("shift-go"));
    r.t.tap(find::byKey("shift-go"));
    r.settle();
    ASSERT_EQ(r.shifts().size(), 1u) << "two quick presses start one shift";
    const mer::Shift s = r.shifts().front();
    EXPECT_EQ(s.mode, "delivery");
    EXPECT_EQ(s.app, std::optional<QString>("Baly"));
    EXPECT_EQ(s.rent, std::optional<mer::Num>(mer::Num(qint64(10000))));
    EXPECT_EQ(s.startKm, std::optional<qint64>(1000));
    EXPECT_TRUE(r.t.exists(find::byKey("shift-pocket"))) << "the running shift shows at once";
    // No fare yet and a rent of 10000: the pocket opens below zero and is drawn in the urgent
    // colour.
    EXPECT_EQ(r.shown("shift-pocket"), money(-10000));
    EXPECT_EQ(r.t.widget<tk::Text>(find::byKey("shift-pocket")).args.style.color, std::optional<tk::Color>(tk::Color(mer::kShiftUrgent)));
}

TEST(ShiftStartScreen, ARunningShiftOnAnotherCarIsPointedTo) {
    ShiftRig r;
    r.h.service.vehicles = rt::Json{{"data", rt::Json::array({rt::Json{{"id", "v1"}, {"nickname", "Camry"}}, rt::Json{{"id", "v2"}, {"nickname", "Sonata"}}})}};
    // The sync has to come first, so that the app knows both cars before a shift is started on one
    // and the other is selected.
    r.h.run(r.h.app->syncAll());
    // The rig's start() works on v1 and reads that car's running shift back, so a shift on v2 goes
    // to the desk directly.
    r.h.run(r.desk().start(QStringLiteral("v2"), {}));
    r.h.run(r.h.app->selectVehicle(QStringLiteral("v1")));
    r.showScreen();
    EXPECT_TRUE(r.t.exists(find::byKey("start-v1")));
    EXPECT_TRUE(r.t.exists(find::textContaining(QStringLiteral("Sonata"))));
    // The pointer to the other shift does more than open it: it makes v2 the current car, and with
    // no other shift running the pointer is gone afterwards.
    r.tapKey("shift-another");
    r.settle();
    EXPECT_EQ(r.h.app->currentVehicle()->id, "v2");
    EXPECT_TRUE(r.t.exists(find::byKey("shift-pocket")));
    EXPECT_FALSE(r.t.exists(find::byKey("shift-another")));
}

TEST(RunningShiftView, TargetLineAndFigures) {
    struct Case {
        const char* what;
        std::optional<qint64> target;
        qint64 fare;
        bool line;
        QString text;
    };
    const Case cases[] = {
        {"reached", 20000, 25000, true, texts().shTargetDone()},
        {"still to go", 20000, 5000, true, texts().shTodayLeft(money(15000))},
        {"no target", std::nullopt, 5000, false, {}},
        {"target 0", 0, 5000, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own rig, since a shift left running by one case would stand in the
        // way of the next.
        ShiftRig r;
        mer::ShiftStart s;
        if (c.target) s.target = mer::Num(*c.target);
        r.add(r.start(s), "fare", c.fare);
        r.showScreen();
        EXPECT_EQ(r.t.exists(find::byKey("shift-target-left")), c.line);
        // The text is read only where the line is expected, as there is no widget to read in the
        // other cases.
        if (c.line) EXPECT_EQ(r.shown("shift-target-left"), c.text);
        EXPECT_EQ(r.shown("shift-pocket"), money(c.fare));
    }
}

// Fares with decimals reach a target with decimals: the pocket and what is
// left are worked out as the amounts were typed.
TEST(RunningShiftView, TheTargetLineCountsInDecimals) {
    struct Case {
        const char* what;
        double target;
        std::vector<double> fares;
        QString text;
    };
    const Case cases[] = {
        {"reached", 0.8, {0.7, 0.1}, texts().shTargetDone()},
        {"still to go", 20.0, {12.1, 7.2}, texts().shTodayLeft(money(0.7))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShiftRig r;
        mer::ShiftStart s;
        s.target = mer::Num(c.target);
        r.start(s);
        // The rig's add() takes whole amounts, so decimals go to the desk directly. The running
        // shift is read again for each fare, which hands the desk the shift with the earlier fares
        // in it.
        for (const double fare : c.fares)
            r.h.run(r.desk().add(r.v1, *r.running(), mer::NewWorkItem{.amount = mer::Num(fare), .kind = QStringLiteral("fare"), .pay = QStringLiteral("cash")}));
        r.showScreen();
        EXPECT_EQ(r.shown("shift-target-left"), c.text);
    }
}

TEST(RunningShiftView, NoDistanceAndTheHourlyRateAfterHalfAnHour) {
    ShiftRig r;
    r.add(r.start(), "fare", 6000);
    r.showScreen();
    EXPECT_TRUE(r.t.exists(find::text(mer::noValueText())));
    EXPECT_FALSE(r.t.exists(find::byKey("shift-rates")));
    // The view moves by itself every 20 seconds.
    r.t.pump(rt::minutes(30));
    ASSERT_TRUE(r.t.exists(find::byKey("shift-rates")));
    EXPECT_EQ(r.shown("shift-rates"), texts().workPerHour(money(12000)));
}

TEST(RunningShiftView, RedrawsEveryTwentySecondsOnlyWhileTheWindowIsShown) {
    ShiftRig r;
    r.start();
    r.showScreen();
    const QString zero = mer::fmtWorked(texts(), rt::Micros(0));
    EXPECT_TRUE(r.t.exists(find::text(zero)));
    // Other timers may be pending too, so the test compares with this count instead of expecting a
    // fixed number.
    const std::size_t shownTimers = r.t.clock().pendingTimers();
    r.t.binding().setVisible(false);
    r.t.pump();
    EXPECT_EQ(r.t.clock().pendingTimers(), shownTimers - 1) << "the redraw timer stops while hidden";
    r.t.pump(rt::minutes(5));
    EXPECT_EQ(r.t.clock().pendingTimers(), shownTimers - 1) << "nothing wakes the view while hidden";
    r.t.binding().setVisible(true);
    r.t.pump();
    EXPECT_EQ(r.t.clock().pendingTimers(), shownTimers);
    // Time spent hidden still counts as worked, and the first frame after the return already shows
    // it, without waiting for the next tick.
    EXPECT_TRUE(r.t.exists(find::text(mer::fmtWorked(texts(), rt::minutes(5)))));
    // One more minute proves that the timer not only exists again but redraws the view.
    r.t.pump(rt::minutes(1));
    EXPECT_TRUE(r.t.exists(find::text(mer::fmtWorked(texts(), rt::minutes(6)))));
}

TEST(RunningShiftView, QuickFareUndoRemovesExactlyThatFare) {
    ShiftRig r;
    mer::Shift s = r.start();
    r.add(s, "fare", 5000);
    r.add(s, "fare", 5000);  // 5000 seen twice: a quick fare
    r.showScreen();
    ASSERT_TRUE(r.t.exists(find::byKey("quick-5000")));
    // The quick fare has the same amount as the two before it, so it can be told apart only by an
    // id that was not there earlier.
    const QStringList before = r.itemIds();
    r.tapKey("quick-5000");
    r.settle();
    EXPECT_EQ(r.running()->items.size(), 3u);
    EXPECT_EQ(r.t.snackText(), texts().shAdded(money(5000)));
    QString quickId;
    for (const QString& id : r.itemIds())
        if (!before.contains(id)) quickId = id;
    ASSERT_FALSE(quickId.isEmpty());
    // The tip comes a second later and becomes the newest line. An undo that took off the last
    // line would now remove the tip, and one that matched by amount could take an older fare.
    r.t.clock().advance(rt::seconds(1));
    r.add(*r.running(), "tip", 1000);  // another line in between
    r.t.tap(find::text(texts().shUndo()));
    r.settle();
    const mer::Shift after = *r.running();
    ASSERT_EQ(after.items.size(), 3u);
    for (const mer::WorkItem& i : after.items) EXPECT_NE(i.id, quickId);
    // The two first fares and the tip remain: 5000 + 5000 + 1000.
    EXPECT_EQ(r.shown("shift-pocket"), money(11000));
}

TEST(RunningShiftView, BreakStopsTheClockAndResumeStartsIt) {
    ShiftRig r;
    r.start();
    r.showScreen();
    // The same button starts and ends the break, so its label is what tells the driver which of
    // the two comes next.
    r.tapKey("shift-pause");
    r.settle();
    EXPECT_TRUE(r.t.exists(find::textContaining(texts().shPaused())));
    EXPECT_EQ(r.t.text(descendantOf(find::byKey("shift-pause"), find::byType<tk::Text>())), texts().shResume());
    r.t.pump(rt::minutes(10));
    EXPECT_TRUE(r.t.exists(find::text(mer::fmtWorked(texts(), rt::Micros(0))))) << "time stands still during a break";
    r.tapKey("shift-pause");
    r.settle();
    // The break is added up when it ends, and the ten pumped minutes are expected as whole minutes
    // on the shift.
    EXPECT_EQ(r.running()->pausedMin, 10);
    EXPECT_TRUE(r.t.exists(find::textContaining(texts().shRunning())));
}

TEST(RunningShiftView, ElectricCarsLogChargingInsteadOfFuel) {
    // The car comes from a stored garage because its snapshot carries the powertrain, which the
    // rig's usual car does not have. The check on the next line makes sure it was read before the
    // page relies on it.
    ShiftRig r("en", R"([{"id":"v1","usageCountry":"IQ","variantSnapshot":{"powertrain":"bev"}}])");
    ASSERT_EQ(r.h.app->currentPowertrain(), std::optional<QString>("bev"));
    r.start();
    r.showScreen();
    EXPECT_EQ(r.t.text(descendantOf(find::byKey("shift-fuel"), find::byType<tk::Text>())), texts().shKCharging());
    r.tapKey("shift-fuel");
    EXPECT_EQ(r.t.selected(find::byKey("kind-charging")), std::optional<bool>(true));
    EXPECT_FALSE(r.t.exists(find::byKey("kind-fuel")));
}

TEST(WorkItemSheetView, TypesAFareWithACommissionCappedAtTheAmount) {
    ShiftRig r;
    r.start({.app = QStringLiteral("Baly")});
    r.showScreen();
    r.tapKey("shift-fare");
    EXPECT_FALSE(r.t.enabled(find::byKey("item-save")));
    // The leading 0 is ignored by the keypad, so these three keys give 5000 and not 05000.
    for (const char* k : {"key-0", "key-5", "key-000"}) r.tapKey(k);
    EXPECT_EQ(r.shown("item-amount"), money(5000));
    // The app is preselected from the running shift, which was started with it.
    EXPECT_EQ(r.t.selected(find::byKey("item-app-Baly")), std::optional<bool>(true));
    r.t.enterText(find::byKey("item-commission"), QStringLiteral("7000"));
    r.tapKey("item-save");
    r.settle();
    ASSERT_EQ(r.running()->items.size(), 1u);
    const mer::WorkItem i = r.running()->items.front();
    EXPECT_EQ(i.kind, "fare");
    EXPECT_EQ(i.amount.toDouble(), 5000);
    // A commission of 7000 on a fare of 5000 is stored as 5000. The fare then brings in nothing,
    // but it cannot pull the pocket below zero.
    EXPECT_EQ(i.commission->toDouble(), 5000);
    EXPECT_EQ(i.app, std::optional<QString>("Baly"));
    EXPECT_EQ(r.shown("shift-pocket"), money(0));
}

// The drive mode's fare button opens the item sheet of the running shift for
// money in, over the drive mode page, not the shift page.
TEST(WorkItemSheetView, TheDriveModeFareButtonOpensTheSheetForMoneyIn) {
    ShiftRig r;
    r.start();
    r.show(std::make_shared<mer::DriveModeScreen>());
    r.t.pumpAndSettle();
    r.tapKey("drive-shift");
    // A pocket figure here would mean that the shift page had been opened under the sheet.
    EXPECT_FALSE(r.t.exists(find::byKey("shift-pocket"))) << "the shift page is not opened";
    for (const char* k : {"kind-fare", "kind-tip", "kind-bonus"}) EXPECT_TRUE(r.t.exists(find::byKey(k))) << k;
    // The button is for money in, so kinds of spending are not offered.
    EXPECT_FALSE(r.t.exists(find::byKey("kind-fuel")));
    EXPECT_EQ(r.t.selected(find::byKey("kind-fare")), std::optional<bool>(true));
    for (const char* k : {"key-5", "key-000"}) r.tapKey(k);
    r.tapKey("item-save");
    r.settle();
    ASSERT_EQ(r.running()->items.size(), 1u);
    EXPECT_EQ(r.running()->items.front().kind, "fare");
    EXPECT_TRUE(r.t.exists(find::byKey("drive-page"))) << "back on the drive mode page";
}

TEST(WorkItemSheetView, AnOwedFareShowsInWarningAndIsSettledByItsButton) {
    ShiftRig r;
    mer::Shift s = r.start();
    // The fare of 5000 is owed and has a commission of 500. While it is unpaid neither amount
    // moves the pocket, so the wash alone makes it -2000.
    const mer::WorkItem owed = r.add(s, "fare", 5000, "debt", 500);
    r.add(s, "wash", 2000);
    r.showScreen();
    EXPECT_TRUE(r.t.exists(descendantOf(find::byKey("item-" + owed.id), find::textContaining(texts().shPayDebt()))));
    ASSERT_TRUE(r.t.exists(find::byKey("paid-" + owed.id)));
    EXPECT_EQ(r.shown("shift-pocket"), money(-2000)) << "owed money is not in the pocket";
    r.t.tap(find::byKey("paid-" + owed.id));
    r.settle();
    EXPECT_FALSE(r.t.exists(find::byKey("paid-" + owed.id)));
    // Once settled, the fare counts with its commission: 5000 - 500 - 2000 = 2500.
    EXPECT_EQ(r.shown("shift-pocket"), money(2500));
    const mer::WorkItem paid = *r.item(owed.id);
    // Settling keeps the line marked as a debt and adds the local day of payment. It is that day,
    // not a changed way of paying, that tells a settled debt from an open one.
    EXPECT_EQ(paid.pay, "debt");
    EXPECT_EQ(paid.paidOn, std::optional<QString>(rt::localDay(r.t.clock().now())));
}

TEST(WorkItemSheetView, ChangingAFuelLineKeepsItsKindAndUpdatesTheExpense) {
    ShiftRig r;
    mer::Shift s = r.start();
    const mer::WorkItem fuel = r.add(s, "fuel", 20000);
    // The fuel line made an expense in the car's book as well. The rest of the test depends on
    // this link, so it stops here without it.
    ASSERT_TRUE(fuel.expenseId);
    r.showScreen();
    r.tapKey("item-" + fuel.id);
    EXPECT_FALSE(r.t.enabled(find::byKey("kind-repair"))) << "a line with an expense keeps its kind";
    EXPECT_FALSE(r.t.exists(find::byKey("item-liters")));
    // Four deletions turn 20000 into 2, and the keys 5 and 000 then make 25000. The sheet opens
    // with the stored amount and not with an empty one.
    r.tapKey("key-<");
    r.tapKey("key-<");
    r.tapKey("key-<");
    r.tapKey("key-<");
    r.tapKey("key-5");
    r.tapKey("key-000");  // "2" left, then 5 and 000
    r.tapKey("item-save");
    r.settle();
    EXPECT_EQ(r.running()->items.front().amount.toDouble(), 25000);
    const auto expenses = r.h.features->expenses(r.v1);
    // Still one expense: the change was carried over to the linked entry and did not add a second.
    ASSERT_EQ(expenses.size(), 1u);
    EXPECT_EQ(expenses.front().amount.toDouble(), 25000);
}

TEST(ShiftEndSheetView, AnEndReadingBelowTheStartIsRefused) {
    ShiftRig r;
    r.start({.startKm = 1000});
    r.showScreen();
    r.tapKey("shift-end");
    EXPECT_EQ(r.t.controller(find::byKey("end-start-km"))->text(), "1000");
    // 990 lies below the start reading of 1000. The sheet stays open with the error on the field,
    // and the shift goes on running, so the reading can be corrected in place.
    r.t.enterText(find::byKey("end-km"), QStringLiteral("990"));
    r.tapKey("end-save");
    EXPECT_EQ(r.t.errorText(find::byKey("end-km")), std::optional<QString>(texts().workKmBad()));
    EXPECT_TRUE(r.running().has_value());
    // A reading equal to the start is accepted, but it yields no distance instead of 0 km.
    r.t.enterText(find::byKey("end-km"), QStringLiteral("1000"));
    r.t.enterText(find::byKey("end-note"), QStringLiteral("  long day  "));
    r.tapKey("end-save");
    r.settle();
    EXPECT_FALSE(r.running().has_value());
    const mer::Shift s = r.shifts().front();
    EXPECT_EQ(s.endKm, std::optional<qint64>(1000));
    EXPECT_EQ(s.note, std::optional<QString>("long day"));
    EXPECT_EQ(s.km(), std::nullopt) << "an end reading equal to the start gives no odometer distance";
    EXPECT_EQ(r.t.snackText(), texts().shSaved());
    EXPECT_TRUE(r.t.exists(find::byKey("start-v1"))) << "the start form is back";
}

TEST(ShiftEndSheetView, AClearedStartReadingKeepsTheRecordedOne) {
    ShiftRig r;
    r.start({.startKm = 1000});
    r.showScreen();
    r.tapKey("shift-end");
    // Clearing the field does not erase the reading the shift began with, so the distance is still
    // 1040 - 1000 = 40.
    r.t.enterText(find::byKey("end-start-km"), QString());
    r.t.enterText(find::byKey("end-km"), QStringLiteral("1040"));
    r.tapKey("end-save");
    r.settle();
    const mer::Shift s = r.shifts().front();
    EXPECT_EQ(s.startKm, std::optional<qint64>(1000));
    EXPECT_EQ(s.km(), std::optional<double>(40));
}

TEST(ShiftReportView, PerCurrencyCardsAndTheShareTextAndSpreadsheet) {
    ShiftRig r;
    mer::Shift s = r.start({.rent = mer::Num(qint64(3000))});
    r.add(s, "fare", 10000, "cash", 1000);
    r.add(s, "fare", 2000, "debt");
    r.add(s, "wash", 1500);
    r.end(s);
    // A hand-written work day in dollars.
    mer::WorkDay day;
    day.id = QStringLiteral("d1");
    day.day = rt::localDay(r.t.clock().now());
    day.currency = QStringLiteral("USD");
    day.income = mer::Num(qint64(40));
    // The work day goes straight into the car's book, with no shift behind it. Being in another
    // currency it gets a card of its own, because amounts in different currencies are not added
    // up.
    r.h.run(r.h.features->book().put(mer::CarEntry{day.id, r.v1, QStringLiteral("workday"), day.toData()}));
    r.showScreen();
    r.tapKey("shift-tab-1");
    EXPECT_EQ(r.t.selected(find::byKey("span-7")), std::optional<bool>(true));
    // 12000 - 1000 commission - 2000 owed - 1500 spent - 3000 rent
    EXPECT_EQ(r.shown("report-pocket-IQD"), money(4500));
    EXPECT_EQ(r.shown("report-pocket-USD"), money(40, "USD"));
    EXPECT_EQ(r.shown("report-hint-IQD"), texts().shRealNone());
    EXPECT_TRUE(r.t.exists(find::byKey("report-debts")));
    EXPECT_TRUE(r.t.exists(find::byKey("report-csv-IQD")));
    EXPECT_TRUE(r.t.exists(find::byKey("report-csv-USD")));

    r.tapKey("report-share-IQD");
    r.settle();
    ASSERT_EQ(r.fakes->share->texts.size(), 1);
    const QStringList lines = r.fakes->share->texts.front().split(u'\n');
    // value() gives an empty string for a line that is not there, so a text that is too short
    // fails the comparison instead of reading past the end.
    EXPECT_EQ(lines.value(0), QStringLiteral("Mervane · ") + texts().shTitle());
    EXPECT_EQ(lines.value(1), texts().workDays(7));
    EXPECT_TRUE(lines.contains(texts().workNet() + QStringLiteral(": ") + money(4500)));
    EXPECT_TRUE(lines.contains(texts().shOwed() + QStringLiteral(": ") + money(2000)));
    r.tapKey("report-csv-USD");
    r.settle();
    ASSERT_EQ(r.fakes->share->files.size(), 1u);
    EXPECT_EQ(r.fakes->share->files.front().name, "mervane-work.csv");
    // Line ends are counted, so the last line must be closed with one too.
    EXPECT_EQ(QString::fromUtf8(r.fakes->share->files.front().bytes).count(QStringLiteral("\r\n")), 4) << "headings and the three lines";
}

TEST(ShiftReportView, BarsRunLeftToRightAndLossesAreUrgent) {
    // Arabic is written from right to left, which would show at once if the order of the bars
    // followed the page.
    ShiftRig r("ar");
    // Two days: yesterday a loss, today a gain.
    mer::Shift y = r.start({.rent = mer::Num(qint64(5000))});
    r.end(y);
    r.t.clock().advance(rt::hours(24));
    r.add(r.start(), "fare", 5000);
    r.showScreen();
    r.tapKey("shift-tab-1");
    const Finder bars = find::byKey("report-days-IQD");
    ASSERT_TRUE(r.t.exists(bars));
    // One painted view, drawn from the left in the order given whatever the
    // page's direction.
    const auto& paint = r.t.widget<tk::CustomPaint>(descendantOf(bars, find::byType<tk::CustomPaint>()));
    const auto* painter = dynamic_cast<const mer::WorkBarsPainter*>(paint.args.painter.get());
    ASSERT_TRUE(painter);
    // The span is seven days, yet there are two bars: days without work get none.
    ASSERT_EQ(painter->bars.size(), 2u);
    EXPECT_EQ(painter->bars[0].colour, tk::Color(mer::kShiftUrgent)) << "the older day, on the left";
    EXPECT_NE(painter->bars[1].colour, tk::Color(mer::kShiftUrgent));
    // Each bar is told as "label: value", oldest first.
    const QStringList said = r.t.widget<tk::Semantics>(descendantOf(bars, find::byType<tk::Semantics>())).args.label.split(u'\n');
    ASSERT_EQ(said.size(), 2);
    // The spoken text and the painted bars must agree in order, so the first spoken line is held
    // against the label of the first bar.
    EXPECT_TRUE(said[0].startsWith(painter->bars[0].label + QStringLiteral(": "))) << said[0].toStdString();
}

TEST(ShiftHistoryView, ListsFinishedShiftsAndDeletesOneAfterAsking) {
    ShiftRig r;
    r.start();
    r.showScreen();
    r.tapKey("shift-tab-2");
    EXPECT_TRUE(r.t.exists(find::byKey("history-empty"))) << "a running shift is not listed";
    // The shift is ended through the desk while the history is open. The frame after it must bring
    // the shift into the list without the tab being chosen again.
    r.end(*r.running());
    r.t.pump();
    // The copy keeps the id, which is needed for the key of the history row.
    const mer::Shift done = r.shifts().front();
    ASSERT_TRUE(r.t.exists(find::byKey("shift-" + done.id)));
    r.t.tap(find::byKey("shift-" + done.id));
    r.t.pumpAndSettle();
    EXPECT_TRUE(r.t.exists(find::text(mer::noValueText()))) << "no distance";
    // A line added to a finished shift shows in its card.
    r.tapKey("detail-in");
    r.t.pumpAndSettle();
    for (const char* k : {"key-7", "key-000"}) r.tapKey(k);
    r.tapKey("item-save");
    r.settle();
    EXPECT_EQ(r.shown("detail-pocket"), money(7000));
    r.tapKey("shift-delete");
    r.t.pumpAndSettle();
    // Declining must leave both the shift and its open page as they were. The second round then
    // confirms, which deletes the shift and leads back to the empty history.
    r.tapKey("confirm-no");
    r.t.pumpAndSettle();
    EXPECT_EQ(r.shifts().size(), 1u);
    EXPECT_TRUE(r.t.exists(find::byKey("detail-pocket")));
    r.tapKey("shift-delete");
    r.t.pumpAndSettle();
    r.tapKey("confirm-yes");
    r.t.pumpAndSettle();
    r.settle();
    EXPECT_TRUE(r.shifts().empty());
    EXPECT_TRUE(r.t.exists(find::byKey("history-empty")));
}

}  // namespace shift_screen_test

namespace shift_strip_test {

using mtest::ShiftRig;
using mtest::texts;

TEST(ShiftHomeStrip, ShowsTheRunningShiftAndOpensItsPage) {
    ShiftRig r;
    r.show(std::make_shared<mer::ShiftStrip>(), true);
    r.t.pump();
    // With no running shift the strip takes no place on the home page.
    EXPECT_FALSE(r.t.exists(find::byKey("home-shift")));
    mer::Shift s = r.start({.rent = mer::Num(qint64(2000))});
    r.add(s, "fare", 5000);
    // The shift is made through the desk and not by pressing anything on the page, so the app is
    // touched and a frame pumped before the strip is looked for.
    r.h.app->touch();
    r.t.pump();
    ASSERT_TRUE(r.t.exists(find::byKey("home-shift")));
    EXPECT_EQ(r.shown("home-shift-pocket"), mer::fmtMoney(3000.0, QStringLiteral("IQD")));
    // The clock has not moved since the start, so the worked time beside the one fare is zero.
    EXPECT_TRUE(r.t.exists(find::text(texts().shFares(1) + QStringLiteral(" · ") + mer::fmtWorked(texts(), rt::Micros(0)))));
    r.tapKey("home-shift");
    r.t.pumpAndSettle();
    // The last route is the one on top, so this shows that the tap opened the shift page over the
    // strip.
    EXPECT_EQ(r.t.routes().last(), "ShiftScreen");
}

}  // namespace shift_strip_test
