// The fault outlook: its reader, its lists, the ranking arithmetic, and the
// store that keeps a car's outlook for a day.
#include "lib/core/diagnosis/fault_outlook.h"
#include "lib/core/diagnosis/outlook_repo.h"
#include "lib/core/service/api_errors.h"
#include "tests/core/diagnosis/diag_fixture.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fault_outlook_test {

using diagtest::js;
using mer::FaultOutlook;
using mtest::FakeAnswer;

// Parses a document the test means to be good. On a refusal it reports the text and gives back an
// empty outlook instead of stopping, because a gtest ASSERT cannot be used in a function that
// returns a value.
FaultOutlook outlook(const char* text) {
    auto o = FaultOutlook::tryParse(js(text));
    EXPECT_TRUE(o) << text;
    return o ? *o : FaultOutlook{};
}

TEST(OutlookRead, DefaultsAndDroppedItems) {
    // The items list is the one member a document can't do without: an object lacking it, an
    // object in its place and a bare array are each refused whole. Coverage may be absent, as the
    // next document shows.
    EXPECT_FALSE(FaultOutlook::tryParse(js(R"({"coverage": {}})")));
    EXPECT_FALSE(FaultOutlook::tryParse(js(R"({"items": {}})")));
    EXPECT_FALSE(FaultOutlook::tryParse(js("[]")));
    // Only a and e survive. The second item has no name, 4 is no object, c has text for its chance
    // and d a number for its urgency. A wrong type costs the whole item, while the null chance of
    // e counts as missing and does no harm.
    const FaultOutlook o = outlook(R"({"items": [
        {"id": "a", "name": "A"},
        {"id": "b"}, 4,
        {"id": "c", "name": "C", "chance": "high"},
        {"id": "d", "name": "D", "urgency": 3},
        {"id": "e", "name": "E", "chance": null, "since": 1200.7, "evidence": {"reports": 4.9, "lift": "x"}}],
        "modelCodes": {"P0300": {"faults": {"a": 3, "b": "x"}}, "P0301": {"a": 1}, "P0302": 5, "P0303": null},
        "generalCodes": {"P0300": {"a": 1}, "P0304": 3}})");
    EXPECT_EQ(o.level, QStringLiteral("general"));
    EXPECT_EQ(o.reports, 0);
    ASSERT_EQ(o.items.size(), 2u);
    EXPECT_EQ(o.items[0].chance, 0.01);
    EXPECT_EQ(o.items[0].system, QStringLiteral("engine"));
    EXPECT_EQ(o.items[0].urgency, QStringLiteral("check_soon"));
    EXPECT_EQ(o.items[0].level, QStringLiteral("rare"));
    // Fractions are cut off, not rounded: 1200.7 becomes 1200.
    EXPECT_EQ(o.items[1].since, 1200);
    // One wrong-type member, the text in lift, loses the evidence as a whole but not the item
    // around it.
    EXPECT_FALSE(o.items[1].evidence);
    // Model weights sit one level down, under "faults", so P0301 with its weights directly inside
    // is dropped, as are the number and the null. General weights have no such level: there {"a":
    // 1} is read as it stands.
    ASSERT_EQ(o.modelCodes.size(), 1u);
    EXPECT_EQ(o.modelCodes[0].first, QStringLiteral("P0300"));
    // The text weight of b goes and the weight of a stays, so one bad weight does not cost the
    // code its entry.
    EXPECT_EQ(o.modelCodes[0].second.size(), 1u);
    ASSERT_EQ(o.generalCodes.size(), 1u);
    // Coverage is more lenient than the items: 12.9 is cut to 12, and the text "3" is not read as
    // a number but falls back to 0 without a refusal.
    const FaultOutlook c = outlook(R"({"coverage": {"level": "model", "reports": 12.9, "bulletins": "3"}, "items": []})");
    EXPECT_EQ(c.level, QStringLiteral("model"));
    EXPECT_EQ(c.reports, 12);
    EXPECT_EQ(c.bulletins, 0);
}

