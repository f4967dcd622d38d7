// The diagnosis guide: its lenient and strict readers, texts by language,
// the rules for a code, and the store's entity-tag behaviour.
#include "lib/core/diagnosis/diag_guide.h"
#include "lib/core/diagnosis/guide_rules.h"
#include "tests/core/diagnosis/diag_fixture.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace diag_guide_test {

using diagtest::js;
using mer::DiagGuide;
using mer::FormatError;
using mer::GuideRepo;
using mtest::FakeAnswer;

// A document that is not an object reads as an empty guide and does not throw. An empty object
// gives the defaults: flags off and no provider.
TEST(GuideRead, NotAnObjectIsTheEmptyGuide) {
    EXPECT_TRUE(DiagGuide::fromJson(js("[1]")).isEmpty());
    EXPECT_TRUE(DiagGuide::fromJson(js("\"x\"")).isEmpty());
    const DiagGuide g = DiagGuide::fromJson(js("{}"));
    EXPECT_FALSE(g.reviewed);
    EXPECT_FALSE(g.fines.enabled);
    EXPECT_FALSE(g.provider);
}

// One document mixes good and bad members. A bad entry is dropped or replaced by a default while
// its neighbours survive, so a change that rejects too much or too little shows up in the counts
// below.
TEST(GuideRead, LenientMembers) {
    const DiagGuide g = DiagGuide::fromJson(js(R"({
        "reviewed": true, "vehicleData": "true",
        "symptoms": [{"key": "a"}],
        "lights": [{"id": "oil", "text": {"en": {"name": "Oil", "meaning": "Low"}}}, {"id": 5}, "x",
                   {"id": "abs", "color": null, "services": ["brakes", 3]}],
        "combos": [{"id": "c1", "all": ["P030x"], "min": 2.0}, {"all": []}],
        "historyHints": [{"category": "oil", "km": 5000.0}, {"category": "oil", "km": 5000, "codes": ["P0171"]}],
        "fixStats": [{"definitionId": "d1", "total": "12"}, {"definitionId": "d2", "total": 3,
                      "causes": {"0": 5, "x": 3, "1": 2.5, "2": 5.0},
                      "models": {"m1": {"total": 2, "causes": {"1": 2}}, "m2": {"causes": {}}, "m3": 4}}],
        "videos": {"p0420": [{"url": "https://www.youtube.com/watch?v=a", "title": "A"},
                             {"url": "https://youtu.be/b", "title": "B", "locale": "en"}],
                   "P0171": [{"url": "http://youtube.com/x", "title": "A"}, {"url": "https://vimeo.com/x", "title": "B"},
                             {"url": "https://youtube.com/x"}]},
        "fines": {"enabled": true, "discountHours": 72.9, "discountPercent": "20", "checkedOn": "  "},
        "ai": {"provider": "Provider", "other": 1},
        "noDiyPrefixes": ["B", 7],
        "inspection": [{"key": "tyres", "items": [{"key": "tread"}, {"x": 1}]}, {"key": "empty", "items": [3]}]
    })"));
    EXPECT_TRUE(g.reviewed);
    // The string "true" is not taken as a boolean, so the flag keeps its default of false.
    EXPECT_FALSE(g.vehicleData);
    EXPECT_TRUE(g.areas.empty());
    // The symptoms came as an array, whereas areas and items are read from an object, so both
    // lists stay empty.
    EXPECT_TRUE(g.symptoms.empty());
    // Of four entries, the one with a numeric id and the bare string are dropped, which puts "abs"
    // at index 1.
    ASSERT_EQ(g.lights.size(), 2u);
    // A null colour counts as missing and gets the default amber, just as the absent icon and
    // urgency get theirs below.
    EXPECT_EQ(g.lights[1].color, QStringLiteral("amber"));
    EXPECT_EQ(g.lights[1].icon, QString());
    EXPECT_EQ(g.lights[1].urgency, QStringLiteral("info"));
    EXPECT_EQ(g.lights[1].services, QStringList{QStringLiteral("brakes")});
    ASSERT_EQ(g.combos.size(), 1u);
    // The minimum was written as 2.0, which is not an integer in JSON terms, so it reads as 0
    // although its value is whole.
    EXPECT_EQ(g.combos[0].min, 0);
    ASSERT_EQ(g.historyHints.size(), 1u);
    // The total "12" is a string, so the d1 entry is dropped and d2 is the one left.
    ASSERT_EQ(g.fixStats.size(), 1u);
    // Counts need a numeric key and an integer value. The key "x" and the values 2.5 and 5.0 are
    // skipped, leaving cause 0 with 5.
    EXPECT_EQ(g.fixStats[0].causes, (mer::FixStat::Counts{{0, 5}}));
    // m2 has no total and m3 is not an object, so m1 alone remains.
    ASSERT_EQ(g.fixStats[0].models.size(), 1u);
    EXPECT_EQ(g.fixStats[0].models[0].first, QStringLiteral("m1"));
    // The three P0171 entries fail for an http link, a foreign site and a missing title. A code
    // left without videos gets no entry of its own.
    ASSERT_EQ(g.videos.size(), 1u);
    // The key was written "p0420"; codes are uppercased on reading so that later lookups find
    // them.
    EXPECT_EQ(g.videos[0].first, QStringLiteral("P0420"));
    EXPECT_EQ(g.videos[0].second[0].locale, QStringLiteral("ar"));
    // Unlike the combination minimum above, this field accepts a fraction and cuts it: 72.9
    // becomes 72, not 73. The percentage given as a string still falls back to 0.
    EXPECT_EQ(g.fines.discountHours, 72);
    EXPECT_EQ(g.fines.discountPercent, 0);
    EXPECT_EQ(g.fines.doubleAfterDays, 0);
    // A date made of blanks is treated as no date.
    EXPECT_FALSE(g.fines.checkedOn);
    EXPECT_EQ(g.provider, QStringLiteral("Provider"));
    EXPECT_EQ(g.noDiyPrefixes, QStringList{QStringLiteral("B")});
    // The group "empty" has no usable item and disappears as a whole, while "tyres" stays with its
    // one item that has a key.
    ASSERT_EQ(g.inspection.size(), 1u);
    EXPECT_EQ(g.inspection[0].items.size(), 1u);
    EXPECT_FALSE(g.isEmpty());
}

