// The rules of the owner's log forms: the invoice prefill, the texts of
// amounts, the fields still from the invoice, the spend periods on the
// calendar and the tank sizes a profile accepts.
#include "lib/core/carlog/log_forms.h"

#include <gtest/gtest.h>

namespace log_forms_test {
namespace {

using mer::Num;

mer::Attachment invoiceWith(std::vector<mer::ExtractedAmount> amounts, QStringList dates = {}, std::optional<qint64> km = {}) {
    mer::Attachment a;
    a.id = QStringLiteral("att-9");
    a.extracted = mer::Extracted{.amounts = std::move(amounts), .dates = std::move(dates), .odometerKm = km};
    return a;
}

TEST(LogForms, ThePrefillTakesTheLargestAmountFirstOfEqualsTheFirstDateAndTheOdometer) {
    const auto p = mer::RecordPrefill::fromAttachment(invoiceWith(
        {{Num(qint64(120)), QStringLiteral("IQD")}, {Num(qint64(450)), QStringLiteral("USD")}, {Num(qint64(450)), QStringLiteral("EUR")}},
        {QStringLiteral("2024-11-03"), QStringLiteral("2024-12-01")}, 84200));
    EXPECT_EQ(p.attachmentId, QStringLiteral("att-9"));
    EXPECT_EQ(p.amount, Num(qint64(450)));
    EXPECT_EQ(p.currency, QStringLiteral("USD"));
    EXPECT_EQ(p.date, QStringLiteral("2024-11-03"));
    EXPECT_EQ(p.odometerKm, 84200);

    mer::Attachment bare;
    bare.id = QStringLiteral("att-0");
    const auto none = mer::RecordPrefill::fromAttachment(bare);
    EXPECT_EQ(none, (mer::RecordPrefill{.attachmentId = QStringLiteral("att-0")}));
}

TEST(LogForms, AmountTextsRoundTrip) {
    struct Case {
        double value;
        const char* form;   // as the form shows it for editing
        const char* plain;  // its plain form
    };
    const Case cases[] = {{1500.5, "1500.5", "1500.5"}, {12000, "12000", "12000"}, {45.0, "45", "45"},
                          {0.125, "0.13", "0.125"},      {1234.567, "1234.57", "1234.567"},  {0, "0", "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        EXPECT_EQ(mer::formAmountText(c.value), QString::fromLatin1(c.form));
        EXPECT_EQ(mer::plainNumberText(c.value), QString::fromLatin1(c.plain));
    }
    EXPECT_EQ(mer::amountOfText(QStringLiteral(" 1,250 ")), 1250.0);
    EXPECT_EQ(mer::amountOfText(QStringLiteral("1,000.5")), 1000.5);
    EXPECT_EQ(mer::amountOfText(QStringLiteral("1.2.3")), std::nullopt);
    EXPECT_EQ(mer::amountOfText(QStringLiteral("")), std::nullopt);
    EXPECT_EQ(mer::amountOfText(QStringLiteral("inf")), std::nullopt);
}

TEST(LogForms, AFieldIsFromTheInvoiceOnlyWhileItsTextIsExactlyTheInvoicesValue) {
    mer::InvoiceMarks marks;
    marks.mark(QStringLiteral("totalAmount"), QStringLiteral("1500.5"));
    marks.mark(QStringLiteral("odometerKm"), QStringLiteral("84200"), 2);
    EXPECT_EQ(marks.sourceOf(QStringLiteral("totalAmount"), QStringLiteral("1500.5")),
              (mer::FieldSource{.origin = QStringLiteral("ocr"), .page = 1}));
    EXPECT_EQ(marks.sourceOf(QStringLiteral("odometerKm"), QStringLiteral("84200")),
              (mer::FieldSource{.origin = QStringLiteral("ocr"), .page = 2}));
    EXPECT_EQ(marks.sourceOf(QStringLiteral("totalAmount"), QStringLiteral("1500.50")), mer::FieldSource{});
    EXPECT_EQ(marks.sourceOf(QStringLiteral("title"), QString()), mer::FieldSource{});
}

TEST(LogForms, SpendPeriodsAreCountedOnTheCalendar) {
    using R = mer::SpendRange;
    const rt::LocalDate today{2025, 3, 12};
    struct Case {
        R range;
        rt::LocalDate from;
    };
    const Case cases[] = {{R::week, {2025, 3, 6}}, {R::month, {2025, 2, 11}}, {R::halfYear, {2024, 10, 1}}, {R::year, {2025, 1, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(mer::spendRangeName(c.range).toStdString());
        EXPECT_EQ(mer::spendPeriod(c.range, today), std::make_pair(c.from, today));
    }
    EXPECT_EQ(mer::spendPeriod(R::halfYear, {2025, 5, 31}).first, (rt::LocalDate{2024, 12, 1})) << "across the year";
    EXPECT_EQ(mer::spendPeriod(R::custom, today, rt::LocalDate{2025, 1, 2}), std::make_pair(rt::LocalDate{2025, 1, 2}, today));
    EXPECT_EQ(mer::spendPeriod(R::custom, today), std::make_pair(today, today));
}

TEST(LogForms, TankSizes) {
    for (double ok : {5.0, 60.0, 300.0}) EXPECT_TRUE(mer::tankSizeOk(ok)) << ok;
    for (double bad : {4.9, 300.5, 0.0}) EXPECT_FALSE(mer::tankSizeOk(bad)) << bad;
    EXPECT_TRUE(mer::tankSizeOk(std::nullopt));
}

}  // namespace
}  // namespace log_forms_test
