// The procedure book on a small invented book: language fallback and drafts,
// what is offered to a car and how closely, the order of entries and the
// word search.
#include "lib/core/wiring/procedure_book.h"

#include <gtest/gtest.h>

namespace procedure_book_test {

using mer::wiring::ProcedureBook;
using mer::wiring::ProcedureCar;
using mer::wiring::ProcedureOffer;

// Text indexes: 0..9 kind texts, 10.. entry texts.
const char* const kBook = R"({
 "texts": {
  "en": ["Oil reset", "Clear the oil message", "Resets the counter", "After a service", "The message stays",
         "Tyre relearn", "Teach the tyres", "Pressure sensors", "After rotating", "Warning stays",
         "Hold the trip button", "Menu way", "Scan tool function", "Radiator note", "It blinks", "Tool name"],
  "ar": ["تصفير الدهن", "امسح", "يصفر", "بعد الصيانة", "تبقى", "التايرات", "علّم", "حساسات", "بعد التبديل", "يبقى",
         "دوس زر العداد", "القائمة", "جهاز", "ملاحظة", "يرمش", "اسم"]
 },
 "drafts": ["ar"],
 "near": 2,
 "kinds": [
  {"key": "oil_reset", "name": 0, "short": 1, "what": 2, "when": 3, "skipped": 4, "skip": ["bev"], "tools": [], "cautions": [], "ways": [11]},
  {"key": "tpms", "name": 5, "short": 6, "what": 7, "when": 8, "skipped": 9, "skip": [], "tools": [12], "cautions": [], "ways": []}
 ],
 "entries": [
  {"id": "a-old", "kind": "oil_reset", "basis": "manual", "makes": ["mk"], "models": ["m1"], "years": [2005, 2009],
   "cautions": [], "steps": [10], "sources": ["https://www.example.org/x"], "tool": false},
  {"id": "a-new", "kind": "oil_reset", "basis": "manual", "makes": ["mk"], "models": ["m1"], "years": [2016, 2019],
   "cautions": [], "steps": [10, 11], "sources": [], "tool": false, "variant": 13, "done": 14},
  {"id": "a-tool", "kind": "oil_reset", "basis": "bulletin", "makes": ["mk"], "models": ["m2"], "years": [2010, 2020],
   "cautions": [], "steps": [], "sources": [], "tool": true, "toolName": 15},
  {"id": "a-early", "kind": "oil_reset", "basis": "writeups", "makes": ["mk"], "models": ["m2"], "years": [2012, 2020],
   "cautions": [], "steps": [10], "sources": [], "tool": false},
  {"id": "a-b", "kind": "oil_reset", "basis": "manual", "makes": ["mk"], "models": ["m2"], "years": [2012, 2020],
   "cautions": [], "steps": [10], "sources": [], "tool": false},
  {"id": "make-way", "kind": "oil_reset", "basis": "trade", "makes": ["mk"], "models": [], "years": [2000, 2030],
   "cautions": [], "steps": [11], "sources": [], "tool": false, "advice": null},
  {"id": "t-1", "kind": "tpms", "basis": "manual", "makes": ["other"], "models": ["m1"], "years": [2010, 2020],
   "cautions": [], "steps": [10], "sources": [], "tool": true}
 ]
})";

// Parses kBook anew on each call, so a test can ask for any language without touching another
// test's book. Only "en" and "ar" have a text table here.
ProcedureBook::Ptr book(const char* lang = "en") { return ProcedureBook::parse(QByteArray(kBook), QString::fromLatin1(lang)); }

// Each of the four identity fields may be passed as {} and then stays unset, which offer reads as
// "not known" and not as a value that matches nothing. The powertrain is always set, to "ice"
// unless a test says otherwise.
ProcedureCar car(std::optional<QString> make, std::optional<QString> model, std::optional<qint64> from, std::optional<qint64> to,
                 QString pt = QStringLiteral("ice")) {
    return ProcedureCar{.make = std::move(make), .model = std::move(model), .yearFrom = from, .yearTo = to, .powertrain = std::move(pt)};
}

// Returns a reference into the list it is given. The callers pass the temporary result of offer,
// so they must copy the offer (const auto, not const auto&) or read its field before the statement
// ends; a kept reference would dangle.
const ProcedureOffer& offerOf(const std::vector<ProcedureOffer>& offers, const char* kind) {
    for (const auto& o : offers)
        if (o.kind == QLatin1String(kind)) return o;
    throw std::runtime_error("no offer");
}

TEST(ProcedureBookParse, LanguagesDraftsAndIndexes) {
    const auto en = book();
    EXPECT_FALSE(en->draft);
    EXPECT_EQ(en->kinds[0].name, QStringLiteral("Oil reset"));
    // The book holds an index and the parsed entry the text itself: "variant": 13 is the
    // fourteenth text, counted from 0.
    EXPECT_EQ(en->entry(QStringLiteral("a-new"))->variant, QStringLiteral("Radiator note"));
    EXPECT_FALSE(en->entry(QStringLiteral("make-way"))->advice.has_value());
    EXPECT_TRUE(book("ar")->draft);
    // French has no table: the English one, a draft only if English were listed.
    const auto fr = book("fr");
    EXPECT_EQ(fr->kinds[0].name, QStringLiteral("Oil reset"));
    EXPECT_FALSE(fr->draft);
    QByteArray bad(kBook);
    // The book has 16 texts, indexes 0 to 15, so 99 points past the end and parsing must refuse
    // the whole book. The replaced text has to match kBook letter for letter; if the spacing there
    // changes, nothing is replaced and this check fails.
    bad.replace("\"ways\": [11]", "\"ways\": [99]");
    EXPECT_ANY_THROW(ProcedureBook::parse(bad, QStringLiteral("en")));
    QByteArray shortYears(kBook);
    shortYears.replace("[2005, 2009]", "[2005]");
    EXPECT_ANY_THROW(ProcedureBook::parse(shortYears, QStringLiteral("en")));
}

