// The inspection checklist: reading sections and drafts as stored or sent,
// the counts, the report document and its plain text.
#include "lib/core/carcheck/inspection_draft.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace inspection_draft_test {

using mer::InspectionDraft;
using mer::InspectionSection;
using J = rt::Json;

// Follows a checklist from parsed JSON to the finished message. The section helper builds sections
// through the real parser with item keys such as body-0, and a draft's states and notes refer to
// items by those keys. inspectionReport joins sections, draft and words into a JSON document, and
// inspectionText makes the plain text from that document alone, so what the report leaves out
// cannot appear in the text. The tests compare whole values, which also proves that nothing extra
// is present.
InspectionSection section(const char* key, int items, J titles = J()) {
    J list = J::array();
    for (int i = 0; i < items; ++i) list.push_back({{"key", std::string(key) + "-" + std::to_string(i)}, {"labels", {{"en", "Item " + std::to_string(i)}}}});
    // A section without any usable item does not parse, and the result is dereferenced unchecked,
    // so callers must ask for at least one item. With titles left null the title is the key.
    return *InspectionSection::tryParse(J{{"key", key}, {"titles", std::move(titles)}, {"items", std::move(list)}});
}

// Each word is different, so a label put in the wrong place changes the expected text. The summary
// is a function because it has three counts to place.
mer::InspectionWords words() {
    mer::InspectionWords w;
    w.title = QStringLiteral("Inspection");
    w.summary = [](qint64 ok, qint64 issues, qint64 unchecked) { return QStringLiteral("Fine: %1 · Issues: %2 · Not checked: %3").arg(ok).arg(issues).arg(unchecked); };
    w.car = QStringLiteral("The car");
    w.odometer = QStringLiteral("Odometer");
    w.ok = QStringLiteral("Fine");
    w.issue = QStringLiteral("Has an issue");
    w.unchecked = QStringLiteral("Not checked");
    w.codesTitle = QStringLiteral("OBD codes");
    w.noCodes = QStringLiteral("No codes");
    w.pending = QStringLiteral("Pending");
    w.permanent = QStringLiteral("Permanent");
    w.stored = QStringLiteral("Stored");
    w.notes = QStringLiteral("Notes");
    w.disclaimer = QStringLiteral("A reminder only.");
    return w;
}

TEST(InspectionSection, ItemsWithoutATextKeyAreSkippedAndLabelsFallBackToTheKey) {
    // Neither item is usable, one for its numeric key and one for being a bare string, and a
    // section left with no items is refused as a whole.
    EXPECT_FALSE(InspectionSection::tryParse(J{{"key", "body"}, {"items", J::array({J{{"key", 3}}, "bare"})}}));
    EXPECT_FALSE(InspectionSection::tryParse(J{{"key", 1}, {"items", J::array({J{{"key", "a"}}})}}));
    EXPECT_FALSE(InspectionSection::tryParse(J{{"key", "body"}, {"items", J::object()}}));
    const auto one = InspectionSection::tryParse(J{{"key", "body"}, {"items", J::array({J{{"key", "paint"}}, 7})}});
    ASSERT_TRUE(one);
    // The item has no labels at all, so each language gives the key itself.
    for (const char* lang : {"en", "ar", "fr"}) {
        const auto items = one->itemsIn(QString::fromLatin1(lang));
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].second, "paint") << lang;
    }
}

TEST(InspectionSection, TitlesTakeTheLanguageThenEnglishButAnEmptyEntryGivesTheKey) {
    const InspectionSection s = section("body", 1, {{"en", "Body"}, {"fr", ""}, {"es", 5}});
    // Arabic has no entry and takes the English title. French is empty and Spanish is a number:
    // both entries exist, so they lead to the key and not to English.
    const std::vector<std::pair<const char*, const char*>> cases{{"en", "Body"}, {"ar", "Body"}, {"fr", "body"}, {"es", "body"}};
    for (const auto& [lang, want] : cases) EXPECT_EQ(s.title(QString::fromLatin1(lang)), QString::fromUtf8(want)) << lang;
    EXPECT_EQ(section("wheels", 1, "Wheels").title(QStringLiteral("en")), "wheels") << "a title that is not an object";
}