TEST(OutlookLists, KnownSoonWearDanger) {
    // k1 and k2 give no level or urgency and so take the defaults rare and check_soon, which keep
    // them out of soon and danger. The last two items are routine and differ in level, which
    // decides between them in wear.
    const FaultOutlook o = outlook(R"({"items": [
        {"id": "k1", "name": "K1", "known": true, "evidence": {"strength": 1.5}},
        {"id": "k2", "name": "K2", "known": true},
        {"id": "k3", "name": "K3", "known": true, "evidence": {"strength": 3}, "level": "likely", "urgency": "urgent"},
        {"id": "w", "name": "W", "routine": true, "level": "watch"},
        {"id": "r", "name": "R", "routine": true, "level": "rare", "urgency": "stop_safely"}]})");
    const auto ids = [](const std::vector<mer::ExpectedFault>& list) {
        QStringList out;
        for (const auto& f : list) out.append(f.id);
        return out;
    };
    // Known faults run from the strongest evidence down: 3, then 1.5, then k2, which has no
    // evidence at all and goes last instead of being left out.
    EXPECT_EQ(ids(o.known()), (QStringList{QStringLiteral("k3"), QStringLiteral("k1"), QStringLiteral("k2")}));
    EXPECT_EQ(ids(o.soon()), QStringList{QStringLiteral("k3")});
    EXPECT_EQ(ids(o.wear()), QStringList{QStringLiteral("w")});
    // The item r is marked stop_safely, yet being both routine and rare it is not listed as a
    // danger. An urgency alone does not put a fault here.
    EXPECT_EQ(ids(o.danger()), QStringList{QStringLiteral("k3")});
}

// The result is a grade: 2 for a plain pattern that fits, 1 for one that fits but is marked loose
// by a leading ~, and 0 for no fit. OutlookRank turns these grades into factors.
TEST(CodeFitsFault, RangesLooseAndPlain) {
    const auto fit = [](std::initializer_list<const char*> patterns, const char* code) {
        QStringList p;
        for (const char* s : patterns) p.append(QString::fromLatin1(s));
        return mer::codeFitsFault(p, QString::fromLatin1(code));
    };
    EXPECT_EQ(fit({"P0300-P0309"}, "P0305"), 2);
    EXPECT_EQ(fit({"P0300-P0309"}, "P0310"), 0);
    // The letter has to agree as well as the number: 0305 lies within the range, but B is not P.
    EXPECT_EQ(fit({"P0300-P0309"}, "B0305"), 0);
    EXPECT_EQ(fit({"~P0300-P0309"}, "P0305"), 1);
    // The best grade wins whatever the order. The loose pattern comes first and fits, yet the
    // plain one after it raises the result to 2.
    EXPECT_EQ(fit({"~P03xx", "P0301"}, "P0301"), 2);
    EXPECT_EQ(fit({"~P03xx"}, "P0399"), 1);
    // Only a small x stands for any digit. Capital XX is compared as written and fits nothing
    // here.
    EXPECT_EQ(fit({"P03XX"}, "P0399"), 0);
    EXPECT_EQ(fit({}, "P0301"), 0);
}

