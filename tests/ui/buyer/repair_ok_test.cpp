// The repair quote check for the current car: the verdict on the total
// against what others paid, the parts-life rows, the converter warning, the
// written agreement and the fitted-part sheet it prefills.
#include "lib/ui/buyer/repair_ok_screen.h"

#include "lib/ui/kit/format.h"
#include "lib/ui/kit/owner_cards.h"
#include "runtime/time.h"
#include "tests/ui/buyer/buyer_fixture.h"
#include "toolkit/testing/tester_ext.h"

namespace buyer_test {
namespace {

using mer::RepairOkScreen;

// With a car, open() stores figures and scans before the app starts and mounts the screen
// afterwards. The tests then work through the fields and compare the hint, the agreement text and
// the prefilled sheet with those stored values.
class RepairOkTest : public BuyerScreens {
protected:
    // The car's shared figures (prices of brakes in dinars from 100,000 to
    // 200,000; six brake lives) and two scans, the newer one simulated.
    void keep() {
        rt::Json lives = rt::Json::array();
        // Six rows are more than the screen shows, and owners and km differ in each, so a row's
        // text tells which entry it came from.
        for (int i = 0; i < 6; ++i) lives.push_back({{"category", "brakes"}, {"brand", "Brand " + std::to_string(i)}, {"owners", 5 + i}, {"km", 40000 + i}});
        // The figures are stamped with the fake clock's present time, so they count as just
        // fetched.
        const rt::Json figures = {{"at", rt::isoUtcFull(t.clock().now()).toStdString()},
                                  {"similar", rt::Json::object()},
                                  {"prices", {{"items", {{{"category", "brakes"}, {"currency", "IQD"}, {"low", 100000}, {"mid", 150000}, {"high", 200000}, {"owners", 12}}}}}},
                                  {"partsLife", {{"data", lives}}}};
        h.storeText("figures.v1", figures.dump().c_str());
        const std::string at = rt::isoUtcFull(t.clock().now() - rt::hours(2)).toStdString();
        // Every list holds a different code, so the codes that reach the part sheet tell which
        // lists and which scan they were taken from.
        const rt::Json scans = rt::Json::array({{{"at", at}, {"stored", {"P0420"}}, {"pending", {"P0300"}}, {"permanent", {"P0171"}}},
                                                {{"at", at}, {"stored", {"P0101"}}, {"pending", rt::Json::array()}, {"permanent", rt::Json::array()}, {"simulated", true}}});
        h.storeText("scans.v1", scans.dump().c_str());
    }
    // Without a car, keep() is skipped too, so such a test has neither figures nor scans.
    void open(bool withCar = true, const char* lang = "en") {
        if (withCar) keep();
        start(withCar);
        mount(std::make_shared<RepairOkScreen>(), lang);
        pumpFor(rt::milliseconds(200));
    }
    // Replaces the whole text of the field, then pumps so that the hint and the agreement are
    // rebuilt before the next check.
    void type(const char* key, const QString& value) {
        t.enterText(find::byKey(QString::fromLatin1(key)), value);
        t.pump();
    }
    // Builds the expected sentence with the app's own text function and the range stored by
    // keep(), so the tests check the verdict and the range and not a copied wording.
    QString hint(mer::PriceVerdict verdict) {
        static const auto l = mer::lookupAppLocalizations(u"en");
        return mer::priceHintText(*l, verdict, mer::ltrIsolate(QStringLiteral("100,000 \u2013 200,000")));
    }
};

TEST_F(RepairOkTest, TheTotalIsJudgedAgainstWhatOthersPaid) {
    open();
    EXPECT_FALSE(t.enabled(find::byKey("ok-send"))) << "no total yet";
    EXPECT_EQ(text("price-hint"), hint(mer::PriceVerdict::none));
    const QString start = text("ok-agreement");
    EXPECT_TRUE(start.contains("Total price: not said")) << start.toStdString();
    EXPECT_TRUE(start.contains("Part: not said"));
    EXPECT_TRUE(start.contains("Guarantee: not said"));
    // Brakes is the category before anything is chosen, and it is the one that keep() stores
    // figures for.
    EXPECT_TRUE(start.startsWith("I agree to: Brakes")) << start.toStdString();

    struct Row {
        const char* quote;
        const char* labour;
        mer::PriceVerdict verdict;
    };
    // The verdict is on quote plus labour. Both ends of the range are usual: 100000 alone, and
    // 150000 + 50000 = 200000. A total of 270000 is still above, and 270001 is far above. Labour
    // without a quote makes no total, so there is no verdict.
    for (const Row& r : {Row{"", "50000", mer::PriceVerdict::none}, Row{"150000", "", mer::PriceVerdict::usual},
                         Row{"100000", "", mer::PriceVerdict::usual}, Row{"150000", "50000", mer::PriceVerdict::usual},
                         Row{"90000", "", mer::PriceVerdict::below}, Row{"200000", "70000", mer::PriceVerdict::above},
                         Row{"200000", "70001", mer::PriceVerdict::farAbove}}) {
        SCOPED_TRACE(std::string(r.quote) + " + " + r.labour);
        // Both fields are written for each row, with empty text too, so that no amount is left
        // over from the row before.
        type("ok-quote", QString::fromLatin1(r.quote));
        type("ok-labour", QString::fromLatin1(r.labour));
        EXPECT_EQ(text("price-hint"), hint(r.verdict));
        EXPECT_EQ(t.enabled(find::byKey("ok-send")), r.verdict != mer::PriceVerdict::none);
    }

    // Only four lives of brakes show.
    EXPECT_TRUE(shows("ok-life-3"));
    EXPECT_FALSE(shows("ok-life-4"));
    // Entry 0 has 40000 km and 5 owners; the order of the stored list is kept.
    EXPECT_EQ(text("ok-life-0"), mer::autoIsolate(QStringLiteral("Brand 0")) + ": Middle value " + "40,000 km" + ", from 5 accounts");

    // Dollars have no figure for brakes.
    tapKey("ok-currency-USD");
    // The stored price is in IQD only, and it is not converted: the hint goes and the notice takes
    // its place.
    EXPECT_FALSE(shows("price-hint"));
    EXPECT_TRUE(shows("ok-no-prices"));
    leave();
}

TEST_F(RepairOkTest, ConverterWorkIsWarnedAbout) {
    open();
    EXPECT_FALSE(shows("ok-catalyst"));
    tk::testing::chooseDropdown(t, find::byKey("ok-category"), QStringLiteral("Body"));
    t.pump();
    EXPECT_TRUE(shows("ok-catalyst"));
    EXPECT_TRUE(text("ok-agreement").startsWith("I agree to: Body"));
    EXPECT_TRUE(shows("ok-no-prices")) << "no figure for body work";
    // The stored lives all belong to brakes, so changing the category empties the rows.
    EXPECT_FALSE(shows("ok-life-0"));
    leave();
}

TEST_F(RepairOkTest, TheAgreementIsSentAndTheWorkKeptUnderTheGuarantees) {
    open();
    type("ok-quote", QStringLiteral("200000"));
    type("ok-labour", QStringLiteral("45000"));
    type("ok-months", QStringLiteral("6"));
    // The spaces around the name are there to be trimmed; the part sheet below must show it
    // without them.
    type("ok-shop", QStringLiteral("  Karim's garage "));
    tapKey("ok-quality-used");
    EXPECT_TRUE(text("ok-agreement").contains("Part: Used"));
    tapKey("ok-quality-used");  // chosen again: cleared
    EXPECT_TRUE(text("ok-agreement").contains("Part: not said"));
    tapKey("ok-quality-genuine");
    // Read after the last input, because every change rewrites the text. The shared text must
    // equal this one exactly.
    const QString agreement = text("ok-agreement");
    EXPECT_TRUE(agreement.contains("Guarantee: 6 months"));
    // The agreement names the sum and not the quote: 200000 + 45000 = 245000.
    EXPECT_TRUE(agreement.contains("Total price: " + mer::fmtMoney(245000.0, QStringLiteral("IQD"))));

    tapKey("ok-send");
    pumpFor(rt::milliseconds(100));
    ASSERT_EQ(fakes->share->texts.size(), 1);
    EXPECT_EQ(fakes->share->texts[0], agreement);

    tapKey("ok-save");
    pumpFor(rt::milliseconds(300));
    ASSERT_TRUE(shows("part-codes")) << "the part sheet opens as work";
    // P0420 is stored and P0171 permanent in the real scan. Its pending P0300 stays out, and so
    // does P0101 from the simulated scan.
    EXPECT_EQ(t.controller(find::byKey("part-codes"))->text(), "P0420 P0171") << "the real scan's confirmed codes, not the simulated one's";
    EXPECT_EQ(t.controller(find::byKey("part-shop"))->text(), "Karim's garage");
    // The sheet gets the total as plain digits, without the separators or currency of the
    // agreement, since this is a field to edit.
    EXPECT_EQ(t.controller(find::byKey("part-price"))->text(), "245000");
    EXPECT_EQ(t.controller(find::byKey("part-months"))->text(), "6");
    leave();
}

TEST_F(RepairOkTest, WithoutACarThereAreNoFiguresAndNoSave) {
    open(false);
    EXPECT_TRUE(shows("ok-no-prices"));
    EXPECT_FALSE(shows("ok-save"));
    EXPECT_FALSE(shows("ok-life-0"));
    type("ok-quote", QStringLiteral("1000"));
    // Sending needs a total but no figures to compare it with.
    EXPECT_TRUE(t.enabled(find::byKey("ok-send")));
    EXPECT_TRUE(text("ok-agreement").contains("Car: \u2014")) << text("ok-agreement").toStdString();
    leave();
}

}  // namespace
}  // namespace buyer_test
