/*
 * Tries the logic behind a used-car check on small hand-made inputs: the catalyst verdict from
 * oxygen sensor samples, reading a VIN and matching it to the catalog, the risk score, the engine
 * run, the stored JSON and the workshop bill. Builder functions give a neutral baseline, and a
 * test then changes one thing in it. A catalyst word and an engine run are also fields of
 * BuyerCheck, which buyerRisk scores and toJson stores. Many cases sit in pairs on both sides of a
 * limit, so moving a threshold by one step makes a test fail. The tests share no state and can run
 * in any order.
 */
#include "lib/core/buyer/buyer_check.h"
#include "lib/core/buyer/catalyst_verdict.h"
#include "lib/core/buyer/vin_read.h"
#include "lib/core/workshop/shop_bill.h"

#include <gtest/gtest.h>

namespace mer {
namespace {

using obd::O2Sample;

// n warm samples whose rear voltage alternates between lo and hi every
// `every` samples and whose front voltage alternates between 0 and front.
std::vector<O2Sample> samples(int n, double lo, double hi, int every, std::optional<double> front = 0.8) {
    std::vector<O2Sample> out;
    for (int i = 0; i < n; ++i) {
        // Integer division numbers the blocks and the odd ones are high. With every = 10, samples
        // 0 to 9 are lo and 10 to 19 are hi.
        const bool up = (i / every) % 2 == 1;
        O2Sample s;
        s.rear = up ? hi : lo;
        // The front voltage changes with each sample whatever `every` is, so its swing equals
        // front; nullopt leaves the reading absent, which differs from 0 V.
        if (front) s.front = (i % 2) ? *front : 0.0;
        s.rpm = 2000;
        s.coolant = 90;
        out.push_back(s);
    }
    return out;
}

TEST(Catalyst, NoRearColdAndShareOfWarmSamples) {
    // 19 rear readings are one fewer than sensorSwing accepts, so there is no rear swing to judge
    // although the voltages move.
    auto few = samples(19, 0.1, 0.7, 1);
    // Only the catalyst code survives in the verdict: P0171 is dropped. P0420 alone is enough for
    // "suspect", even without usable rear readings.
    auto v = judgeCatalyst(few, {"P0420", "P0171"}, true, std::chrono::seconds(45));
    EXPECT_EQ(v.kind, "no_rear");
    EXPECT_EQ(v.codes, QStringList{"P0420"});
    EXPECT_EQ(v.say(), "suspect");
    EXPECT_FALSE(v.rear);
    EXPECT_EQ(judgeCatalyst(few, {}, true, std::chrono::seconds(45)).say(), "unknown");

    auto forty = samples(40, 0.1, 0.1, 1);
    // A coolant of 60 counts as cold and 90 as warm. 31 of 40 is 77.5 % and still "cold", 32 of 40
    // is 80 % and gets judged, so the limit lies between the two.
    for (int i = 0; i < 9; ++i) forty[size_t(i)].coolant = 60;  // 31 warm of 40
    EXPECT_EQ(judgeCatalyst(forty, {}, std::nullopt, std::chrono::seconds(45)).kind, "cold");
    forty[8].coolant = 90;  // 32 warm: judged
    v = judgeCatalyst(forty, {}, std::nullopt, std::chrono::seconds(45));
    EXPECT_EQ(v.kind, "calm");
    EXPECT_EQ(v.say(), "clear");
    // The samples are the ones that just gave "clear"; false in place of nullopt is enough to
    // withhold that word.
    v = judgeCatalyst(forty, {}, false, std::chrono::seconds(45));
    EXPECT_EQ(v.say(), "unknown");

    auto noTemp = samples(40, 0.1, 0.1, 1);
    // A missing temperature counts as not warm, so 40 otherwise steady samples end as "cold"
    // instead of being taken on trust.
    for (auto& s : noTemp) s.coolant.reset();
    EXPECT_EQ(judgeCatalyst(noTemp, {}, true, std::chrono::seconds(45)).kind, "cold");
}

TEST(Catalyst, SwingRateAndFrontRatio) {
    // 100 samples, rear between 0.1 and 0.7 (swing 0.6), a switch every 10 samples: 9 switches.
    const auto s = samples(100, 0.1, 0.7, 10);
    EXPECT_EQ(judgeCatalyst(s, {}, true, std::chrono::seconds(45)).kind, "swinging");  // 12 per minute, front 0.8
    // The rear swing of 0.6 is half of a front swing of 1.2, too little for "swinging"; against
    // the default 0.8 it is three quarters, which is enough.
    EXPECT_EQ(judgeCatalyst(samples(100, 0.1, 0.7, 10, 1.2), {}, true, std::chrono::seconds(45)).kind, "unclear");
    EXPECT_EQ(judgeCatalyst(samples(100, 0.1, 0.7, 10, 0.1), {}, true, std::chrono::seconds(45)).kind, "swinging");
    // With no front voltage there is no ratio to form, and the switching rate decides alone.
    EXPECT_EQ(judgeCatalyst(samples(100, 0.1, 0.7, 10, std::nullopt), {}, true, std::chrono::seconds(45)).kind,
              "swinging");
    // 9 switches in 90 s make 6 per minute, which still counts; in 91 s they make about 5.93,
    // which does not.
    EXPECT_EQ(judgeCatalyst(s, {}, true, std::chrono::seconds(90)).kind, "swinging");  // exactly 6 per minute
    EXPECT_EQ(judgeCatalyst(s, {}, true, std::chrono::seconds(91)).kind, "unclear");
    // 9 switches in 0.9 s would work out at 600 per minute, but so short a time must not produce a
    // rate.
    EXPECT_EQ(judgeCatalyst(s, {}, true, std::chrono::milliseconds(900)).kind, "unclear");  // rate 0
    // A swing of exactly 0.25 is still calm. At 0.26 it is too large for that, and since the
    // voltage stays below 0.45 there are no switches to make it "swinging" either.
    const auto v = judgeCatalyst(samples(100, 0.0, 0.25, 10), {}, true, std::chrono::seconds(45));
    EXPECT_EQ(v.kind, "calm");
    EXPECT_DOUBLE_EQ(*v.rear, 0.25);
    EXPECT_EQ(judgeCatalyst(samples(100, 0.0, 0.26, 10), {}, true, std::chrono::seconds(45)).kind, "unclear");
    // the switches count crossings of 0.45 V, a value of exactly 0.45 counting as its own side
    EXPECT_EQ(judgeCatalyst(samples(100, 0.45, 1.0, 10), {}, true, std::chrono::seconds(45)).kind, "swinging");
}

TEST(Catalyst, SwingPercentiles) {
    std::vector<double> v;
    // With the values 0 to 19 each value equals its rank, so the expected 18 - 2 shows which ranks
    // are used. The extremes 0, 1 and 19 are left out, which keeps a single spike from widening
    // the swing.
    for (int i = 0; i < 20; ++i) v.push_back(i);
    EXPECT_EQ(sensorSwing(v), 18.0 - 2.0);
    // Twenty values are the minimum; with 19 the answer is nullopt and not a swing of 0, which
    // would read as a very calm sensor.
    v.pop_back();
    EXPECT_EQ(sensorSwing(v), std::nullopt);
}

TEST(Vin, CleanAndProblems) {
    // Blanks, dashes, dots and the invisible direction mark U+200E go, and letters become
    // capitals, which leaves 17 characters.
    EXPECT_EQ(cleanVin(QString::fromUtf16(u"abcde 123-45.fgh\u200E6789")), "ABCDE12345FGH6789");
    // Both Arabic digit ranges, U+0661 and U+06F3 here, turn into ASCII digits.
    EXPECT_EQ(cleanVin(QString::fromUtf16(u"wvw\u0661\u0662\u06F3\u200F")), "WVW123");
    EXPECT_EQ(vinProblem(u"ABCDE12345FGH678"), QString("length"));
    // The length is right at 17, but a VIN has no letter O, so this gets its own answer apart from
    // "chars".
    EXPECT_EQ(vinProblem(u"ABCDE12345FGH678O"), QString("letters"));
    EXPECT_EQ(vinProblem(u"ABCDE12345FGH678/"), QString("chars"));
    // Too short and with a wrong character: the character is reported first.
    EXPECT_EQ(vinProblem(u"AB/"), QString("chars"));
    // Lower case is refused, so typed text has to pass through cleanVin before it is checked.
    EXPECT_EQ(vinProblem(u"abcde12345fgh6789"), QString("chars"));
    EXPECT_EQ(vinProblem(u"ABCDE12345FGH6789"), std::nullopt);
}

// One make and one model under fixed ids, "mk" and "md", which the variants from span and the
// service answer below refer to; changing an id in one place breaks the match.
CatalogBundle catalogWith(std::vector<Variant> variants) {
    Make make;
    make.id = "mk";
    // Only English and Arabic names exist, so a request for French has to fall back to English.
    make.names = LocalizedText::fromJson(rt::Json::parse(R"({"en":"Maker","ar":"ميكر"})"));
    CarModel model;
    model.id = "md";
    model.makeId = "mk";
    return CatalogBundle(1, 1, {}, {}, {make}, {model}, std::move(variants), {}, {});
}

// A missing year leaves that end of the span open.
Variant span(QString id, std::optional<qint64> from, std::optional<qint64> to) {
    Variant v;
    v.id = std::move(id);
    v.modelId = "md";
    v.yearFrom = from;
    v.yearTo = to;
    return v;
}

TEST(Vin, ServiceAnswerAndCatalogMatch) {
    // A fractional year is cut, not rounded: 2016.7 gives 2016. In "said" the empty text and the
    // number are skipped while the texts around them stay.
    auto r = VinRead::of(rt::Json::parse(
        R"({"vin":{"ok":true},"match":{"sure":"model","makeId":"mk","modelId":"md","makeName":"MK","year":2016.7},"said":["a","",3,"b"]})"));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.year, 2016);
    EXPECT_EQ(r.said, (QStringList{"a", "b"}));
    // An unknown "sure", a year given as text and a "said" that is no list are each ignored
    // without an exception, which leaves the default value.
    EXPECT_EQ(VinRead::of(rt::Json::parse(R"({"match":{"sure":"maybe","year":"2016"},"said":{}})")),
              VinRead{});