TEST(OutlookRank, Arithmetic) {
    // Without codes, lamps or symptoms there is nothing to match, so the ranking is empty however
    // many faults the outlook holds.
    EXPECT_TRUE(outlook(R"({"items": [{"id": "a", "name": "A", "codes": ["P0300"]}]})").rank({}).empty());

    // Chance 0 counts as 0.01; a plain fit multiplies by 8, a loose one by 2.
    const FaultOutlook fits = outlook(R"({"items": [
        {"id": "a", "name": "A", "chance": 0, "codes": ["~P03xx", "P0301"]},
        {"id": "b", "name": "B", "chance": 0.04, "codes": ["~P03xx"]},
        {"id": "c", "name": "C", "codes": ["P0420"]}]})");
    // The base of a score is the square root of the chance: 0.1 for 0.01 and 0.2 for 0.04. The
    // repeated code must count once; multiplied in twice it would give a 6.4 and b 0.8, a share of
    // 0.889 for a instead of 0.667. Fault c fits nothing and is left out.
    auto ranked = fits.rank({QStringLiteral("P0301"), QStringLiteral("P0301")});
    ASSERT_EQ(ranked.size(), 2u);
    // a: 0.1 × 8 = 0.8; b: 0.2 × 2 = 0.4.
    EXPECT_EQ(ranked[0].fault.id, QStringLiteral("a"));
    EXPECT_NEAR(ranked[0].share, 0.8 / 1.2, 1e-12);
    EXPECT_NEAR(ranked[1].share, 0.4 / 1.2, 1e-12);

    // Model weights {A: 3, B: 1}: A lists the code (8 × 8.5 = 68), B only through its share (3.5).
    const FaultOutlook weighted = outlook(R"({"items": [
        {"id": "B", "name": "B", "chance": 0.01},
        {"id": "A", "name": "A", "chance": 0.01, "codes": ["P0300"]}],
        "modelCodes": {"P0300": {"faults": {"A": 3, "B": 1}}}, "generalCodes": {"P0300": {"B": 100}}})");
    // A model weight adds a factor of 10 × its share + 1: A has 3 of 4, so 8.5, and B has 1 of 4,
    // so 3.5. The base 0.1 is common to both and cancels. The general weight of 100 for B plays no
    // part, because the model has weights for this code.
    ranked = weighted.rank({QStringLiteral("P0300")});
    ASSERT_EQ(ranked.size(), 2u);
    EXPECT_EQ(ranked[0].fault.id, QStringLiteral("A"));
    EXPECT_NEAR(ranked[0].share, 68.0 / 71.5, 1e-12);
    EXPECT_NEAR(ranked[1].share, 3.5 / 71.5, 1e-12);

    // General weights use k = 4; a share of 0.15 matches, 0.149 does not.
    const auto shareOf = [](double own, double other) {
        // Fault Z lists the code and so is ranked at any weight, which leaves the size of the
        // result to tell whether A got in through its share alone. The weights add up to 100, so
        // 15 is exactly 0.15.
        const std::string text = R"({"items": [{"id": "A", "name": "A"}, {"id": "Z", "name": "Z", "codes": ["P0300"]}],
            "generalCodes": {"P0300": {"A": )" + std::to_string(own) + R"(, "Z": )" + std::to_string(other) + "}}}";
        const auto r = FaultOutlook::tryParse(js(text))->rank({QStringLiteral("P0300")});
        return r.size();
    };
    EXPECT_EQ(shareOf(15, 85), 2u);
    EXPECT_EQ(shareOf(14.9, 85.1), 1u);
    const auto general = FaultOutlook::tryParse(js(R"({"items": [{"id": "A", "name": "A"}, {"id": "Z", "name": "Z"}],
        "generalCodes": {"P0300": {"A": 1, "Z": 1}}})"))->rank({QStringLiteral("P0300")});
    ASSERT_EQ(general.size(), 2u);
    EXPECT_NEAR(general[0].share, 0.5, 1e-12);  // both 0.1 × (4 × 0.5 + 1)

    // Symptoms × 5 and lamps × 4, each distinct one once.
    const FaultOutlook signs = outlook(R"({"items": [
        {"id": "s", "name": "S", "symptoms": ["smoke"], "lamps": ["oil"]},
        {"id": "t", "name": "T", "symptoms": ["smoke", "noise"]}]})");
    // Lamps are the second argument and symptoms the third; with no codes at all these signs are
    // enough for a match. s gets 5 × 4 = 20 for smoke and oil, t gets 5 × 5 = 25 for smoke and
    // noise.
    ranked = signs.rank({}, {QStringLiteral("oil")}, {QStringLiteral("smoke"), QStringLiteral("smoke"), QStringLiteral("noise")});
    ASSERT_EQ(ranked.size(), 2u);
    EXPECT_EQ(ranked[0].fault.id, QStringLiteral("t"));  // 25 against 20
    EXPECT_NEAR(ranked[0].share, 25.0 / 45.0, 1e-12);

    // Seven matches: six ranked, shares adding up to 1.
    std::string many = R"({"items": [)";
    // The chances rise from 0.1 to 0.7, so f0 is the one to fall off the end and f6 has to come
    // first.
    for (int i = 0; i < 7; ++i) {
        if (i) many += ',';
        many += R"({"id": "f)" + std::to_string(i) + R"(", "name": "F", "chance": )" + std::to_string(0.1 * (i + 1)) +
                R"(, "codes": ["P0300"]})";
    }
    many += "]}";
    ranked = FaultOutlook::tryParse(js(many))->rank({QStringLiteral("P0300")});
    ASSERT_EQ(ranked.size(), 6u);
    EXPECT_EQ(ranked[0].fault.id, QStringLiteral("f6"));
    double sum = 0;
    for (const auto& r : ranked) sum += r.share;
    // Shares are taken over the six that stay. Taken over all seven, they would lack the part of
    // f0, about 0.074, and add up to only 0.926.
    EXPECT_NEAR(sum, 1.0, 1e-12);
}

