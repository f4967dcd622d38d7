// Money the desk works out itself: decimals summed exactly, totals kept per
// currency, the till's digit rule, and the figures an offline till shows.
#include "desk_fixture.h"

#include "lib/core/base/exact_money.h"
#include "runtime/numbers.h"

#include <gtest/gtest.h>

using desktest::J;
using mer::Decimal;

TEST(ExactMoney, DecimalsReadAndSumExactly) {
    struct Case {
        const char* a;
        const char* b;
        const char* sum;
        const char* product;
    };
    const Case cases[] = {
        {"0.1", "0.2", "0.3", "0.02"},
        {"1250.5", "-0.5", "1250", "-625.25"},
        {"3.", "2.25", "5.25", "6.75"},
        {"-0.125", "0.125", "0", "-0.015625"},
        {"999999999999.9999", "0.0001", "1000000000000", "99999999.99999999"},
    };
    for (const Case& c : cases) {
        const auto a = Decimal::parse(QString::fromLatin1(c.a));
        const auto b = Decimal::parse(QString::fromLatin1(c.b));
        ASSERT_TRUE(a && b) << c.a << " " << c.b;
        EXPECT_EQ(a->plus(*b)->text(), QString::fromLatin1(c.sum)) << c.a << " + " << c.b;
        EXPECT_EQ(a->times(*b)->text(), QString::fromLatin1(c.product)) << c.a << " × " << c.b;
    }
    for (const char* bad : {"", "-", ".", "1.2.3", "1e3", "+5", "12a", "1 2", "99999999999999999999"})
        EXPECT_FALSE(Decimal::parse(QString::fromLatin1(bad))) << bad;
    EXPECT_EQ(Decimal::parse(u"2.675")->rounded(2).text(), "2.68");
    EXPECT_EQ(Decimal::parse(u"-2.5")->rounded(0).text(), "-3");
    EXPECT_EQ(mer::exactAdd(0.1, 0.2), 0.3);
    EXPECT_EQ(mer::exactSub(0.3, 0.1), 0.2);
    EXPECT_EQ(mer::exactAdd(1e300, 1e300), 2e300);  // no decimal form: the plain sum
}

TEST(ExactMoney, TotalsPerCurrencyNeverMix) {
    std::vector<mer::CurrencySum> totals;
    mer::addToCurrency(totals, "IQD", 250000);
    mer::addToCurrency(totals, "USD", 0.1);
    mer::addToCurrency(totals, "IQD", 1500);
    mer::addToCurrency(totals, "USD", 0.2);
    ASSERT_EQ(totals.size(), 2u);
    EXPECT_EQ(totals[0].currency, "IQD");
    EXPECT_EQ(totals[0].amount, 251500);
    EXPECT_EQ(totals[1].currency, "USD");
    EXPECT_EQ(totals[1].amount, 0.3);
}

// A till amount is read by the one amount rule: the digit forms of the
// market, commas only where they can mark thousands, above zero. A decimal
// comma is refused, never sent as ten times the amount.
TEST(TillDigits, ReadByTheOneAmountRule) {
    struct Case {
        const char* typed;
        std::optional<const char*> sent;
    };
    const Case cases[] = {
        {"١٢٬٥٠٠", "12500"},    // Arabic-Indic digits, Arabic thousands separator
        {" ۱۲٫۵ ", "12.5"},      // Persian digits and the Arabic decimal separator
        {"1,250.50", "1250.50"},
        {"12,5", std::nullopt},  // a decimal comma: refused, not 125
        {"1 000", std::nullopt},
        {"abc", std::nullopt},
        {" , ,  ", std::nullopt},
        {"0", std::nullopt},
        {"0.00", std::nullopt},
        {"-5", std::nullopt},
        {"1e3", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<QString> sent = mer::tillAmountOf(QString::fromUtf8(c.typed));
        EXPECT_EQ(sent, c.sent ? std::optional<QString>(QString::fromUtf8(*c.sent)) : std::nullopt) << c.typed;
    }
}

// The figures an offline till shows after a queued write: the account's
// figure moves by the exact amount and a closing's difference is exact.
class TillFigures : public desktest::DeskFixture {
protected:
    void SetUp() override {
        DeskFixture::SetUp();
        desk->items();
    }
    rt::Json apply(const char* kind, const char* path, const char* body, const char* day, std::optional<qint64> temp = -7) {
        mer::DeskQueuedWrite w;
        w.id = QStringLiteral("w");
        w.kind = QString::fromLatin1(kind);
        w.method = QStringLiteral("POST");
        w.path = QString::fromLatin1(path);
        w.body = J(body);
        w.at = clock.now();
        w.temp = temp;
        return *mer::deskOverlay(desk->look(), w, QStringLiteral("/shop/cash"), {}, J(day));
    }
};

TEST_F(TillFigures, TheDayTotalIsExact) {
    struct Case {
        const char* body;
        double before;
        const char* account;
        const char* currency;
        double iqdAfter, usdAfter;
    };
    const char* dayText = R"({"isToday":true,"rows":[],"accounts":[
        {"account":"cash","currency":"IQD","now":%1},{"account":"cash","currency":"USD","now":%2}]})";
    const Case cases[] = {
        // an expense takes money out of its account and currency only
        {R"({"kind":"expense","category":"rent","amount":"0.1","currency":"USD","account":"cash"})", 0.3, "cash", "USD", 0.3, 0.2},
        {R"({"kind":"put","amount":"0.2","currency":"USD","account":"cash"})", 0.1, "cash", "USD", 0.1, 0.3},
        {R"({"kind":"salary","amount":"١٢٬٥٠٠","currency":"IQD","account":"cash"})", 20000.5, "cash", "IQD", 7500.5, 20000.5},
        {R"({"kind":"draw","amount":"۲٫۲۵","currency":"IQD","account":"cash"})", 0.75, "cash", "IQD", -1.5, 0.75},
    };
    for (const Case& c : cases) {
        const QString day = QString::fromLatin1(dayText).arg(rt::formatReal(c.before), rt::formatReal(c.before));
        const rt::Json out = apply("till.write", "/shop/cash", c.body, day.toUtf8().constData());
        EXPECT_EQ(out["accounts"][0]["now"].get<double>(), c.iqdAfter) << c.body;
        EXPECT_EQ(out["accounts"][1]["now"].get<double>(), c.usdAfter) << c.body;
        EXPECT_EQ(out["rows"].size(), 1u);
    }
    const rt::Json closed = apply("till.close", "/shop/cash/close", R"({"counted":"0.1","currency":"USD"})",
                                  R"({"isToday":true,"accounts":[{"account":"cash","currency":"USD","now":0.3}],"closings":[]})");
    EXPECT_EQ(closed["closings"][0]["difference"].get<double>(), -0.2);
}
