// A contact's statement: the opening, each movement with its balance, the
// balance now in the alarm colour only when the contact owes, and the
// currency the answer names on every amount.
#include "lib/ui/desk/office/statement_screen.h"
#include "lib/ui/kit/format.h"
#include "tests/ui/desk/office/office_rig.h"

#include <gtest/gtest.h>

namespace office_statement_test_t {

using officetest::byKey;
using officetest::en;
using tk::testing::find::descendant;
using tk::testing::find::text;
using tk::testing::find::textContaining;

// Opens the statement of contact 4, asked for in IQD, over a canned answer, and records the
// currency each request names. The route is set before the screen opens because the first load
// already needs it. Tests then compare the rows with the answer's figures and the end balance's
// colour with the theme's error colour.
struct Sheet : officetest::Rig {
    explicit Sheet(const char* answer) {
        route("GET /shop/contacts/4/statement", [this, a = std::string(answer)](const rt::HttpRequest& r) {
            asked.push_back(QUrlQuery(r.url).queryItemValue(QStringLiteral("currency")));
            return mtest::FakeAnswer::json(200, rt::parseJson(a));
        });
        start();
        open(std::make_shared<mer::StatementScreen>(mer::StatementArgs{.contact = 4, .currency = QStringLiteral("IQD")}));
        settle(10);
    }
    // Whether the balance now is in the alarm colour.
    bool alarmed(const char* currency) {
        // Looks for the currency inside the end balance, so this also depends on the amount being
        // labelled with that currency.
        const auto& w = t.widget<tk::Text>(
            descendant(byKey(QStringLiteral("dj-statement-end")), textContaining(QString::fromLatin1(currency))));
        return w.args.style.color == t.options().theme.colorScheme.error;
    }
    QStringList asked;
};

TEST(Statement, RowsBalancesAndTheAnswersCurrency) {
    // Asked for in IQD but answered in USD, so a screen that labelled amounts with its own
    // argument would fail. The balances run 10 + 5 = 15, then 15 - 2.5 = 12.5. The second row has
    // no "at", so a placeholder must stand for its time.
    Sheet r(R"({"currency":"USD","name":"Ali Hassan","opening":10,"end":12.5,"rows":[
        {"what":"Bill S-4","at":"2026-03-04T10:00:00Z","n":5,"after":15},{"what":"Paid","n":-2.5,"after":12.5}]})");
    EXPECT_EQ(r.asked, QStringList{QStringLiteral("IQD")});
    EXPECT_TRUE(r.t.exists(textContaining(en().djStatement() + QStringLiteral(" · "))));
    EXPECT_TRUE(r.t.exists(descendant(byKey(QStringLiteral("dj-statement-opening")), text(mer::fmtMoney(10, QStringLiteral("USD"))))));
    EXPECT_TRUE(r.t.exists(descendant(byKey(QStringLiteral("dj-statement-row-1")), text(mer::noValueText()))));  // no time
    // The amount uses the true minus sign U+2212, not a hyphen, inside a left-to-right isolate.
    EXPECT_TRUE(r.t.exists(descendant(byKey(QStringLiteral("dj-statement-row-1")), text(mer::ltrIsolate(QStringLiteral(u"\u22122.5 USD"))))));
    EXPECT_TRUE(r.t.exists(descendant(byKey(QStringLiteral("dj-statement-row-0")), text(mer::ltrIsolate(QStringLiteral("15 USD"))))));
    EXPECT_TRUE(r.alarmed("USD"));  // owes
}

TEST(Statement, NoRowsAndNothingOwed) {
    // With no currency in the answer, amounts fall back to the IQD that was asked for. An end of
    // exactly 0 is not owing, so the colour stays ordinary.
    Sheet r(R"({"opening":0,"end":0})");
    EXPECT_TRUE(r.t.exists(byKey(QStringLiteral("dj-statement-opening"))));
    EXPECT_FALSE(r.t.exists(byKey(QStringLiteral("dj-statement-row-0"))));
    EXPECT_FALSE(r.alarmed("IQD"));
}

}  // namespace office_statement_test_t
