// The accident report: the stored draft, the report document of its fields
// and the message text.
#include "lib/core/carlog/accident_report.h"

#include "runtime/time.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace accident_report_test {

using mer::AccidentDraft;
using J = rt::Json;

// Takes an accident draft through storage, the report document and the message text.
// accidentReport trims the fields, drops blank ones and cuts long values, and accidentMessage
// writes the result from that document alone. Entered values are wrapped in direction marks so
// that they read correctly inside right-to-left text; the expected strings must therefore hold
// these invisible characters too, and the length limits count them.
mer::AccidentWords words() {
    mer::AccidentWords w;
    w.title = QStringLiteral("Accident report");
    w.when = QStringLiteral("When");
    w.place = QStringLiteral("Place");
    w.car = QStringLiteral("The car");
    w.other = QStringLiteral("The other side");
    w.what = QStringLiteral("What happened");
    w.disclaimer = QStringLiteral("Not an official record.");
    // Only name and phone get a real label; other fields show their id, which is why "plate: "
    // appears below.
    w.label = [](const QString& id) { return id == u"name" ? QStringLiteral("Name") : id == u"phone" ? QStringLiteral("Phone") : id; };
    return w;
}

// U+2066 opens a left-to-right isolate and U+2069 closes it, so a value's direction does not
// disturb the text around it.
const QString kLri = QString(QChar(0x2066));
const QString kPdi = QString(QChar(0x2069));

TEST(AccidentDraft, ReadsWhatItCanAndKeepsItsTimeToTheMicrosecond) {
    const rt::Instant at = rt::localTime(2025, 3, 7, 18, 5, 9, 123456);
    AccidentDraft d;
    d.fields = {{QStringLiteral("name"), QStringLiteral(" Ali ")}, {QStringLiteral("what"), QStringLiteral("Rear-ended\nat the light")}};
    d.done = {QStringLiteral("safe"), QStringLiteral("photos")};
    const J stored = d.toJson(at);
    // Local wall time without an offset, with all six digits of the fraction.
    EXPECT_EQ(stored["at"], "2025-03-07T18:05:09.123456");
    EXPECT_EQ(stored["phone"], "") << "every field is written";
    // toJson received the time as an argument and wrote the missing fields as empty text, so the
    // original needs both before it can equal what was read back.
    d.at = at;
    d.fields[QStringLiteral("phone")] = QString();
    d.fields[QStringLiteral("plate")] = QString();
    d.fields[QStringLiteral("car")] = QString();
    d.fields[QStringLiteral("insurer")] = QString();
    d.fields[QStringLiteral("place")] = QString();
    EXPECT_EQ(AccidentDraft::fromJson(stored), d);

    const AccidentDraft odd =
        AccidentDraft::fromJson(J{{"name", 5}, {"done", J::array({"safe", 3, "safe"})}, {"at", "yesterday"}});
    EXPECT_TRUE(odd.fields.empty());
    // The number is skipped and the repeated "safe" is kept once.
    EXPECT_EQ(odd.done, QStringList{QStringLiteral("safe")});
    EXPECT_FALSE(odd.at);
    for (const J& value : {J(), J("draft"), J::array()}) EXPECT_EQ(AccidentDraft::fromJson(value), AccidentDraft());
}

TEST(AccidentReport, WithNothingFilledHoldsTheFrameAndAPlaceholder) {
    const J doc = mer::accidentReport(AccidentDraft(), words(), QStringLiteral("ar"), QStringLiteral("7 Mar 2025 18:05"), std::nullopt);
    // The section stays even with nothing to list and holds one dash item. The message recognises
    // that placeholder and leaves the block out.
    EXPECT_EQ(doc, (J{{"locale", "ar"},
                      {"title", "Accident report"},
                      {"facts", J::array({J{{"label", "When"}, {"value", "7 Mar 2025 18:05"}}})},
                      {"sections", J::array({J{{"title", "The other side"}, {"items", J::array({J{{"label", "—"}, {"state", "unchecked"}, {"stateLabel", "—"}}})}}})},
                      {"disclaimer", "Not an official record."}}));
    EXPECT_EQ(mer::accidentMessage(doc), "Accident report\n\nWhen: 7 Mar 2025 18:05\n\nNot an official record.") << "no other-side block";
    mer::AccidentWords unlabelled = words();
    unlabelled.label = {};
    EXPECT_THROW(mer::accidentReport(AccidentDraft(), unlabelled, QStringLiteral("ar"), QStringLiteral("now"), std::nullopt),
                 std::invalid_argument)
        << "no report with nameless fields";
}

TEST(AccidentReport, FilledValuesAreIsolatedCutAndCarriedOn) {
    AccidentDraft d;
    d.fields = {{QStringLiteral("name"), QStringLiteral("  Ali  ")},
                {QStringLiteral("phone"), QStringLiteral("   ")},
                {QStringLiteral("plate"), QString(250, u'7')},
                {QStringLiteral("place"), QString(230, u'x')},
                {QStringLiteral("what"), QStringLiteral(" Hit from behind ")}};
    const J doc = mer::accidentReport(d, words(), QStringLiteral("en"), QStringLiteral("now"), QString(260, u'c'));
    ASSERT_EQ(doc["facts"].size(), 3u);
    // Facts are simply cut at 200 characters: the last 30 of the place and the last 60 of the car
    // are lost, with no note to carry them.
    EXPECT_EQ(doc["facts"][1]["value"], std::string(200, 'x'));
    EXPECT_EQ(doc["facts"][2]["value"], std::string(200, 'c'));
    const J& items = doc["sections"][0]["items"];
    ASSERT_EQ(items.size(), 2u) << "blank fields are left out";
    EXPECT_EQ(items[0], (J{{"label", (QStringLiteral("Name: ") + kLri + QStringLiteral("Ali") + kPdi).toStdString()}, {"state", "ok"}, {"stateLabel", "—"}}));
    // "plate: " (7), the isolate mark, 250 digits and the closing mark: 259.
    const QString joined = QStringLiteral("plate: ") + kLri + QString(250, u'7') + kPdi;
    EXPECT_EQ(items[1]["label"], joined.left(200).toStdString());
    // The label holds 7 + 1 + 192 digits = 200 characters. The other 58 digits and the closing
    // mark, 59 in all, go on in the note, so nothing of the plate is lost.
    EXPECT_EQ(items[1]["note"], joined.mid(200).toStdString());
    EXPECT_EQ(doc["notesTitle"], "What happened");
    EXPECT_EQ(doc["notes"], "Hit from behind");

    const QString message = mer::accidentMessage(doc);
    EXPECT_TRUE(message.contains(QStringLiteral("\n\nThe other side\n• Name: ") + kLri + QStringLiteral("Ali") + kPdi + u'\n'));
    EXPECT_TRUE(message.contains(QStringLiteral("• ") + joined.left(200) + QStringLiteral(" — ") + joined.mid(200)));
    EXPECT_FALSE(message.contains(QStringLiteral("\n\n\n")));
    // These items have the state ok, but the message gives them a bullet: they are details, not
    // things that were checked.
    EXPECT_FALSE(message.contains(QStringLiteral("✓")));
}

}  // namespace accident_report_test