// ---- the store ----

struct OutlookRepoTest : diagtest::ServiceFixture {
    mer::FaultOutlookRepo repo{api, kv, clock};
    static constexpr const char* kAnswer = R"({"items": [{"id": "a", "name": "A"}]})";

    // Waits for the refresh to finish, so a test can look at the store and the requests straight
    // after. An exception from the repo comes out of this call too.
    void refresh(bool force, const char* lang, std::optional<qint64> km, std::optional<QString> variant) {
        rt::waitFor(repo.refresh(QStringLiteral("car 1"), force, QString::fromLatin1(lang), km, std::move(variant)));
    }
};

TEST_F(OutlookRepoTest, KeptForADayPerReadingLanguageAndVariant) {
    http.setFallback(FakeAnswer::json(200, js(kAnswer)));
    const auto variant = std::optional<QString>(QStringLiteral("va1"));
    refresh(false, "en", 120000, variant);
    ASSERT_EQ(http.requests().size(), 1);
    // The space in the car id is escaped in the path, while the store key below holds the id as it
    // is.
    EXPECT_EQ(target(http.requests()[0]), QStringLiteral("/api/v1/vehicles/car%201/outlook"));
    const auto entry = kv.getJson(QStringLiteral("outlook.car 1"));
    ASSERT_TRUE(entry);
    // The entry keeps the inputs of the fetch beside the answer, since later calls compare theirs
    // with these. The time comes from the test clock.
    EXPECT_EQ(rt::dumpJson(*entry),
              R"({"at":"2025-01-01T00:00:00.000Z","km":120000,"lang":"en","variant":"va1","outlook":{"items":[{"id":"a","name":"A"}]}})");

    // A step works on the entry the step before it left behind, so the order of the table matters.
    // The clock moves by "later" before the refresh, and "fetches" says whether exactly one
    // request or none must go out.
    struct Step {
        const char* what;
        rt::Micros later;
        bool force;
        const char* lang;
        std::optional<qint64> km;
        std::optional<QString> variant;
        bool fetches;
    };
    // A fetch renews the time and the inputs, so the next step is measured against those. The last
    // one meets an entry 25 hours old: the step before it let an hour pass without a fetch, and
    // that did not renew the time.
    const Step steps[] = {
        {"same inputs within the day", rt::hours(23), false, "en", 120000, variant, false},
        {"one km more", rt::Micros(0), false, "en", 120001, variant, true},
        {"forced", rt::Micros(0), true, "en", 120001, variant, true},
        {"another language", rt::Micros(0), false, "ar", 120001, variant, true},
        {"no variant now", rt::Micros(0), false, "ar", 120001, std::nullopt, true},
        {"no km now", rt::Micros(0), false, "ar", std::nullopt, std::nullopt, true},
        {"absent equals absent", rt::hours(1), false, "ar", std::nullopt, std::nullopt, false},
        {"a day later", rt::hours(24), false, "ar", std::nullopt, std::nullopt, true},
    };
    for (const Step& s : steps) {
        clock.advance(s.later);
        const auto before = http.requests().size();
        refresh(s.force, s.lang, s.km, s.variant);
        EXPECT_EQ(http.requests().size() - before, s.fetches ? 1 : 0) << s.what;
    }
    // Language, km and variant all agree with this entry, yet it must not hold back the fetch: its
    // time can't be read and it carries no outlook.
    rt::waitFor(kv.setString(QStringLiteral("outlook.car 1"), QStringLiteral(R"({"at": "yesterday", "lang": "ar"})")));
    const auto before = http.requests().size();
    refresh(false, "ar", std::nullopt, std::nullopt);
    EXPECT_EQ(http.requests().size() - before, 1);
}