TEST(ProcedureBookOffer, LevelsForTheCar) {
    const auto b = book();
    // The unknown car: every kind that does not skip "ice", general, no ids.
    for (const auto& o : b->offer(ProcedureCar{})) {
        EXPECT_EQ(o.level, QStringLiteral("general"));
        EXPECT_TRUE(o.ids.isEmpty());
    }
    EXPECT_EQ(b->offer(ProcedureCar{}).size(), 2u);
    EXPECT_EQ(b->offer(car({}, {}, {}, {}, QStringLiteral("bev"))).size(), 1u);
    // No years: every entry of the model at level "model".
    const auto noYears = offerOf(b->offer(car(QStringLiteral("mk"), QStringLiteral("m1"), {}, {})), "oil_reset");
    EXPECT_EQ(noYears.level, QStringLiteral("model"));
    // Newest first, though the book lists a-old before a-new: 2016 comes before 2005.
    EXPECT_EQ(noYears.ids, (QStringList{"a-new", "a-old"}));
    // 2012-2014 with near 2: gaps 3 and 2, only the nearer one.
    const auto near = offerOf(b->offer(car(QStringLiteral("mk"), QStringLiteral("m1"), 2012, 2014)), "oil_reset");
    // From 2009 to 2012 is 3 years, beyond the limit; from 2014 to 2016 is 2, just within it.
    EXPECT_EQ(near.level, QStringLiteral("near"));
    EXPECT_EQ(near.ids, QStringList{"a-new"});
    // 2011-2014: gap 2 on both sides, both offered.
    const auto twoSides = offerOf(b->offer(car(QStringLiteral("mk"), QStringLiteral("m1"), 2011, 2014)), "oil_reset");
    EXPECT_EQ(twoSides.level, QStringLiteral("near"));
    EXPECT_EQ(twoSides.ids, (QStringList{"a-new", "a-old"}));
    // Too far: falls to the make's usual way.
    const auto far = offerOf(b->offer(car(QStringLiteral("mk"), QStringLiteral("m1"), 2030, 2031)), "oil_reset");
    // a-new ends in 2019, 11 years before 2030. make-way names no models, spans 2000 to 2030 and
    // so still touches the car's first year.
    EXPECT_EQ(far.level, QStringLiteral("make"));
    EXPECT_EQ(far.ids, QStringList{"make-way"});
    // Model listed but make not: still "model"; another make's model never.
    EXPECT_EQ(offerOf(b->offer(car(QStringLiteral("mk"), QStringLiteral("m1"), 2015, 2015)), "tpms").level, QStringLiteral("model"));
    EXPECT_EQ(offerOf(b->offer(car(QStringLiteral("zz"), QStringLiteral("m9"), 2015, 2015)), "oil_reset").level, QStringLiteral("general"));
    EXPECT_TRUE(ProcedureBook::otherYearsThan(*b->entry(QStringLiteral("a-new")), car({}, QStringLiteral("m1"), 2012, 2014)));
    EXPECT_FALSE(ProcedureBook::otherYearsThan(*b->entry(QStringLiteral("a-new")), car({}, QStringLiteral("m1"), {}, {})));
}

TEST(ProcedureBookOffer, ToolEntriesLastThenNewerThenId) {
    // All three m2 entries cover 2015. a-b and a-early both start in 2012 and fall to the id,
    // "a-b" before "a-early"; a-tool needs a tool and closes the list. make-way fits the make too
    // but is not mixed in once entries for the model exist.
    const auto o = offerOf(book()->offer(car(QStringLiteral("mk"), QStringLiteral("m2"), 2015, 2015)), "oil_reset");
    EXPECT_EQ(o.ids, (QStringList{"a-b", "a-early", "a-tool"}));
}

TEST(ProcedureBookFind, KindsAndEntriesByWords) {
    const auto b = book();
    EXPECT_TRUE(b->find(ProcedureCar{}, QStringLiteral("   ")).empty());
    // An Arabic vowel mark on its own carries no letter, so it must find nothing, like blanks,
    // instead of matching everything as an empty word would.
    EXPECT_TRUE(b->find(ProcedureCar{}, QString(QChar(0x064E))).empty());
    const auto general = b->find(ProcedureCar{}, QStringLiteral("SENSORS"));
    ASSERT_EQ(general.size(), 1u);
    // Upper case finds "Pressure sensors", the text behind the kind's "what". No car is given, so
    // the kind comes without entry ids.
    EXPECT_EQ(general[0].kind, QStringLiteral("tpms"));
    EXPECT_TRUE(general[0].kindMatched);
    EXPECT_TRUE(general[0].ids.isEmpty());
    const auto entries = b->find(car(QStringLiteral("mk"), QStringLiteral("m1"), {}, {}), QStringLiteral("trip"));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_FALSE(entries[0].kindMatched);
    // "trip" stands only in text 10, "Hold the trip button", which is a step of a-old, a-new and
    // t-1 and no text of a kind. The hit therefore comes through the entries and kindMatched stays
    // false; ids name the entries that matched, newest first.
    EXPECT_EQ(entries[0].ids, (QStringList{"a-new", "a-old"}));
    EXPECT_EQ(entries[1].kind, QStringLiteral("tpms"));
    // A skipped kind never answers, even when its words match.
    EXPECT_TRUE(b->find(car({}, {}, {}, {}, QStringLiteral("bev")), QStringLiteral("oil")).empty());
}

}  // namespace procedure_book_test
