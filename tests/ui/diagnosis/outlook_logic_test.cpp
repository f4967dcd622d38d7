// The rules behind the outlook screens and cards: sections and their caps,
// coverage sentences, evidence lines, the home card's choice, shares, the
// all-faults search and grouping, model years, base codes and tints.
#include "lib/core/catalog/catalog.h"
#include "lib/ui/diagnosis/all_faults_screen.h"
#include "lib/ui/diagnosis/any_car_faults_screen.h"
#include "lib/ui/diagnosis/fault_card.h"
#include "lib/ui/diagnosis/fault_extras.h"
#include "lib/ui/diagnosis/outlook_cards.h"
#include "lib/ui/diagnosis/outlook_screen.h"
#include "tests/ui/diagnosis/outlook_fixture.h"

#include <gtest/gtest.h>

namespace outlook_test {
namespace {

// ASSERT cannot be used in a function that returns a value, so a failed parse is recorded with
// EXPECT and an empty outlook is returned; the test then goes on to fail on its contents instead
// of reading an empty optional.
mer::FaultOutlook parse(const Json& json) {
    auto o = mer::FaultOutlook::tryParse(json);
    EXPECT_TRUE(o.has_value());
    return o.value_or(mer::FaultOutlook{});
}

// Keeps the order of the faults, so a comparison with a list checks order and caps as well as
// membership.
QStringList ids(const std::vector<mer::ExpectedFault>& faults) {
    QStringList out;
    for (const auto& f : faults) out << f.id;
    return out;
}

// The static holds the table until the program ends, which keeps the returned reference valid for
// every test.
const mer::AppLocalizations& en() {
    static const auto table = mer::lookupAppLocalizations(u"en");
    return *table;
}

TEST(OutlookSections, SoonSkipsKnownAndFillsUpDangerSkipsBothCapsHold) {
    Json items = Json::array();
    // k1..k7 known (strength descending), k1 and k2 also likely and urgent.
    for (int i = 1; i <= 7; ++i) {
        // Strength runs from 9 for k1 down to 3 for k7, and w1 below has 1. Known faults are
        // ranked by it, so the cap of six drops k7 and w1.
        Json extra = {{"known", true}, {"evidence", {{"strength", 10 - i}}}};
        if (i <= 2) extra.update({{"level", "likely"}, {"urgency", "urgent"}});
        items.push_back(fault(("k" + std::to_string(i)).c_str(), "Known", extra));
    }
    // s1..s7 likely (not wear); s1 is urgent too.
    for (int i = 1; i <= 7; ++i) {
        Json extra = {{"level", "watch"}};
        // stop_safely counts as dangerous just as urgent does, so s1 qualifies for two sections
        // and must appear only under soon.
        if (i == 1) extra["urgency"] = "stop_safely";
        items.push_back(fault(("s" + std::to_string(i)).c_str(), "Soon", extra));
    }
    // d1..d6 urgent and possible (not soon).
    for (int i = 1; i <= 6; ++i) items.push_back(fault(("d" + std::to_string(i)).c_str(), "Danger", {{"level", "possible"}, {"urgency", "urgent"}}));
    // w1 wear, likely and known: may stand under both.
    items.push_back(fault("w1", "Wear", {{"level", "likely"}, {"routine", true}, {"known", true}, {"evidence", {{"strength", 1}}}}));
    items.push_back(fault("r1", "Rare urgent", {{"urgency", "urgent"}}));

    // Each cap applies after the skipping. Were soon cut to six first, k1 and k2 would use two
    // places and only s1 to s4 would remain; here s1 to s6 fill it and s7 drops out. Danger
    // likewise passes over k1, k2 and s1 and still shows five, leaving out d6.
    const auto s = mer::outlookSections(parse(outlookOf(items)));
    EXPECT_EQ(ids(s.known), (QStringList{"k1", "k2", "k3", "k4", "k5", "k6"}));
    // k1 and k2 are soon as well but stand under known; k7 (known, not shown) is not soon.
    EXPECT_EQ(ids(s.soon), (QStringList{"s1", "s2", "s3", "s4", "s5", "s6"}));
    // The routine flag is what sends w1 here and keeps it out of soon, although its level is
    // likely.
    EXPECT_EQ(ids(s.wear), (QStringList{"w1"}));
    // k1, k2 (known) and s1 (soon) are dangerous but shown; rare ones never count.
    EXPECT_EQ(ids(s.danger), (QStringList{"d1", "d2", "d3", "d4", "d5"}));
}

TEST(OutlookSections, KnownBeyondSixMayStandUnderSoonOrDanger) {
    Json items = Json::array();
    // Strengths 19 down to 14 put these six ahead of k7, with strength 1, and k8, with none, so
    // the known section is full before either is reached.
    for (int i = 1; i <= 6; ++i)
        items.push_back(fault(("k" + std::to_string(i)).c_str(), "Known", {{"known", true}, {"evidence", {{"strength", 20 - i}}}}));
    items.push_back(fault("k7", "Known soon", {{"known", true}, {"level", "likely"}, {"evidence", {{"strength", 1}}}}));
    items.push_back(fault("k8", "Known danger", {{"known", true}, {"level", "possible"}, {"urgency", "urgent"}}));
    const auto s = mer::outlookSections(parse(outlookOf(items)));
    // Only faults actually shown under known are barred from the later sections. Skipping by the
    // known flag alone would hide k7 and k8 from the whole screen.
    EXPECT_EQ(ids(s.soon), (QStringList{"k7"}));
    EXPECT_EQ(ids(s.danger), (QStringList{"k8"}));
}

TEST(OutlookCoverage, SentenceFollowsLevelAndCounts) {
    struct Case {
        Json coverage;
        const char* expected;
    };
    // A count that is absent is left out of the sentence, while a count given as 0 is still named,
    // as the last case shows. Three parts are joined by a comma and "and", two by "and" alone. At
    // make level only the complaints are mentioned, and an empty coverage gives the general
    // sentence.
    const Case cases[] = {
        {Json::object(), "No records of this model. A general estimate from its engine type and distance."},
        {{{"level", "make"}, {"reports", 1500}}, "Too few records of this model, so 1,500 complaints about the same make were used."},
        {{{"level", "model"}, {"reports", 12}, {"bulletins", 3}, {"inspections", 4000}},
         "From 12 owner complaints, 3 lines of repair bulletins and 4,000 yearly inspections of this model."},
        {{{"level", "model"}, {"inspections", 40}}, "From 40 yearly inspections of this model."},
        {{{"level", "variant"}, {"reports", 0}, {"bulletins", 0}},
         "From 0 owner complaints and 0 lines of repair bulletins of this model."},
    };
    for (const Case& c : cases) {
        // The list of items stays empty because the sentence is made from the coverage alone.
        const auto o = parse(outlookOf(Json::array(), c.coverage));
        EXPECT_EQ(mer::outlookCoverage(en(), "en", o), QString::fromUtf8(c.expected)) << c.coverage.dump();
    }
}

TEST(FaultEvidence, LinesAppearAtTheirThresholdsInOrder) {
    // The Unicode marks that open and close a left-to-right isolate. They keep "×1.4" in reading
    // order inside right-to-left text, and they are part of the expected string, though they don't
    // show when a failure is printed.
    const QString lri = QString(QChar(0x2066)), pdi = QString(QChar(0x2069));
    struct Case {
        Json extra;
        QStringList expected;
    };
    // Pairs of cases stand on either side of a limit: 15 reports give the lift line and 14 do not;
    // 30 findings give the inspectors' line and 29 do not. Evidence at make level gives no line
    // even with a lift of 3.0, 90 reports and 3 bulletins. Where both since and lastUnknown are
    // set, the distance line appears and the "not recorded" line does not.
    const Case cases[] = {
        {{{"evidence", {{"lift", 1.4}, {"reports", 15}}}}, {"" + lri + "×1.4" + pdi + " as common in complaints as on other cars"}},
        {{{"evidence", {{"lift", 1.4}, {"reports", 14}}}}, {}},
        {{{"evidence", {{"level", "make"}, {"lift", 3.0}, {"reports", 90}, {"bulletins", 3}}}}, {}},
        {{{"evidence", {{"foundLift", 1.3}, {"found", 30}, {"inspections", 2000}}}},
         {"Inspectors found it 30 times in 2,000 inspections, more than usual"}},
        {{{"evidence", {{"foundLift", 1.3}, {"found", 29}, {"inspections", 2000}}}}, {}},
        {{{"evidence", {{"bulletins", 3}}}}, {"The maker wrote about it in 3 bulletins"}},
        {{{"evidence", {{"owners", 4}, {"kmLow", 60000}, {"kmHigh", 90000}}}, {"since", 12000}, {"lastUnknown", true}},
         {"4 owners of your model here reported it", "Most complaints between 60,000 and 90,000 km",
          "12,000 km since the last recorded change"}},
        {{{"lastUnknown", true}},
         {"When it was last changed is not recorded, so this is an average. Record it to sharpen this."}},
    };
    for (const Case& c : cases) {
        const auto f = mer::ExpectedFault::tryParse(fault("f", "F", c.extra));
        ASSERT_TRUE(f);
        EXPECT_EQ(mer::faultEvidenceLines(en(), "en", *f), c.expected) << c.extra.dump();
    }
}

TEST(OutlookLevels, LabelsAndColours) {
    EXPECT_EQ(mer::faultLevelLabel(en(), "likely"), "Quite likely");
    EXPECT_EQ(mer::faultLevelLabel(en(), "watch"), "Watch it");
    // A level the app does not know reads the same as rare, so a new word from the service still
    // gets a label.
    EXPECT_EQ(mer::faultLevelLabel(en(), "rare"), mer::faultLevelLabel(en(), "whatever"));
    EXPECT_EQ(mer::faultLevelColour("likely"), tk::Color(0xFFC2410C));
    EXPECT_EQ(mer::faultLevelColour("watch"), tk::Color(0xFFB7791F));
    EXPECT_EQ(mer::faultLevelColour("possible"), tk::Color(0xFF2B6CB0));
    // The grey for levels without a colour of their own.
    EXPECT_EQ(mer::faultLevelColour("other"), tk::Color(0xFF5F6272));
}

TEST(OutlookHomeCard, KnownFirstEachOnceAtMostTwoNoWear) {
    // Known and likely would each be enough for the card, but routine rules the fault out, so the
    // card has nothing to show.
    const Json wearOnly = outlookOf(Json::array({fault("w1", "Pads", {{"level", "likely"}, {"routine", true}, {"known", true}})}));
    EXPECT_TRUE(mer::homeCardFaults(parse(wearOnly)).empty());

    const Json mixed = outlookOf(Json::array({
        fault("s1", "Soon one", {{"level", "watch"}}),
        fault("k1", "Known and soon", {{"level", "likely"}, {"known", true}, {"evidence", {{"strength", 2}}}}),
        fault("k2", "Known but rare", {{"known", true}, {"evidence", {{"strength", 5}}}}),
        fault("s2", "Soon two", {{"level", "likely"}}),
    }));
    // k1 is both known and soon but takes one place only. k2 has the greater strength, 5 against
    // 2, yet is left out because it has no level. s1 takes the second place ahead of s2, although
    // s2 is likely and s1 only watch: the order of the outlook decides, and the limit of two drops
    // s2.
    EXPECT_EQ(ids(mer::homeCardFaults(parse(mixed))), (QStringList{"k1", "s1"}));
}

TEST(OutlookShares, PercentRoundsHalvesAwayBarKeepsASliver) {
    struct Case {
        double share;
        qint64 percent;
        double bar;
    };
    // 0.125 is exact in binary, so 12.5 is a true half and becomes 13; rounding halves to even
    // would give 12. A share of 0.004 reads as 0 percent, but its bar is still drawn at the least
    // width, 0.04.
    for (const Case& c : {Case{0.01, 1, 0.04}, Case{0.125, 13, 0.125}, Case{0.004, 0, 0.04}, Case{1.0, 100, 1.0}}) {
        EXPECT_EQ(mer::sharePercent(c.share), c.percent) << c.share;
        EXPECT_DOUBLE_EQ(mer::shareBar(c.share), c.bar) << c.share;
    }
}

TEST(AllFaults, SearchIsCaseSensitiveAndGroupsFollowFirstAppearance) {
    // Fault e names no system and is counted under engine, so five faults make four groups and e
    // joins a although it comes last.
    const auto o = parse(outlookOf(Json::array({
        fault("a", "Oil leak", {{"system", "engine"}}),
        fault("b", "Worn discs", {{"system", "brakes"}, {"signs", "grinding when braking, oil smell"}}),
        fault("c", "Battery pack", {{"system", "hv"}}),
        fault("d", "Charger", {{"system", "plug"}}),
        fault("e", "Misfire"),
    })));
    // An empty search text keeps every fault.
    const auto groups = mer::faultsBySystem(o, QString());
    // The groups are indexed below, so a wrong count has to stop the test here.
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0].first, "engine");
    EXPECT_EQ(ids(groups[0].second), (QStringList{"a", "e"}));
    EXPECT_EQ(groups[2].first, "hv");
    EXPECT_EQ(groups[3].first, "plug");
    // Unknown systems are each a group under the hybrid-and-electric heading.
    EXPECT_EQ(mer::faultSystem(en(), "hv"), mer::faultSystem(en(), "plug"));
    EXPECT_EQ(mer::faultSystem(en(), "engine"), "Engine");

