// An owner's flow through the log forms over a real controller and a service
// that keeps what it is sent: a service record with two items from an
// invoice, three fuel fills and an expense in another currency, a custom
// reminder, the spend report and the monthly summary; then the service stops
// answering, one more expense is added, and once it answers again the phone
// and the service hold the same entries, none twice and none lost.
#include "lib/ui/owner/forms/expense_sheet.h"
#include "lib/ui/owner/forms/record_form_screen.h"
#include "lib/ui/owner/forms/reminder_form.h"
#include "lib/ui/owner/reports/finance_screen.h"
#include "lib/ui/owner/reports/monthly_summary_screen.h"
#include "tests/ui/owner/forms/forms_fixture.h"

#include <map>

using namespace tk::testing;

namespace forms_test {
namespace {

class OwnerFlowTest : public FormsTest {
public:
    KeptByService kept;

    void serviceKeepsWhatItIsSent() { keepWhatIsSent(h, kept); }

    // A home page with a way into each form and report.
    void showHome() {
        mount(tk::Scaffold({.body = tk::Center(tk::Text("home"))}));
        t.pump();
    }
    tk::ContextRef home() { return t.first(find::text(QStringLiteral("home"))).ref(); }

    void addFill(const char* amount, const char* liters, const char* km) {
        tk::testing::Pending<void>(mer::showExpenseSheet(home(), QStringLiteral("v1"), QStringLiteral("fuel")));
        t.pumpAndSettle();
        t.enterText(find::byKey("exp-amount"), QString::fromLatin1(amount));
        t.enterText(find::byKey("exp-liters"), QString::fromLatin1(liters));
        t.enterText(fieldIn("exp-odometer"), QString::fromLatin1(km));
        t.tap(find::byKey("exp-save"));
        t.pumpAndSettle();
    }
    void addExpense(const char* category, const char* amount, const char* currency) {
        tk::testing::Pending<void>(mer::showExpenseSheet(home(), QStringLiteral("v1"), QString::fromLatin1(category)));
        t.pumpAndSettle();
        t.enterText(find::byKey("exp-amount"), QString::fromLatin1(amount));
        if (QString::fromLatin1(currency) != u"IQD") {
            t.tap(find::byKey("exp-currency"));
            t.pumpAndSettle();
            t.tap(find::text(mer::ltrIsolate(QString::fromLatin1(currency))).last());
            t.pumpAndSettle();
        }
        t.tap(find::byKey("exp-save"));
        t.pumpAndSettle();
    }
};

TEST_F(OwnerFlowTest, FormsReportsAndAnOfflineSaveEndWithThePhoneAndTheServiceInStep) {
    t.clock().setNow(rt::utcTime(2025, 3, 20, 9));
    serviceKeepsWhatItIsSent();
    startWithCar();
    showHome();

    // A service record from an invoice, with two line items.
    mer::RecordPrefill invoice{.attachmentId = QStringLiteral("att-7"), .amount = mer::Num(qint64(85000)), .currency = QStringLiteral("IQD"),
                               .date = QStringLiteral("2025-03-02"), .odometerKm = 84200};
    tk::testing::Pending<void>(mer::openRecordForm(home(), {.prefill = invoice}));
    t.pumpAndSettle();
    t.enterText(find::byKey("rec-title"), QStringLiteral("Oil service"));
    for (int i = 0; i < 2; ++i) {
        t.tap(find::byKey("rec-item-add"));
        t.pump();
    }
    t.enterText(find::byKey("rec-item-name-0"), QStringLiteral("Oil 5W-30"));
    t.enterText(find::byKey("rec-item-amount-0"), QStringLiteral("60000"));
    t.enterText(find::byKey("rec-item-name-1"), QStringLiteral("Oil filter"));
    t.enterText(find::byKey("rec-item-amount-1"), QStringLiteral("25000"));
    t.tap(find::byKey("rec-save"));
    t.pumpAndSettle();
    EXPECT_EQ(t.snackText(), QStringLiteral("Record saved"));
    ASSERT_EQ(kept.records.size(), 1u);
    EXPECT_EQ(kept.records.begin()->second["items"].size(), 2u);
    EXPECT_EQ(kept.records.begin()->second["attachmentId"], "att-7");

    // Three fuel fills and an expense in dollars.
    addFill("40000", "38", "84300");
    addFill("42000", "40", "84800");
    addFill("41000", "39", "85300");
    addExpense("parking", "5", "USD");
    ASSERT_EQ(expenses().size(), 4u);
    EXPECT_EQ(kept.expenses.size(), 4u);

    // A custom reminder.
    tk::testing::Pending<void>(mer::showReminderForm(home()));
    t.pumpAndSettle();
    t.enterText(find::byKey("reminder-title"), QStringLiteral("Timing belt"));
    t.enterText(fieldIn("reminder-km"), QStringLiteral("120000"));
    t.tap(find::byKey("reminder-save"));
    t.pumpAndSettle();
    EXPECT_EQ(kept.reminders.size(), 1u);
    ASSERT_TRUE(owner().reminders(QStringLiteral("v1")));
    EXPECT_EQ(owner().reminders(QStringLiteral("v1"))->reminders.size(), 1u);

    // The spend report and the monthly summary show it.
    mount(std::make_shared<mer::FinanceScreen>());
    t.pump();
    EXPECT_EQ(t.text(find::byKey("fin-total-IQD")), mer::ltrIsolate(QStringLiteral("208,000 IQD")));
    EXPECT_EQ(t.text(find::byKey("fin-total-USD")), mer::ltrIsolate(QStringLiteral("5 USD")));
    mount(std::make_shared<mer::MonthlySummaryScreen>());
    t.pump();
    EXPECT_TRUE(t.exists(find::byKey("sum-card")));

    // Offline: the expense is kept on the phone and says so.
    showHome();
    h.service.offline = true;
    addExpense("wash", "7000", "IQD");
    EXPECT_EQ(t.snackText(), QStringLiteral("Saved on the phone; it will upload when the connection is back."));
    ASSERT_EQ(expenses().size(), 5u);
    EXPECT_EQ(kept.expenses.size(), 4u);
    EXPECT_EQ(owner().expenses().pendingCount(QStringLiteral("v1")), 1);

    // Back online: the next sync sends it; both sides agree, once each.
    h.service.offline = false;
    h.run(h.app->syncAll());
    t.pumpAndSettle();
    EXPECT_EQ(owner().expenses().pendingCount(QStringLiteral("v1")), 0);
    ASSERT_EQ(expenses().size(), 5u);
    ASSERT_EQ(kept.expenses.size(), 5u);
    for (const mer::Expense& e : expenses()) EXPECT_TRUE(kept.expenses.count(e.id)) << e.id.toStdString();
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(kept.records.size(), 1u);
    EXPECT_EQ(kept.records.begin()->first, records()[0].id);
}

}  // namespace
}  // namespace forms_test