TEST(InspectionDraft, ReadsWhatItCanOfAStoredValueAndWritesItBack) {
    // Nearly every field mixes readable and unreadable values, and one bad part must not cost the
    // rest: the odometer is lost, but the car and one of the two states survive.
    const J stored = {{"car", "Kia 2015"},
                      {"odometer", 120000},
                      {"states", {{"a", "ok"}, {"b", 3}}},
                      {"itemNotes", "none"},
                      {"codes", J::array({J{{"code", "P0420"}}, J{{"code", "P0171"}, {"status", "pending"}}, J{{"status", "x"}}, "P1"})},
                      {"simulated", "true"}};
    const InspectionDraft d = InspectionDraft::fromJson(stored);
    EXPECT_EQ(d.car, "Kia 2015");
    EXPECT_EQ(d.odometer, "") << "a number is not the typed text";
    EXPECT_EQ(d.states, (std::map<QString, QString>{{QStringLiteral("a"), QStringLiteral("ok")}}));
    EXPECT_TRUE(d.itemNotes.empty());
    ASSERT_TRUE(d.codes);
    // A code without a status counts as stored. The entry without a code and the bare string are
    // dropped, and the order of the others is kept.
    EXPECT_EQ(*d.codes, (std::vector<mer::InspectionCode>{{QStringLiteral("P0420"), QStringLiteral("stored")}, {QStringLiteral("P0171"), QStringLiteral("pending")}}));
    EXPECT_FALSE(d.simulated) << "only exactly true";
    EXPECT_EQ(InspectionDraft::fromJson(d.toJson()), d);

    for (const J& odd : {J(), J("text"), J::array({1})}) EXPECT_EQ(InspectionDraft::fromJson(odd), InspectionDraft());
    const J plain = InspectionDraft().toJson();
    // Codes have three conditions: absent means that no read was made, an empty list means a read
    // that found nothing, and otherwise the codes found. Writing an empty list here would turn the
    // first into the second.
    EXPECT_FALSE(plain.contains("codes"));
    EXPECT_FALSE(plain.contains("simulated"));
    InspectionDraft read;
    read.codes.emplace();
    read.simulated = true;
    EXPECT_EQ(read.toJson()["codes"], J::array());
    EXPECT_EQ(read.toJson()["simulated"], true);
    EXPECT_FALSE(InspectionDraft::fromJson(J{{"codes", {{"code", "P1"}}}}).codes) << "codes that are not a list: no read";
}

TEST(InspectionDraft, TallyCountsEveryItemByItsState) {
    // Ten items in all, a-0 to a-3 and b-0 to b-5.
    const std::vector<InspectionSection> sections{section("a", 4), section("b", 6)};
    InspectionDraft d;
    for (const char* k : {"a-0", "a-1", "b-5"}) d.states[QString::fromLatin1(k)] = QStringLiteral("ok");
    for (const char* k : {"a-2", "b-0"}) d.states[QString::fromLatin1(k)] = QStringLiteral("issue");
    d.states[QStringLiteral("b-1")] = QStringLiteral("maybe");
    d.states[QStringLiteral("gone")] = QStringLiteral("ok");
    // Three ok and two issues leave 10 - 5 = 5 unchecked. That includes b-1, whose state "maybe"
    // is unknown; "gone" belongs to no section and is not counted.
    EXPECT_EQ(d.tally(sections), (mer::InspectionCounts{.issues = 2, .ok = 3, .unchecked = 5}));
    EXPECT_EQ(d.tally({section("a", 2), section("a", 2)}).ok, 4) << "a key in two sections counts twice";
}