    const auto oil = mer::faultsBySystem(o, "oil");
    // Systems without a match are dropped rather than returned with an empty list.
    ASSERT_EQ(oil.size(), 1u);
    EXPECT_EQ(ids(oil[0].second), (QStringList{"b"}));  // in the signs; "Oil leak" has a capital
    EXPECT_EQ(ids(mer::faultsBySystem(o, "Oil")[0].second), (QStringList{"a"}));
}

TEST(AnyCar, YearsOfAModelNewestFirstEachOnce) {
    const auto catalog = mer::CatalogBundle::fromJson(catalogJson());
    // The variants cover 2015 to 2018 and 2017 to 2020. The years 2017 and 2018 are in both and
    // are listed once, which makes six and not eight.
    EXPECT_EQ(mer::modelYears(catalog, "corolla"), (std::vector<qint64>{2020, 2019, 2018, 2017, 2016, 2015}));
    // A model whose variants give no years still gets one entry, 1990, so the list of years is not
    // empty.
    EXPECT_EQ(mer::modelYears(catalog, "yaris"), (std::vector<qint64>{1990}));
    // A first year without a last one stands for that single year.
    EXPECT_EQ(mer::modelYears(catalog, "rio"), (std::vector<qint64>{2019}));
    const mer::CarModel* rio = catalog.model("rio");
    ASSERT_TRUE(rio);
    EXPECT_EQ(mer::anyCarModelName(catalog, *rio, "ar"), QStringLiteral("كيا ريو"));
    // A copy, because the catalog's own model is const. With a make that is not in the catalog,
    // the name is the model's alone, with no space in front.
    mer::CarModel orphan = *rio;
    orphan.makeId = "gone";
    EXPECT_EQ(mer::anyCarModelName(catalog, orphan, "en"), "Rio");
}