TEST_F(OutlookRepoTest, OfReadsEachFetchOnceAndDropForgets) {
    const QString car = QStringLiteral("car 1");
    EXPECT_FALSE(repo.of(car));
    http.setFallback(FakeAnswer::json(200, js(kAnswer)));
    refresh(true, "en", std::nullopt, std::nullopt);
    ASSERT_TRUE(repo.of(car));
    // The remembered outlook is used while "at" stays: change the stored outlook behind its back.
    auto entry = *kv.getJson(QStringLiteral("outlook.car 1"));
    // The new list is empty but "at" is untouched, so a result of one item can only come from the
    // outlook remembered by the earlier call.
    entry["outlook"] = js(R"({"items": []})");
    rt::waitFor(kv.setJson(QStringLiteral("outlook.car 1"), entry));
    EXPECT_EQ(repo.of(car)->items.size(), 1u);
    clock.advance(rt::seconds(1));
    refresh(true, "en", std::nullopt, std::nullopt);
    EXPECT_EQ(repo.of(car)->items.size(), 1u);
    http.setFallback(FakeAnswer::json(200, js(R"({"nothing": 1})")));
    // The clock has to move, or the new entry would carry the same "at" and the remembered outlook
    // would still be given out.
    clock.advance(rt::seconds(1));
    // An answer that is no outlook does not make the refresh throw. It is stored like the others,
    // and only of() turns it down when reading it.
    refresh(true, "en", std::nullopt, std::nullopt);
    EXPECT_FALSE(repo.of(car));  // kept, but not an outlook
    // Dropping has to clear the stored entry and the remembered outlook alike, or one of the two
    // checks below would still find something.
    rt::waitFor(repo.drop(car));
    EXPECT_FALSE(repo.of(car));
    EXPECT_FALSE(kv.getString(QStringLiteral("outlook.car 1")));
}

TEST_F(OutlookRepoTest, FailuresKeepTheEntryAndOtherOutlooksAreNotKept) {
    http.setFallback(FakeAnswer::json(200, js(kAnswer)));
    refresh(true, "en", std::nullopt, std::nullopt);
    const auto kept = kv.getString(QStringLiteral("outlook.car 1"));
    http.setFallback(FakeAnswer::json(503, js("{}")));
    // With the clock moved on, an entry written again would differ in its time, so the comparison
    // below also shows that the failed call wrote nothing.
    clock.advance(rt::seconds(1));
    EXPECT_THROW(refresh(true, "en", std::nullopt, std::nullopt), mer::ApiException);
    EXPECT_EQ(kv.getString(QStringLiteral("outlook.car 1")), kept);

    http.setFallback(FakeAnswer::json(200, js(kAnswer)));
    EXPECT_TRUE(rt::waitFor(repo.forModel(QStringLiteral("m1"), 120000)));
    EXPECT_EQ(target(http.requests().back()), QStringLiteral("/api/v1/faults/outlook?modelId=m1&km=120000"));
    // The year is the optional last argument but goes before km in the query. An & in the id is
    // escaped so that it can't begin a new parameter, and here a space becomes +, unlike the %20
    // in the car's path.
    rt::waitFor(repo.forModel(QStringLiteral("m 1&x"), 5, 2019));
    EXPECT_EQ(target(http.requests().back()), QStringLiteral("/api/v1/faults/outlook?modelId=m+1%26x&year=2019&km=5"));
    EXPECT_TRUE(rt::waitFor(repo.forVariant(QStringLiteral("va/1"))));
    EXPECT_EQ(target(http.requests().back()), QStringLiteral("/api/v1/faults/outlook?variantId=va%2F1"));
    http.setFallback(FakeAnswer::json(200, js("{}")));
    // An answer without items gives an empty result here and no exception; a failure is told apart
    // from it by throwing.
    EXPECT_FALSE(rt::waitFor(repo.forVariant(QStringLiteral("va1"))));
    // The single entry is the car's own: the model and variant calls above left nothing in the
    // store.
    EXPECT_EQ(kv.values().size(), 1u);
}

}  // namespace fault_outlook_test