// These members may be missing or null, but a value of the wrong type rejects the whole document
// instead of dropping the item. The versions "2" and 2.0 both fail, so an integer is required.
// Callers of fromJson therefore need to handle FormatError even though most bad input is
// tolerated.
TEST(GuideRead, StrictOptionalMembersMakeTheDocumentUnreadable) {
    for (const char* doc : {
             R"({"lights": [{"id": "oil", "color": 3}]})",
             R"({"lights": [{"id": "oil", "icon": []}]})",
             R"({"lights": [{"id": "oil", "urgency": true}]})",
             R"({"symptoms": {"areas": [{"key": "a", "icon": 1}]}})",
             R"({"symptoms": {"items": [{"id": "s", "area": "a", "urgency": {}}]}})",
             R"({"combos": [{"id": "c", "urgency": 2}]})",
             R"({"videos": {"P0420": [{"url": "https://youtube.com/x", "title": "A", "locale": 1}]}})",
             R"({"fixStats": [{"definitionId": "d", "total": 1, "definitionVersion": "2"}]})",
             R"({"fixStats": [{"definitionId": "d", "total": 1, "definitionVersion": 2.0}]})",
             R"({"app": {"off": "obd"}})",
         })
        EXPECT_THROW(DiagGuide::fromJson(js(doc)), FormatError) << doc;
    // A refused item is refused before its optional members are looked at; null is fine.
    EXPECT_NO_THROW(DiagGuide::fromJson(js(R"({"lights": [{"color": 3}, {"id": "x", "color": null}],
        "fixStats": [{"definitionId": "d", "total": 1, "definitionVersion": null}]})")));
}

// The language object is picked first and the name is looked up inside it. English replaces a
// language that is missing or not an object, but not a single name missing from a language that is
// there.
TEST(GuideText, LanguageObjectsAndNames) {
    const rt::Json text = js(R"({"en": {"name": "Oil", "steps": ["a", 1, "b"]}, "fr": {"meaning": "Bas"}, "ar": "x"})");
    EXPECT_EQ(mer::guideText(text, QStringLiteral("ckb"), "name"), QStringLiteral("Oil"));
    EXPECT_EQ(mer::guideText(text, QStringLiteral("fr"), "name"), QString());  // no fallback per name
    EXPECT_EQ(mer::guideText(text, QStringLiteral("fr"), "meaning"), QStringLiteral("Bas"));
    EXPECT_EQ(mer::guideText(text, QStringLiteral("ar"), "name"), QStringLiteral("Oil"));  // not an object
    // Spanish is absent, so the English steps are used, and the number between the two strings is
    // skipped.
    EXPECT_EQ(mer::guideLines(text, QStringLiteral("es"), "steps"), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // With neither the asked language nor English present the result is an empty string; no other
    // language is searched for.
    EXPECT_EQ(mer::guideText(js(R"({"fr": {}})"), QStringLiteral("ckb"), "name"), QString());
    EXPECT_TRUE(mer::guideLines(js("[]"), QStringLiteral("en"), "steps").isEmpty());
}

TEST(VideoLinks, OnlyHttpsOnTheSite) {
    struct Case {
        const char* link;
        bool ok;
    };
    const Case cases[] = {
        {"https://youtube.com/watch?v=1", true},  {"https://www.youtube.com/watch?v=1", true},
        {"https://m.youtube.com/watch?v=1", true}, {" HTTPS://YOUTU.BE/abc ", true},
        {"http://youtube.com/watch?v=1", false},   {"https://music.youtube.com/x", false},
        {"https://www.m.youtube.com/x", false},    {"https://youtube.com.evil.test/x", false},
        {"not a link", false},                     {"https://", false},
    };
    for (const Case& c : cases) EXPECT_EQ(mer::isVideoSiteLink(QString::fromLatin1(c.link)), c.ok) << c.link;
}

// ---- rules for a code ----

TEST(GuideRules, DriveVerdictBaseCodeAndPatterns) {
    using mer::DriveVerdict;
    // The most serious urgency in the list decides, so check_soon outweighs info. The next line
    // shows that the first flag alone, with no urgencies, also gives soon.
    EXPECT_EQ(mer::driveVerdict(false, false, {QStringLiteral("info"), QStringLiteral("check_soon")}), DriveVerdict::soon);
    EXPECT_EQ(mer::driveVerdict(true, false, {}), DriveVerdict::soon);
    EXPECT_EQ(mer::driveVerdict(false, true, {QStringLiteral("urgent")}), DriveVerdict::stop);
    EXPECT_EQ(mer::driveVerdict(false, false, {}), DriveVerdict::ok);
    EXPECT_EQ(mer::toString(DriveVerdict::stop), QStringLiteral("DriveVerdict.stop"));
    EXPECT_EQ(mer::baseCode(QStringLiteral("p0420-1f")), QStringLiteral("P0420"));
    EXPECT_EQ(mer::baseCode(QStringLiteral("u0100 00")), QStringLiteral("U0100"));
    // Text too short to hold a full code comes back whole instead of being cut or emptied.
    EXPECT_EQ(mer::baseCode(QStringLiteral("B1")), QStringLiteral("B1"));
    // A lowercase x in a pattern stands for one position. An uppercase X is an ordinary character,
    // so P030X fits only itself, and the lengths must agree: P030x does not fit P030. Uppercasing
    // patterns on reading would therefore break the wildcard.
    EXPECT_TRUE(mer::codeFits(QStringLiteral("P030x"), QStringLiteral("P0300")));
    EXPECT_FALSE(mer::codeFits(QStringLiteral("P030X"), QStringLiteral("P0301")));
    EXPECT_TRUE(mer::codeFits(QStringLiteral("P030X"), QStringLiteral("P030X")));
    EXPECT_FALSE(mer::codeFits(QStringLiteral("P030x"), QStringLiteral("P030")));
}

// A remark depends on the distance since the last service of the hint's category, measured against
// the hint's interval of 15000 km. The cases walk through recent, silent, overdue and never, then
// the inputs from which no distance can be worked out.
TEST(GuideRules, HistoryRemarks) {
    const DiagGuide g = DiagGuide::fromJson(js(R"({"historyHints": [
        {"codes": ["P030x"], "category": "oil", "km": 15000,
         "text": {"en": {"never": "No oil change known", "overdue": "Oil {km} ago, {km}!", "recent": "Oil done {km} ago"}}},
        {"codes": ["P0171"], "category": "air", "km": 1000, "text": {}}]})"));
    const auto fmt = [](qint64 km) { return QString::number(km) + QStringLiteral(" km"); };
    // Status and text are joined into one string so that a single comparison covers both, as well
    // as the number of remarks. The default code is lowercase and still has to fit the pattern
    // P030x.
    const auto remark = [&](std::vector<mer::ServicePoint> services, std::optional<qint64> odo, const char* c = "p0301") {
        QStringList out;
        for (const auto& r : g.remarksFor(QString::fromLatin1(c), fmt, QStringLiteral("en"), services, odo))
            out.append(r.status + QLatin1Char('|') + r.text);
        return out;
    };
    const QString oil = QStringLiteral("oil");
    EXPECT_EQ(remark({{oil, 100000}}, 102000), QStringList{QStringLiteral("recent|Oil done 2000 km ago")});
    // 103750 minus 100000 is 3750, exactly a quarter of the 15000 km interval, and that still
    // counts as recent.
    EXPECT_EQ(remark({{oil, 100000}}, 103750), QStringList{QStringLiteral("recent|Oil done 3750 km ago")});
    // At 9000 km the service is neither recent nor overdue, so nothing is said.
    EXPECT_EQ(remark({{oil, 100000}}, 109000), QStringList{});
    // Reaching the interval exactly already counts as overdue, and each {km} in the text is
    // replaced, not just the first.
    EXPECT_EQ(remark({{oil, 100000}}, 115000), QStringList{QStringLiteral("overdue|Oil 15000 km ago, 15000 km!")});
    // Without a service of this category the status is never, and no odometer reading is needed
    // for it.
    EXPECT_EQ(remark({}, std::nullopt), QStringList{QStringLiteral("never|No oil change known")});
    // An odometer below the service reading would give minus 1000 km, which yields no remark
    // instead of a recent one.
    EXPECT_EQ(remark({{oil, 100000}}, 99000), QStringList{});
    // The service is known but its reading is not. That must not be reported as never, and no
    // distance can be computed, so the list stays empty.
    EXPECT_EQ(remark({{oil, std::nullopt}}, 120000), QStringList{});
    EXPECT_EQ(remark({{oil, 100000}}, std::nullopt), QStringList{});
    // A hint without text still produces its remark, with an empty text, so the caller has to cope
    // with that.
    EXPECT_EQ(remark({}, std::nullopt, "P0171"), QStringList{QStringLiteral("never|")});
    EXPECT_EQ(remark({}, std::nullopt, "P0420"), QStringList{});
}

TEST(GuideRules, FreezeFrameRemarks) {
    // The speed defaults to 20, so the frames describe a moving car unless a case passes 0.
    const auto keys = [](const char* c, std::optional<int> rpm, std::optional<int> load, std::optional<int> coolant = {},
                         std::optional<double> trim = {}, std::optional<int> speed = 20) {
        mer::obd::ObdFreezeFrame f;
        f.code = QString::fromLatin1(c);
        f.rpm = rpm;
        f.speedKmh = speed;
        f.loadPercent = load;
        f.coolantC = coolant;
        f.longTrim = trim;
        return mer::freezeRemarkKeys(f);
    };
    // The same code and load give different remarks by engine speed: 800 rpm points to an air leak
    // and 3000 rpm to fuel delivery. The last case, at 1200 rpm, falls between the two ranges and
    // gives nothing.
    EXPECT_EQ(keys("P0171", 800, 25), QStringList{QStringLiteral("air_leak")});
    EXPECT_EQ(keys("P0171", 3000, 25), QStringList{QStringLiteral("fuel_delivery")});
    // One frame can earn several remarks, and their order is fixed: the coolant at 30 gives the
    // cold one first, then the load of 70 gives the other.
    EXPECT_EQ(keys("P0302", 1500, 70, 30), (QStringList{QStringLiteral("cold_misfire"), QStringLiteral("load_misfire")}));
    // Coolant and load are the same as in the line above, but with rpm and speed at 0 the
    // engine_off remark replaces the misfire ones.
    EXPECT_EQ(keys("P0302", 0, 70, 30, {}, 0), QStringList{QStringLiteral("engine_off")});
    // P0100 gets the air leak remark through the long-term trim. The limit is inclusive: 10.0 is
    // enough and 9.9 is not.
    EXPECT_EQ(keys("P0100", 800, 25, {}, 10.0), QStringList{QStringLiteral("air_leak")});
    EXPECT_EQ(keys("P0100", 800, 25, {}, 9.9), QStringList{});
    EXPECT_EQ(keys("P0171", 1200, 25), QStringList{});
}

TEST(GuideRules, CombinationsStatisticsAndVideos) {
    const DiagGuide g = DiagGuide::fromJson(js(R"({
        "combos": [{"id": "lean", "all": ["P0171"], "any": ["P0300", "P030x", "P0420"], "min": 2},
                   {"id": "with", "all": [], "with": ["U0100"]}],
        "fixStats": [{"definitionId": "d1", "definitionVersion": 2, "total": 9, "causes": {"0": 1}},
                     {"definitionId": "d1", "total": 2, "causes": {"0": 1, "1": 1}, "models": {"m0": {"total": 0, "causes": {"0": 1}},
                      "m1": {"total": 3, "causes": {"3": 1, "4": 2}}}},
                     {"definitionId": "d2", "total": 0, "causes": {"0": 1}},
                     {"definitionId": "d3", "total": 3, "causes": {"1": 1}}],
        "noDiyPrefixes": ["B"],
        "videos": {"P0420": [{"url": "https://youtube.com/1", "title": "ar one"},
                             {"url": "https://youtube.com/2", "title": "en", "locale": "en"},
                             {"url": "https://youtube.com/3", "title": "ar two", "locale": "ar"}]}})"));
    // The two spellings are the same code. "lean" fails because P0171 is missing, and "with"
    // because U0100 is.
    EXPECT_TRUE(g.combosFor({QStringLiteral("P0300"), QStringLiteral("p0300")}).empty());
    // One code fitting two of the "any" patterns counts once.
    EXPECT_TRUE(g.combosFor({QStringLiteral("P0171"), QStringLiteral("P0300")}).empty());
    // P0171 meets the "all" list despite its lowercase letter. P0300 and P0420 then supply two
    // different codes for the "any" list, which reaches the minimum of 2.
    const auto lean = g.combosFor({QStringLiteral("p0171"), QStringLiteral("P0300"), QStringLiteral("P0420")});
    ASSERT_EQ(lean.size(), 1u);
    EXPECT_EQ(lean[0].id, QStringLiteral("lean"));
    // The empty "all" list does not block this combination; U0100 satisfies its "with" list.
    EXPECT_EQ(g.combosFor({QStringLiteral("U0100"), QStringLiteral("P0001")}).size(), 1u);

    ASSERT_TRUE(g.statFor(QStringLiteral("d1"), 2));
    // Two rows share the id d1. Version 2 finds the row made for it, with a total of 9, while no
    // version or an unlisted version 5 falls back to the row without a version, with a total of 2.
    EXPECT_EQ(g.statFor(QStringLiteral("d1"), 2)->total, 9);
    EXPECT_EQ(g.statFor(QStringLiteral("d1"), std::nullopt)->total, 2);
    EXPECT_EQ(g.statFor(QStringLiteral("d1"), 5)->total, 2);
    EXPECT_FALSE(g.statFor(std::nullopt, 2));
    const auto* d1 = g.statFor(QStringLiteral("d1"), 1);
    // Causes 0 and 1 tie with one fix each out of 2, so cause 0 is returned at 50 percent. The
    // false says the figures are not specific to a model.
    EXPECT_EQ(d1->top(std::nullopt), (mer::FixTop{0, 50, false, 2}));
    EXPECT_EQ(d1->top(QStringLiteral("m9")), (mer::FixTop{0, 50, false, 2}));
    // For m1, cause 4 has 2 of 3 fixes, and 66.7 percent is rounded to 67. The unknown model m9
    // above uses the overall figures instead.
    EXPECT_EQ(d1->top(QStringLiteral("m1")), (mer::FixTop{4, 67, true, 3}));
    // The model m0 is listed with a total of 0. It gives no result and does not fall back to the
    // overall figures, and the zero total of d2 below likewise gives nothing, so there is no
    // division by zero.
    EXPECT_FALSE(d1->top(QStringLiteral("m0")));
    EXPECT_FALSE(g.statFor(QStringLiteral("d2"), 1)->top(std::nullopt));
    EXPECT_EQ(g.statFor(QStringLiteral("d3"), 1)->top(std::nullopt)->percent, 33);

    // The prefix B blocks the code whatever its case. An urgency of stop_safely blocks even a code
    // whose prefix is allowed.
    EXPECT_FALSE(g.allowsDiyVideo(QStringLiteral("b1234"), std::nullopt));
    EXPECT_FALSE(g.allowsDiyVideo(QStringLiteral("P0420"), QStringLiteral("stop_safely")));
    EXPECT_TRUE(g.allowsDiyVideo(QStringLiteral("P0420"), QStringLiteral("check_soon")));
    QStringList titles;
    // The suffix is dropped to find the P0420 entry. Videos in the asked language come first and
    // the others follow in document order; "ar one" has no locale and counts as Arabic.
    for (const auto& v : g.videosFor(QStringLiteral("p0420-1b"), QStringLiteral("en"))) titles.append(v.title);
    EXPECT_EQ(titles, (QStringList{QStringLiteral("en"), QStringLiteral("ar one"), QStringLiteral("ar two")}));
    EXPECT_TRUE(g.videosFor(QStringLiteral("P0171"), QStringLiteral("en")).empty());

    // The blank last argument is left out of the query, so no stray plus sign appears, and German
    // gets the word "fix".
    EXPECT_EQ(mer::videoSearchUri(QStringLiteral("P0420"), QStringLiteral("de"), QStringLiteral("Make"), QStringLiteral("  "))
                  .toString(QUrl::FullyEncoded),
              QStringLiteral("https://www.youtube.com/results?search_query=P0420+Make+fix"));
    // The code is reduced to its base before the search is built, and the accented French word
    // must be percent-encoded as UTF-8.
    EXPECT_EQ(mer::videoSearchUri(QStringLiteral("p0420-1b"), QStringLiteral("fr")).toString(QUrl::FullyEncoded),
              QStringLiteral("https://www.youtube.com/results?search_query=P0420+r%C3%A9paration"));
}

// ---- the store ----

struct GuideRepoTest : diagtest::ServiceFixture {
    // The repository works on the fixture's client and store, which live in the base class and so
    // exist before it. Tests can seed or inspect the store directly.
    GuideRepo repo{api, kv};
    static constexpr const char* kDoc = R"({"lights": [{"id": "oil"}]})";

    // Leaving out the tag sends no header at all, which is a different case from an empty tag.
    FakeAnswer guideAnswer(const char* body, const char* etag = nullptr) {
        rt::HttpHeaders h{{"content-type", "application/json"}};
        if (etag) h.push_back({"etag", etag});
        return FakeAnswer::status(200, body, h);
    }
    // This looks at the latest request only, so a request must already have been made. Header
    // names are compared without regard to case, and an absent header gives nullopt.
    std::optional<QString> sentTag() const {
        for (const auto& [n, v] : http.requests().back().headers)
            if (n.compare("If-None-Match", Qt::CaseInsensitive) == 0) return QString::fromUtf8(v);
        return std::nullopt;
    }
};

TEST_F(GuideRepoTest, LoadReadsTheKeptDocument) {
    repo.load();
    EXPECT_TRUE(repo.guide().isEmpty());
    rt::waitFor(kv.setString(QStringLiteral("guide.json"), QString::fromLatin1(kDoc)));
    repo.load();
    EXPECT_EQ(repo.guide().lights.size(), 1u);
    // A kept document that no longer parses empties the guide already in memory; load neither
    // throws nor keeps the earlier one.
    rt::waitFor(kv.setString(QStringLiteral("guide.json"), QStringLiteral("{not json")));
    repo.load();
    EXPECT_TRUE(repo.guide().isEmpty());
    // This text is valid JSON, but its numeric colour makes the strict reader throw. Load turns
    // that into an empty guide, whereas refresh lets a similar failure reach its caller.
    rt::waitFor(kv.setString(QStringLiteral("guide.json"), QStringLiteral(R"({"lights": [{"id": "x", "color": 1}]})")));
    repo.load();
    EXPECT_TRUE(repo.guide().isEmpty());
}

TEST_F(GuideRepoTest, EntityTagOnlyWhileAGuideIsHeld) {
    // A tag is stored without its document. Sending it could bring back a 304, which has no body,
    // and leave nothing to show.
    rt::waitFor(kv.setString(QStringLiteral("guide.etag"), QStringLiteral("\"old\"")));
    http.enqueue(guideAnswer(kDoc, "\"v1\""));
    EXPECT_TRUE(rt::waitFor(repo.refresh()));
    EXPECT_FALSE(sentTag());  // empty guide: no tag even though one is stored
    EXPECT_EQ(target(http.requests().back()), QStringLiteral("/api/v1/diagnostics/guide"));
    EXPECT_EQ(kv.getString(QStringLiteral("guide.json")), QString::fromLatin1(kDoc));
    EXPECT_EQ(kv.getString(QStringLiteral("guide.etag")), QStringLiteral("\"v1\""));

    // A 304 means the held guide is still current: refresh returns false, and the stored document
    // stays as it was.
    http.enqueue(FakeAnswer::status(304));
    EXPECT_FALSE(rt::waitFor(repo.refresh()));
    EXPECT_EQ(sentTag(), QStringLiteral("\"v1\""));
    EXPECT_EQ(kv.getString(QStringLiteral("guide.json")), QString::fromLatin1(kDoc));

    // A new document without a tag keeps the old tag.
    http.enqueue(guideAnswer(R"({"lights": [{"id": "a"}, {"id": "b"}]})"));
    EXPECT_TRUE(rt::waitFor(repo.refresh()));
    EXPECT_EQ(repo.guide().lights.size(), 2u);
    EXPECT_EQ(kv.getString(QStringLiteral("guide.etag")), QStringLiteral("\"v1\""));
}

TEST_F(GuideRepoTest, FailuresChangeNothing) {
    http.enqueue(guideAnswer(kDoc, "\"v1\""));
    ASSERT_TRUE(rt::waitFor(repo.refresh()));
    const auto json = kv.getString(QStringLiteral("guide.json"));
    // A server error, a missing page, a transport failure and a body that does not parse are
    // reported as false, not thrown. The broken body carries the tag "v2", which must not be kept:
    // sent next time, it could earn a 304 for a document that was never taken.
    for (FakeAnswer a : {FakeAnswer::status(500), FakeAnswer::status(404), FakeAnswer::fail(QStringLiteral("timeout")),
                         guideAnswer("{broken", "\"v2\"")}) {
        http.enqueue(a);
        EXPECT_FALSE(rt::waitFor(repo.refresh()));
        EXPECT_EQ(repo.guide().lights.size(), 1u);
        EXPECT_EQ(kv.getString(QStringLiteral("guide.json")), json);
        EXPECT_EQ(kv.getString(QStringLiteral("guide.etag")), QStringLiteral("\"v1\""));
    }
    // A document of the wrong shape is this step's own failure: nothing changes.
    http.enqueue(guideAnswer(R"({"lights": [{"id": "oil", "color": 7}]})", "\"v3\""));
    // The body parses but the guide reader refuses it, and this case throws instead of returning
    // false. Guide, document and tag must still be those of the first refresh, so a new document
    // has to be read successfully before anything is replaced.
    EXPECT_THROW(rt::waitFor(repo.refresh()), mer::GuideUnreadable);
    EXPECT_EQ(repo.guide().lights.size(), 1u);
    EXPECT_EQ(kv.getString(QStringLiteral("guide.json")), json);
    EXPECT_EQ(kv.getString(QStringLiteral("guide.etag")), QStringLiteral("\"v1\""));
    // The next refresh works again.
    http.enqueue(guideAnswer(R"({"lights": []})", "\"v4\""));
    // An empty list of lights is a readable document, so it counts as new and replaces the held
    // guide, unlike the failures above.
    EXPECT_TRUE(rt::waitFor(repo.refresh()));
    EXPECT_TRUE(repo.guide().isEmpty());
}

}  // namespace diag_guide_test
