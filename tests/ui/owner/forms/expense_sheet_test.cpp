// The expense sheet over a real controller and the owner features: the
// amount and number rules, what each category keeps, the starting values of
// a new and an existing expense, the station suggestions, and what the
// opener is told when the expense waits for the connection.
#include "lib/ui/owner/forms/expense_sheet.h"
#include "tests/ui/owner/forms/forms_fixture.h"

using namespace tk::testing;

namespace forms_test {
namespace {

class ExpenseSheetTest : public FormsTest {
public:
    // Mounts a plain page and opens the sheet over it, using the page's text element for the ref
    // the sheet needs. The sheet's result is not awaited, so the test goes on while the sheet is
    // open.
    void open(QString category = QStringLiteral("other"), std::optional<mer::Expense> existing = std::nullopt) {
        mount(tk::Scaffold({.body = tk::Center(tk::Text("expenses"))}));
        t.pump();
        tk::testing::Pending<void>(mer::showExpenseSheet(t.first(find::text(QStringLiteral("expenses"))).ref(), QStringLiteral("v1"),
                                                         std::move(category), std::move(existing)));
        t.pumpAndSettle();
    }
    void save() {
        t.tap(find::byKey("exp-save"));
        t.pumpAndSettle();
    }
    // Writes the kept expenses with empty waiting and refused lists, so they count as already
    // settled with the service. Call it before startWithCar(), so that the app finds them when it
    // starts.
    void keepExpenses(const rt::Json& list) {
        rt::Json kept = {{"entries", list}, {"pendingPut", rt::Json::array()}, {"pendingDelete", rt::Json::array()}, {"refused", rt::Json::array()}};
        h.storeText("expenses.v1", kept.dump().c_str());
    }
};

// A fuel expense in which the day, station, fuel type and simulated mark vary; amount and currency
// are fixed, as the test using it does not look at them.
rt::Json fill(const char* id, const char* day, const char* station, const char* type, bool simulated = false) {
    return {{"id", id}, {"vehicleId", "v1"}, {"spentOn", day}, {"category", "fuel"}, {"amount", 30000}, {"currency", "IQD"},
            {"station", station}, {"fuelType", type}, {"simulated", simulated}};
}

TEST_F(ExpenseSheetTest, TheAmountMustBeANumberAndZeroIsAccepted) {
    startWithCar();
    // Without a connection the saved expense stays on the phone, which is what the last message in
    // this test reports.
    h.service.offline = true;
    open();
    // The field is still empty here, and empty counts as not a number.
    save();
    EXPECT_EQ(t.errorText(find::byKey("exp-amount")), QStringLiteral("Enter the amount as a number."));
    EXPECT_TRUE(expenses().empty());
    t.enterText(find::byKey("exp-amount"), QStringLiteral("1.2.3"));
    save();
    EXPECT_EQ(t.controller(find::byKey("exp-amount"))->text(), QStringLiteral("1.2.3")) << "the text stays";
    EXPECT_TRUE(expenses().empty());
    // A decimal comma stays as typed and is refused, never kept as 125.
    t.enterText(find::byKey("exp-amount"), QStringLiteral("12,5"));
    save();
    EXPECT_TRUE(t.errorText(find::byKey("exp-amount")).has_value());
    EXPECT_EQ(t.controller(find::byKey("exp-amount"))->text(), QStringLiteral("12,5"));
    EXPECT_TRUE(expenses().empty());
    // A minus sign stays as typed and is refused, never dropped to make 5.
    t.enterText(find::byKey("exp-amount"), QStringLiteral("-5"));
    save();
    EXPECT_EQ(t.controller(find::byKey("exp-amount"))->text(), QStringLiteral("-5"));
    EXPECT_TRUE(t.errorText(find::byKey("exp-amount")).has_value());
    EXPECT_TRUE(expenses().empty());
    // Zero is a valid amount and has to be told apart from an empty field, which was refused
    // above.
    t.enterText(find::byKey("exp-amount"), QStringLiteral("0"));
    save();
    ASSERT_EQ(expenses().size(), 1u);
    EXPECT_DOUBLE_EQ(expenses()[0].amount.toDouble(), 0);
    EXPECT_EQ(expenses()[0].category, QStringLiteral("other"));
    EXPECT_EQ(t.snackText(), QStringLiteral("Saved on the phone; it will upload when the connection is back."));
}

TEST_F(ExpenseSheetTest, AFuelFillKeepsItsDetailsAndAnotherCategoryDropsThem) {
    startWithCar();
    h.service.offline = true;
    open(QStringLiteral("fuel"));
    // selected() gives an optional, and a control without a selected state counts as off here.
    EXPECT_TRUE(t.selected(find::byKey("exp-full")).value_or(false)) << "full tank starts on";
    // 45000 in Arabic-Indic digits. They must be read as a number, which the saved amount further
    // down confirms.
    t.enterText(find::byKey("exp-amount"), QString::fromUtf8("٤٥٠٠٠"));
    t.enterText(find::byKey("exp-liters"), QStringLiteral("x"));
    // The error under the litres appears after a pump alone, before any attempt to save.
    t.pump();
    EXPECT_EQ(t.controller(find::byKey("exp-liters"))->text(), QStringLiteral("x")) << "kept as typed";
    EXPECT_TRUE(t.errorText(find::byKey("exp-liters")).has_value()) << "and refused under the field";
    t.enterText(find::byKey("exp-liters"), QStringLiteral("4.5.1"));
    // The amount is valid by now, so it is the litres alone that hold the expense back. The field
    // may be empty, but not wrong.
    save();
    EXPECT_EQ(t.errorText(find::byKey("exp-liters")), QStringLiteral("Enter a number, like 42.5, or leave it empty."));
    EXPECT_TRUE(expenses().empty());
    t.enterText(find::byKey("exp-liters"), QStringLiteral("40"));
    t.enterText(find::byKey("exp-station"), QStringLiteral("Karrada"));
    t.tap(find::byKey("exp-type-improved"));
    t.tap(find::byKey("exp-quality-3"));
    t.pump();
    t.tap(find::byKey("exp-quality-3"));  // tapped again: cleared
    t.pump();
    save();
    ASSERT_EQ(expenses().size(), 1u);
    // Taken as a value of its own, because it is handed to the second sheet as the existing
    // expense and later overwritten with the result.
    mer::Expense e = expenses()[0];
    EXPECT_DOUBLE_EQ(e.amount.toDouble(), 45000);
    EXPECT_DOUBLE_EQ(e.liters->toDouble(), 40);
    EXPECT_EQ(e.fullTank, true);
    EXPECT_EQ(e.station, QStringLiteral("Karrada"));
    EXPECT_EQ(e.fuelType, QStringLiteral("improved"));
    EXPECT_EQ(e.quality, std::nullopt);

    // The same expense switched to a wash drops every fuel detail.
    open(QStringLiteral("other"), e);
    t.tap(find::byKey("exp-cat-wash"));
    t.pump();
    EXPECT_FALSE(t.exists(find::byKey("exp-liters")));
    save();
    // Still one entry: saving an existing expense replaces it and does not add another.
    ASSERT_EQ(expenses().size(), 1u);
    e = expenses()[0];
    EXPECT_EQ(e.category, QStringLiteral("wash"));
    EXPECT_FALSE(e.liters);
    EXPECT_FALSE(e.fullTank);
    EXPECT_FALSE(e.fuelType);
    EXPECT_FALSE(e.station);
}

TEST_F(ExpenseSheetTest, ANewFillStartsWithTheLastRealFuelTypeAndSuggestsStations) {
    // Eight fills with seven different stations, Rusafa twice, newest first. The newest is
    // simulated, so its lpg must not become the starting type; the next one, diesel, does. Its
    // station is still suggested.
    keepExpenses(rt::Json::array({fill("e1", "2025-01-05", "Sim station", "lpg", true), fill("e2", "2025-01-04", "Rusafa", "diesel"),
                                  fill("e3", "2025-01-03", "Karrada", "petrol"), fill("e4", "2025-01-02", "Rusafa", "petrol"),
                                  fill("e5", "2025-01-01", "A", "petrol"), fill("e6", "2024-12-30", "B", "petrol"),
                                  fill("e7", "2024-12-29", "C", "petrol"), fill("e8", "2024-12-28", "D", "petrol")}));
    startWithCar();
    open(QStringLiteral("fuel"));
    EXPECT_TRUE(t.selected(find::byKey("exp-type-diesel")).value_or(false)) << "the simulated fill is skipped";
    // All seven stations are tried, and those with a chip are collected. D belongs to the oldest
    // fill and is the seventh, so it falls outside the limit of six.
    QStringList chips;
    for (const char* s : {"Sim station", "Rusafa", "Karrada", "A", "B", "C", "D"})
        if (t.exists(find::byKey(QStringLiteral("exp-station-") + QString::fromUtf8(s)))) chips << QString::fromUtf8(s);
    EXPECT_EQ(chips, QStringList({"Sim station", "Rusafa", "Karrada", "A", "B", "C"})) << "six at most, each once, newest first";
    t.tap(find::byKey("exp-station-Karrada"));
    t.pump();
    // A tapped chip writes the station into the text field, where it can still be edited.
    EXPECT_EQ(t.controller(find::byKey("exp-station"))->text(), QStringLiteral("Karrada"));
}

TEST_F(ExpenseSheetTest, TheCurrencyListAddsTheExpensesOwnCurrency) {
    startWithCar();
    h.service.offline = true;
    // This expense is built by hand and not stored, so the list stays empty until the sheet saves
    // it.
    mer::Expense e;
    e.id = QStringLiteral("x1");
    e.vehicleId = QStringLiteral("v1");
    e.spentOn = QStringLiteral("2024-12-01");
    e.category = QStringLiteral("charging");
    e.amount = mer::Num(qint64(12));
    e.currency = QStringLiteral("EUR");
    e.station = QStringLiteral("Depot");
    // The category argument says fuel and the expense says charging, so the check below shows
    // which of the two decides.
    open(QStringLiteral("fuel"), e);
    EXPECT_TRUE(t.selected(find::byKey("exp-cat-charging")).value_or(false)) << "the expense's category wins";
    t.tap(find::byKey("exp-currency"));
    t.pumpAndSettle();
    // The list wraps the code in direction marks so that it reads left to right in Arabic too; the
    // search has to use the same wrapping to match.
    EXPECT_TRUE(t.exists(find::text(mer::ltrIsolate(QStringLiteral("EUR")))));
    // Back closes the currency list and leaves the sheet open with its currency unchanged.
    t.back();
    t.pumpAndSettle();
    t.tap(find::byKey("exp-save"));
    t.pumpAndSettle();
    ASSERT_EQ(expenses().size(), 1u);
    EXPECT_EQ(expenses()[0].station, QStringLiteral("Depot")) << "a charge keeps the station it had";
    EXPECT_EQ(expenses()[0].currency, QStringLiteral("EUR"));

    // Opened with the entry as it was saved, so the deletion is aimed at the stored expense.
    open(QStringLiteral("other"), expenses()[0]);
    t.tap(find::byKey("exp-delete"));
    t.pumpAndSettle();
    EXPECT_TRUE(expenses().empty());
}

// Escape, a tap outside the sheet and the back action all ask before they
// drop what was typed; the sheet keeps it when the owner says so, and an
// untouched sheet closes at once.
TEST_F(ExpenseSheetTest, LeavingWithTypedInputAsksFirst) {
    startWithCar();
    h.service.offline = true;
    struct Way {
        const char* name;
        // The tester is passed in, so the table needs no captures and the same three ways serve
        // both the untouched and the filled sheet.
        std::function<void(WidgetTester&)> act;
    };
    const Way ways[] = {
        {"Escape", [](WidgetTester& w) { w.sendKey(QKeyCombination(Qt::Key_Escape)); }},
        {"barrier", [](WidgetTester& w) { w.tapBarrier(); }},
        {"back", [](WidgetTester& w) { w.back(); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        open();
        ASSERT_TRUE(t.exists(find::byKey("exp-amount")));
        way.act(t);
        t.pumpAndSettle();
        EXPECT_FALSE(t.exists(find::byKey("exp-amount"))) << "nothing typed: it closes";

        open();
        t.enterText(find::byKey("exp-amount"), QStringLiteral("25000"));
        // The way out is tried twice with typed text. The first time the answer is no and the text
        // must survive; the second time the sheet has to ask again, and yes closes it.
        way.act(t);
        t.pumpAndSettle();
        ASSERT_TRUE(t.exists(find::byKey("confirm-yes"))) << "typed: it asks";
        EXPECT_TRUE(t.exists(find::text(QStringLiteral("Close without saving? What you typed will be lost."))));
        t.tap(find::byKey("confirm-no"));
        t.pumpAndSettle();
        EXPECT_EQ(t.controller(find::byKey("exp-amount"))->text(), QStringLiteral("25000")) << "kept";
        way.act(t);
        t.pumpAndSettle();
        t.tap(find::byKey("confirm-yes"));
        t.pumpAndSettle();
        EXPECT_FALSE(t.exists(find::byKey("exp-amount"))) << "dropped when told to";
        // Dropping the input must not save it on the way out, and the next way has to start with
        // an empty list.
        EXPECT_TRUE(expenses().empty());
    }
}

}  // namespace
}  // namespace forms_test
