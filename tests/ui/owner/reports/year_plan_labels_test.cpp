// The year plan's money per currency and the names of its items.
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/owner/reports/year_plan_labels.h"

#include <gtest/gtest.h>

namespace forms_test {
namespace {

TEST(YearPlanLabels, MoneyPerCurrencyAndItemNames) {
    const auto en = mer::lookupAppLocalizations(u"en");
    // One text for each currency, with no sum across them. A whole amount is written without
    // decimals and with its thousands grouped, while 12.5 keeps its decimal. The isolation keeps
    // number and code in order within right-to-left text.
    EXPECT_EQ(mer::yearPlanMoney({{QStringLiteral("IQD"), 1250000.0}, {QStringLiteral("USD"), 12.5}}),
              QStringList({mer::ltrIsolate(QStringLiteral("1,250,000 IQD")), mer::ltrIsolate(QStringLiteral("12.5 USD"))}));

    mer::CarDocument insurance;
    insurance.id = QStringLiteral("d1");
    insurance.kind = QStringLiteral("insurance");
    mer::PlanItem paper{.kind = QStringLiteral("document"), .document = insurance};
    EXPECT_EQ(mer::planItemName(*en, paper), mer::documentKindLabel(*en, QStringLiteral("insurance"))) << "an empty title: the kind";
    insurance.title = QStringLiteral("Green card");
    // The item holds its own copy of the document, so the new title has to be assigned again to
    // reach it. A title, once there, wins over the kind.
    paper.document = insurance;
    EXPECT_EQ(mer::planItemName(*en, paper), QStringLiteral("Green card"));

    mer::Reminder belt;
    belt.title = QStringLiteral("Timing belt");
    EXPECT_EQ(mer::planItemName(*en, {.kind = QStringLiteral("service"), .reminder = belt}), QStringLiteral("Timing belt"));
    // With neither document nor reminder, the name comes from the kind; the amount plays no part
    // in it.
    EXPECT_EQ(mer::planItemName(*en, {.kind = QStringLiteral("fuel"), .amount = mer::Num(qint64(99))}), QStringLiteral("Fuel and charging"));
}

}  // namespace
}  // namespace forms_test
