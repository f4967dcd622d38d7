// Checking a repair quote: the total, the converter warning, the parts-life
// rows shown, and the fitted-part entry the agreed work becomes.
#include "lib/core/carlog/repair_quote.h"
#include "lib/core/diagnosis/scan_history.h"

#include <gtest/gtest.h>

namespace {

using mer::RepairQuote;

TEST(RepairQuote, TotalNeedsAQuoteAndCountsMissingLabourAsNothing) {
    struct Row {
        std::optional<double> quote, labour, total;
    };
    for (const Row& r : {Row{std::nullopt, std::nullopt, std::nullopt}, Row{std::nullopt, 50000, std::nullopt}, Row{120000, std::nullopt, 120000},
                         Row{120000, 30000, 150000}, Row{0, 0, 0}}) {
        RepairQuote q;
        q.quote = r.quote;
        q.labour = r.labour;
        EXPECT_EQ(q.total(), r.total);
    }
}

TEST(RepairQuote, ConverterCategories) {
    for (const char* near : {"catalyst", "transmission", "engine", "sensor", "starter", "body"}) EXPECT_TRUE(mer::nearConverter(QString::fromLatin1(near))) << near;
    for (const char* far : {"brakes", "tires", "oil_service", "other", ""}) EXPECT_FALSE(mer::nearConverter(QString::fromLatin1(far))) << far;
}

TEST(RepairQuote, OnlyTheFirstFourLivesOfTheCategory) {
    std::vector<mer::PartLife> rows;
    for (int i = 0; i < 6; ++i) rows.push_back({QStringLiteral("brakes"), QStringLiteral("B%1").arg(i), 3, 40000 + i});
    rows.insert(rows.begin() + 1, {QStringLiteral("battery_12v"), QStringLiteral("X"), 9, 90000});
    const auto shown = mer::partsLifeFor(rows, QStringLiteral("brakes"));
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].brand, "B0");
    EXPECT_EQ(shown[3].brand, "B3");
    EXPECT_TRUE(mer::partsLifeFor(rows, QStringLiteral("ac")).empty());
}

TEST(RepairQuote, TheDraftCarriesTheAgreedWork) {
    RepairQuote q;
    q.category = QStringLiteral("body");
    q.currency = QStringLiteral("USD");
    q.quality = QStringLiteral("used");
    q.quote = 300;
    q.labour = 45;
    q.months = 6;
    q.shop = QStringLiteral("  Karim's  ");
    const mer::CarPart p = mer::repairOkDraft(q, rt::LocalDate{2026, 3, 7}, {QStringLiteral("P0420")});
    EXPECT_TRUE(p.id.isEmpty());
    EXPECT_EQ(p.category, "body");
    EXPECT_EQ(p.fittedOn, "2026-03-07");
    EXPECT_TRUE(p.work);
    EXPECT_EQ(p.origin, QStringLiteral("used"));
    EXPECT_EQ(p.shop, QStringLiteral("Karim's"));
    EXPECT_EQ(p.currency, QStringLiteral("USD"));
    EXPECT_EQ(p.price, mer::Num(qint64(345)));
    EXPECT_EQ(p.warrantyMonths, 6);
    EXPECT_EQ(p.codes, QStringList{QStringLiteral("P0420")});

    // Nothing chosen: no origin, no shop, no price, no guarantee.
    const mer::CarPart bare = mer::repairOkDraft(RepairQuote{.shop = QStringLiteral("   ")}, rt::LocalDate{2026, 3, 7}, {});
    EXPECT_FALSE(bare.origin);
    EXPECT_FALSE(bare.shop);
    EXPECT_FALSE(bare.price);
    EXPECT_FALSE(bare.warrantyMonths);
    EXPECT_EQ(bare.currency, QStringLiteral("IQD"));
}

// The codes the work is for come from the newest scan that was not
// simulated and that the car answered, at most six of them.
TEST(RepairQuote, CodesOfTheLastRealScan) {
    const auto scan = [](QStringList stored, QStringList permanent, bool simulated, bool answered = true) {
        mer::SavedScan s;
        s.stored = std::move(stored);
        s.permanent = std::move(permanent);
        s.pending = {QStringLiteral("P0999")};
        s.simulated = simulated;
        s.answered = answered;
        return s;
    };
    const QStringList seven{"P0101", "P0102", "P0103", "P0104", "P0105", "P0106"};
    const std::vector<mer::SavedScan> scans{scan({QStringLiteral("P0300")}, {}, false), scan(seven, {QStringLiteral("P0420")}, false),
                                            scan({QStringLiteral("P0171")}, {}, true)};
    EXPECT_EQ(mer::lastRealCodes(scans), seven) << "the simulated newest is passed over; seven confirmed codes give the first six";
    EXPECT_TRUE(mer::lastRealCodes({scan({QStringLiteral("P0171")}, {}, true)}).isEmpty());
    EXPECT_TRUE(mer::lastRealCodes({}).isEmpty());
    // A scan the car did not answer lists no codes: the one before it counts.
    EXPECT_EQ(mer::lastRealCodes({scan({QStringLiteral("P0300")}, {}, false), scan({}, {}, false, false)}),
              QStringList{QStringLiteral("P0300")});
    EXPECT_TRUE(mer::lastRealCodes({scan({}, {}, false, false)}).isEmpty());
}

}  // namespace