TEST(FaultExtras, BaseCodesDirectionsAndTints) {
    struct Case {
        const char* code;
        std::optional<QString> base;
    };
    // Letters are raised to capitals, the hyphen is removed and anything after the fifth character
    // is cut off. U00 is too short and X is not a valid first letter, so both give nothing. The
    // digits may be hexadecimal, as in B1A2F.
    for (const Case& c : {Case{"p0-420", "P0420"}, Case{"P0420X", "P0420"}, Case{"U00", std::nullopt}, Case{"X0420", std::nullopt},
                          Case{"b1a2f", "B1A2F"}})
        EXPECT_EQ(mer::standardBaseCode(c.code), c.base) << c.code;
    // ckb is Central Kurdish, which is written in Arabic script, so a check for ar alone would lay
    // its guides out the wrong way round.
    EXPECT_EQ(mer::guideDirection("ckb"), tk::TextDirection::rtl);
    EXPECT_EQ(mer::guideDirection("ar"), tk::TextDirection::rtl);
    EXPECT_EQ(mer::guideDirection("fr"), tk::TextDirection::ltr);
    EXPECT_EQ(mer::noDiyTint("urgent"), tk::Color(0xFFC2410C));
    EXPECT_EQ(mer::noDiyTint("stop_safely"), tk::Color(0xFFB42318));
    EXPECT_EQ(mer::noDiyTint("info"), tk::Color(0xFF2B6CB0));
    EXPECT_EQ(mer::noDiyTint("check_soon"), tk::Color(0xFFB7791F));
    // An unknown urgency falls back to the same grey as an unknown level in faultLevelColour.
    EXPECT_EQ(mer::noDiyTint("odd"), tk::Color(0xFF5F6272));
}

}  // namespace
}  // namespace outlook_test