    const auto both = catalogWith({span("a", 2012, 2015), span("b", 2016, std::nullopt)});
    EXPECT_EQ(r.yearOfModel(both), 2016);
    EXPECT_EQ(r.variant(both)->id, "b");
    EXPECT_EQ(r.makeWords(both, "fr"), QString("Maker"));
    EXPECT_EQ(r.makeWords(both, "ar"), QString::fromUtf16(u"ميكر"));
    // 2016 lies outside 2012 to 2015, so the year is not confirmed; a variant with no years at
    // all, as in the next line, confirms nothing either.
    EXPECT_EQ(r.yearOfModel(catalogWith({span("a", 2012, 2015)})), std::nullopt);
    EXPECT_EQ(r.yearOfModel(catalogWith({span("a", std::nullopt, std::nullopt)})), std::nullopt);
    // Variant "b" has no last year, so 2030 still falls into it.
    r.year = 2030;
    EXPECT_EQ(r.variant(both)->id, "b");
    r.year.reset();
    // Without a year the variant with the latest first year wins. "y" stands in the middle of the
    // list, so neither the first nor the last entry would pass by accident.
    EXPECT_EQ(r.variant(catalogWith({span("x", 2008, {}), span("y", 2016, {}), span("z", 2012, {})}))->id, "y");
    // The model id is still set, but it counts only while `sure` says "model".
    r.sure = "make";
    EXPECT_EQ(r.model(both), nullptr);
    // With an id the catalog lacks, the make name sent by the service, "MK", is used.
    r.makeId = "unknown";
    EXPECT_EQ(r.makeWords(both, "en"), QString("MK"));
}

// Takes its keys from buyerChecklist(), so an item added there is answered here too and does not
// turn up as a gap in coverage.
BuyerCheck allOk() {
    BuyerCheck c;
    for (const QString& k : buyerChecklist()) c.answers[k] = "ok";
    return c;
}

TEST(BuyerRisk, LevelsAndCoverage) {
    const BuyerRisk none = buyerRisk(BuyerCheck{}, 2026);
    EXPECT_TRUE(none.reasons.empty());
    EXPECT_EQ(none.points(), 0);
    EXPECT_EQ(none.coverage, 0);
    EXPECT_EQ(none.level(), "unknown");

    BuyerCheck c = allOk();
    // Blanks around the number do not matter. Even with the whole checklist answered, coverage is
    // 19 of 21, because the fields left empty here count too.
    c.odometer = " 85000 ";
    EXPECT_DOUBLE_EQ(buyerRisk(c, 2026).coverage, 19.0 / 21);
    EXPECT_EQ(buyerRisk(c, 2026).level(), "low");

    BuyerCheck part;
    // 12 of 21 is about 0.57 and too little to call a car low risk; one more answer makes about
    // 0.62 and is enough.
    for (int i = 0; i < 12; ++i) part.answers[buyerChecklist()[i]] = "ok";
    EXPECT_EQ(buyerRisk(part, 2026).level(), "unknown");  // 12/21
    part.answers[buyerChecklist()[12]] = "ok";
    EXPECT_EQ(buyerRisk(part, 2026).level(), "low");  // 13/21

    // This single issue brings 60 points, which reaches "high" without any other.
    c.answers["vin_matches"] = "issue";
    auto r = buyerRisk(c, 2026);
    EXPECT_EQ(r.points(), 60);
    EXPECT_EQ(r.level(), "high");

    // The sums enclose the limits: 15 is low and 18 medium, 44 is medium and 45 high.
    const struct {
        std::vector<const char*> issues;
        const char* level;
    } sums[] = {
        {{"fines_paid", "leaks"}, "low"},              // 15
        {{"paint", "brakes"}, "medium"},               // 18
        {{"water", "gaps"}, "medium"},                 // 44
        {{"water", "gaps", "fines_paid"}, "high"},     // 49
        {{"smoke", "noise", "fines_paid", "paint"}, "high"},  // 45
    };
    for (const auto& s : sums) {
        // Starting from full answers keeps the coverage up; with few answers a small sum would
        // read "unknown" instead of "low".
        BuyerCheck b = allOk();
        for (const char* k : s.issues) b.answers[k] = "issue";
        EXPECT_EQ(buyerRisk(b, 2026).level(), QString(s.level)) << s.issues.size();
    }
}

TEST(BuyerRisk, WearAgeDistancesCodesAndRun) {
    BuyerCheck c;
    c.answers["pedals"] = "issue";
    c.answers["seat"] = "issue";
    c.odometer = "119999";
    // Two worn items make one shared reason that carries their number as detail, not a reason
    // each. From 120000 km on such wear is expected and gives no reason.
    EXPECT_EQ(buyerRisk(c, 2026).reasons, (std::vector<RiskReason>{{"wear", 15, false, QString("2")}}));
    c.odometer = "120000";
    EXPECT_TRUE(buyerRisk(c, 2026).reasons.empty());
    // Without a distance there is nothing to hold the wear against, so it is not scored.
    c.odometer = "";
    EXPECT_TRUE(buyerRisk(c, 2026).reasons.empty());

    BuyerCheck age;
    age.year = 2022;
    // A car four years old in 2026 is doubtful at 19999 km and accepted at 20000. The same car
    // seen from 2025 is too young for this reason, even at 100 km.
    age.odometer = "19999";
    EXPECT_EQ(buyerRisk(age, 2026).reasons.at(0).key, "low_km");
    age.odometer = "20000";
    EXPECT_TRUE(buyerRisk(age, 2026).reasons.empty());
    age.odometer = "100";
    EXPECT_TRUE(buyerRisk(age, 2025).reasons.empty());  // three years

    // A stored distance may differ from the typed one a little: the first row is 100 km off and
    // accepted, the next two are 101 km off, above and below, with a different key each. Codes
    // cleared 99 km ago matter at 5001 km on the odometer but not at 5000.
    const struct {
        std::optional<int> mer, cleared;
        const char* typed;
        const char* key;
    } dist[] = {
        {std::nullopt, 50100, "50000", nullptr},
        {50101, std::nullopt, "50000", "mer_higher"},
        {49899, std::nullopt, "50000", "mer_differs"},
        {std::nullopt, 99, "5001", "cleared"},
        {std::nullopt, 99, "5000", nullptr},
        {5000, 99, "5000", nullptr},
    };
    for (const auto& d : dist) {
        BuyerCheck b;
        b.odometer = d.typed;
        b.distances = obd::CarDistances{d.mer, d.cleared, std::nullopt};
        const auto r = buyerRisk(b, 2026);
        if (d.key) {
            // ASSERT and not EXPECT, because the next line would read the first element of an
            // empty vector.
            ASSERT_EQ(r.reasons.size(), 1u) << d.typed;
            EXPECT_EQ(r.reasons[0].key, d.key);
        } else {
            EXPECT_TRUE(r.reasons.empty()) << d.typed;
        }
    }

    BuyerCheck codes;
    codes.codes = QStringList{"P0101", "P0102", "P0103", "P0104", "P0105", "P0106", "P0107"};
    auto r = buyerRisk(codes, 2026);
    // Seven codes give 25 points where two give 16, so a long list cannot swamp the score. The
    // detail stops after six codes, leaving out P0107.
    EXPECT_EQ(r.reasons.at(0).points, 25);
    EXPECT_EQ(r.reasons.at(0).detail, QString("P0101 P0102 P0103 P0104 P0105 P0106"));
    codes.codes = QStringList{"P0101", "P0102"};
    EXPECT_EQ(buyerRisk(codes, 2026).reasons.at(0).points, 16);
    codes.catalyst = "suspect";
    EXPECT_EQ(buyerRisk(codes, 2026).reasons.size(), 2u);
    // P0430 is itself a catalyst code, so the suspicion is already counted with the codes and its
    // separate reason goes away.
    codes.codes->append("P0430");
    EXPECT_EQ(buyerRisk(codes, 2026).reasons.size(), 1u);

    BuyerCheck run;
    run.run = EngineRun{.seconds = 600, .startC = 65, .maxC = 112, .voltage = 12.96, .longTrim = -15.0, .acCold = false};
    r = buyerRisk(run, 2026);
    // The order is compared as well: 40 points, then 12, then the tens. The details are rounded
    // for display, so 12.96 V reads "13.0" and the trim of -15.0 reads "-15".
    const std::vector<RiskReason> want = {
        {"overheat", 40, true, QString("112")}, {"ac", 12, false, std::nullopt},
        {"warm_start", 10, false, QString("65")}, {"charging", 10, false, QString("13.0")},
        {"mixture", 10, false, QString("-15")},
    };
    EXPECT_EQ(r.reasons, want);
    // With no highest coolant value overheating is not judged, and the next reason moves to the
    // front.
    run.run->maxC.reset();
    EXPECT_EQ(buyerRisk(run, 2026).reasons.at(0).key, "ac");
}

// The engine run is made from its samples: the first and highest coolant,
// idle speeds from 401 to 1299 rpm averaged to a whole number, voltages only
// with the engine turning, every trim.
TEST(EngineRunSamples, TheRunIsMadeFromWhatWasRead) {
    EngineRunSamples none;
    EXPECT_FALSE(none.last().has_value());
    EXPECT_EQ(none.run(0, false, std::nullopt), EngineRun{});

    using Live = obd::ObdLive;
    EngineRunSamples s;
    s.add(Live{.rpm = 0, .coolant = 40, .voltage = 12.4});                    // engine off: no idle, no voltage
    s.add(Live{.rpm = 400, .coolant = 38, .longTrim = 2.0, .voltage = 13.0});  // 400 is not idle, its voltage is not used
    s.add(Live{.rpm = 401, .coolant = 70, .longTrim = -3.0, .voltage = 14.0});
    s.add(Live{.rpm = 1299, .longTrim = 4.0, .voltage = 14.4});
    s.add(Live{.rpm = 1300, .coolant = 96, .voltage = 14.2});                  // 1300 is no longer idle
    s.add(Live{.coolant = 95});                                               // no speed counts as 0
    ASSERT_TRUE(s.last().has_value());
    // The last sample is not the hottest, and the second one, at 38, is colder than the first. So
    // last, start and highest value cannot be mixed up unnoticed.
    EXPECT_EQ(s.last()->coolant, 95);
    EXPECT_EQ(s.startC(), 40);
    EXPECT_EQ(s.maxC(), 96);

    const EngineRun run = s.run(612, true, false);
    EXPECT_EQ(run.seconds, 612);
    EXPECT_EQ(run.startC, 40);
    EXPECT_EQ(run.maxC, 96);
    EXPECT_EQ(run.idleRpm, 850);  // (401 + 1299) / 2
    ASSERT_TRUE(run.voltage.has_value());
    // The 14.2 V read at 1300 rpm counts although that speed is no longer idle: voltage and idle
    // speed use different ranges.
    EXPECT_DOUBLE_EQ(*run.voltage, (14.0 + 14.4 + 14.2) / 3);
    ASSERT_TRUE(run.longTrim.has_value());
    // The trim of 2.0 read at 400 rpm is part of the mean, while the voltage of the same sample is
    // not.
    EXPECT_DOUBLE_EQ(*run.longTrim, 1.0);  // (2 - 3 + 4) / 3
    EXPECT_TRUE(run.simulated);
    EXPECT_EQ(run.acCold, false);

    // The whole mean drops the fraction: 401 and 402 give 401.
    EngineRunSamples two;
    two.add(Live{.rpm = 401});
    two.add(Live{.rpm = 402});
    EXPECT_EQ(two.run(1, false, true).idleRpm, 401);
    // With no voltage read the field stays empty; a mean of 0 would look like a dead battery.
    EXPECT_EQ(two.run(1, false, true).voltage, std::nullopt);
}

TEST(BuyerCheckJson, RoundTripAndTolerantReading) {
    BuyerCheck c;
    c.car = "Corolla";
    c.odometer = "85000";
    c.year = 2018;
    c.answers = {{"paint", "ok"}, {"water", "issue"}};
    // An empty list is written as [] and survives the round trip, so codes that were read with
    // none found stay apart from codes not read.
    c.codes = QStringList{};
    c.simulated = true;
    c.catalyst = "clear";
    c.run = EngineRun{.seconds = 600, .maxC = 95, .voltage = 14.1, .acCold = true};
    c.distances = obd::CarDistances{90000, std::nullopt, 12};
    const rt::Json j = c.toJson();
    // Compared as text, so the order of the keys counts too. Empty optionals are left out: the run
    // has no startC here, and the distances lack their second value.
    EXPECT_EQ(j.dump(),
              R"({"car":"Corolla","odometer":"85000","price":"","currency":"IQD","notes":"","year":2018,)"
              R"("answers":{"paint":"ok","water":"issue"},"codes":[],"simulated":true,"catalyst":"clear",)"
              R"("run":{"seconds":600,"maxC":95,"voltage":14.1,"acCold":true},"distances":{"mer":90000,"lamp":12}})");
    EXPECT_EQ(BuyerCheck::fromJson(j), c);

    for (const char* bad : {R"("text")", "12", "null"}) EXPECT_EQ(BuyerCheck::fromJson(rt::Json::parse(bad)), BuyerCheck{});
    // Bad parts are dropped one by one: the answer that is a number goes and "gaps" stays. Seconds
    // given as text cost the whole run, and 2018.0 is no whole number for the year.
    const auto odd = BuyerCheck::fromJson(
        rt::Json::parse(R"({"currency":"","answers":{"paint":1,"gaps":"ok"},"run":{"seconds":"600"},"year":2018.0})"));
    EXPECT_EQ(odd.currency, "IQD");
    EXPECT_EQ(odd.answers, (std::map<QString, QString>{{"gaps", "ok"}}));
    EXPECT_FALSE(odd.run);
    EXPECT_FALSE(odd.year);
}

TEST(ShopBill, TokenOfLinksAndBareText) {
    const QString t = "abcdEFGH0123456789abcdEFGH012345";
    // The cases below cut and extend this text by one character, so they mean something only if it
    // is exactly 32 long.
    ASSERT_EQ(t.size(), 32);
    // In a link the token must end after 32 characters, so an extra "Z" spoils it while "?" may
    // follow; "/BILL/" in capitals is not recognised. In bare text blanks around it are ignored.
    // 31 characters plus "-" have the right length and fail for the character alone.
    const struct {
        QString in;
        std::optional<QString> want;
    } cases[] = {
        {"mervane://bill/" + t, t},
        {"mervane://bill/" + t + "Z", std::nullopt},
        {"https://example.test/x/bill/" + t + "?from=sms", t},
        {"https://example.test/x/BILL/" + t + "?from=sms", std::nullopt},
        {"  " + t + "\n", t},
        {t.left(31), std::nullopt},
        {t + "a", std::nullopt},
        {t.left(31) + "-", std::nullopt},
        {t.left(31) + "_", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(billTokenOf(c.in), c.want) << c.in.toStdString();
}

TEST(ShopBill, ReadsTolerantly) {
    // The number 12 becomes text, a missing category becomes "other" and a missing quantity 1. The
    // km value 1200.5 is dropped as not whole, "true" as text does not count as verified, and the
    // bare 3 among the items is skipped.
    const auto b = ShopBill::fromJson(rt::Json::parse(
        R"({"number":12,"shop":"Ali","total":12500.5,"km":1200.5,"nextKm":5000,"verified":"true",
            "items":[{"name":"Oil","amount":5000,"kind":"part"},{"name":"Work","qty":2,"kind":"labor"},3]})"));
    EXPECT_EQ(b.number, "12");
    EXPECT_EQ(b.total, Num(12500.5));
    EXPECT_EQ(b.category, "other");
    EXPECT_FALSE(b.km);
    EXPECT_EQ(b.nextKm, 5000);
    EXPECT_FALSE(b.verified);
    ASSERT_EQ(b.items.size(), 2u);
    EXPECT_EQ(b.items[0].qty, Num(1));
    EXPECT_FALSE(b.items[0].labor);
    EXPECT_TRUE(b.items[1].labor);
    EXPECT_EQ(b.items[1].qty, Num(2));
    EXPECT_TRUE(ShopBill::fromJson(rt::Json::parse(R"({"items":null})")).items.empty());
    // The one input here that throws: null counts as no items, but an object in place of the list
    // is refused.
    EXPECT_THROW(ShopBill::fromJson(rt::Json::parse(R"({"items":{}})")), rt::JsonError);
}

}  // namespace
}  // namespace mer