TEST(InspectionReport, HoldsTheDraftInTheDocumentShape) {
    const std::vector<InspectionSection> sections{section("body", 3, {{"en", "Body"}}), section("tyres", 1, {{"en", "Tyres"}})};
    InspectionDraft d;
    d.car = QStringLiteral("  Kia 2015 ");
    // Blank after trimming, so the odometer gets no row in the facts, just as the blank notes get
    // no entry in the document.
    d.odometer = QStringLiteral("   ");
    d.notes = QStringLiteral(" \n ");
    d.states = {{QStringLiteral("body-0"), QStringLiteral("ok")}, {QStringLiteral("body-1"), QStringLiteral("issue")}};
    d.itemNotes = {{QStringLiteral("body-0"), QStringLiteral("old note")}, {QStringLiteral("body-1"), QStringLiteral(" scratch ")}};
    mer::InspectionWords unsummed = words();
    // An empty function cannot be called, so the report refuses these words with invalid_argument.
    unsummed.summary = {};
    EXPECT_THROW(mer::inspectionReport(d, sections, unsummed, QStringLiteral("en")), std::invalid_argument);
    const J doc = mer::inspectionReport(d, sections, words(), QStringLiteral("en"));
    std::vector<std::string> keys;
    for (auto it = doc.begin(); it != doc.end(); ++it) keys.push_back(it.key());
    // The keys come in the order of writing, not of the alphabet. The exact list also shows that
    // codes, notes and the simulated mark are absent when the draft has none.
    EXPECT_EQ(keys, (std::vector<std::string>{"locale", "title", "summary", "facts", "sections", "disclaimer"}));
    EXPECT_EQ(doc["summary"], "Fine: 1 · Issues: 1 · Not checked: 2");
    EXPECT_EQ(doc["facts"], J::array({J{{"label", "The car"}, {"value", "Kia 2015"}}}));
    const J& items = doc["sections"][0]["items"];
    EXPECT_EQ(doc["sections"][0]["title"], "Body");
    // The draft still holds "old note" for this item, as after a change from issue to ok. The
    // report writes notes for issues only.
    EXPECT_EQ(items[0], (J{{"label", "Item 0"}, {"state", "ok"}, {"stateLabel", "Fine"}})) << "no note on a fine item";
    EXPECT_EQ(items[1], (J{{"label", "Item 1"}, {"state", "issue"}, {"stateLabel", "Has an issue"}, {"note", "scratch"}}));
    EXPECT_EQ(items[2], (J{{"label", "Item 2"}, {"state", "unchecked"}, {"stateLabel", "Not checked"}}));

    d.codes.emplace();
    d.simulated = true;
    d.notes = QStringLiteral(" Seller was in a hurry ");
    const J read = mer::inspectionReport(d, sections, words(), QStringLiteral("en"));
    EXPECT_EQ(read["simulated"], true);
    EXPECT_EQ(read["codesTitle"], "OBD codes");
    // An empty read still gets one row, so that a reader can tell it from no read at all.
    EXPECT_EQ(read["codes"], J::array({J{{"code", "—"}, {"text", "No codes"}}}));
    EXPECT_EQ(read["notesTitle"], "Notes");
    EXPECT_EQ(read["notes"], "Seller was in a hurry");
    d.codes = std::vector<mer::InspectionCode>{{QStringLiteral("P0420"), QStringLiteral("permanent")}, {QStringLiteral("U0100"), QStringLiteral("odd")}};
    // A status that is not known is worded as Stored, so the code is still listed.
    EXPECT_EQ(mer::inspectionReport(d, sections, words(), QStringLiteral("en"))["codes"],
              J::array({J{{"code", "P0420"}, {"text", "Permanent"}}, J{{"code", "U0100"}, {"text", "Stored"}}}));
}

TEST(InspectionText, LeavesOutUncheckedSectionsAndWritesTheCodesLine) {
    const std::vector<InspectionSection> sections{section("body", 2, {{"en", "Body"}}), section("tyres", 2, {{"en", "Tyres"}})};
    InspectionDraft d;
    d.car = QStringLiteral("Kia");
    d.odometer = QStringLiteral("120000");
    d.states = {{QStringLiteral("body-0"), QStringLiteral("ok")}, {QStringLiteral("body-1"), QStringLiteral("issue")}};
    d.itemNotes = {{QStringLiteral("body-1"), QStringLiteral("dent")}};
    d.codes = std::vector<mer::InspectionCode>{{QStringLiteral("P0420"), QStringLiteral("pending")}, {QStringLiteral("P0171"), QStringLiteral("stored")}};
    d.notes = QStringLiteral("Ask for the papers");
    // The tyres section has no checked item and gets no block, yet its two items make up the 2 in
    // the summary. An issue's note follows its label after a dash, and the free notes stand
    // without their title.
    EXPECT_EQ(mer::inspectionText(mer::inspectionReport(d, sections, words(), QStringLiteral("en"))),
              "Inspection\nFine: 1 · Issues: 1 · Not checked: 2\nThe car: Kia\nOdometer: 120000\n\nBody\n✓ Item 0\n✕ Item 1 — dent\n\n"
              "OBD codes: P0420 (Pending), P0171 (Stored)\n\nAsk for the papers\n\nA reminder only.");
    d = InspectionDraft();
    d.codes.emplace();
    // With no facts and no checked items those blocks vanish along with their blank lines. The
    // empty read gives the words alone, without the dash that stands for the code in the report.
    EXPECT_EQ(mer::inspectionText(mer::inspectionReport(d, sections, words(), QStringLiteral("en"))),
              "Inspection\nFine: 0 · Issues: 0 · Not checked: 4\n\nOBD codes: No codes\n\nA reminder only.");
}

}  // namespace inspection_draft_test
