// The texts of each kind of phone notice, over the real text table.
#include "lib/core/carlog/owner/notice_text.h"
#include "tests/core/owner/owner_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;

// A bare notice for the garage's one vehicle. Each case adds the fields its kind reads; the last
// test relies on these fields being absent here.
mer::PlannedNotice notice(const QString& kind, qint64 stage = 0) {
    mer::PlannedNotice n;
    n.kind = kind;
    n.vehicleId = u"v1"_s;
    n.day = u"2025-06-14"_s;
    n.stage = stage;
    return n;
}

// The id must match the one set in notice(), since the nickname in the texts is looked up through
// it.
std::vector<mer::Vehicle> garage() {
    mer::Vehicle v;
    v.id = u"v1"_s;
    v.nickname = u"Blue"_s;
    return {v};
}

TEST(NoticeText, EveryKindInEnglish) {
    const otest::TableWords en(mer::l10n::Lang::en);
    mer::Fine fine;
    fine.amount = mer::Num(qint64(50000));
    fine.currency = u"IQD"_s;
    mer::CarPart part;
    part.category = u"battery"_s;
    mer::CarDocument doc;
    doc.title = u"Insurance"_s;
    mer::Reminder oil;
    oil.title = u"Oil change"_s;

    struct Case {
        const char* name;
        mer::PlannedNotice n;
        QString title;
        QString body;
    };
    // push_back copies the notice, so a block can go on changing its n for the next case without
    // touching the cases already stored.
    std::vector<Case> cases;
    {
        auto n = notice(u"summary"_s);
        n.day = u"2025-01-01"_s;  // the 1st names the month just ended
        // 1 January also steps back over the year: the text says December 2024, not December 2025.
        cases.push_back({"summary", n, u"December 2024: your car’s month is ready"_s,
                         u"See what Blue cost you in December 2024 and what is coming up."_s});
    }
    {
        auto n = notice(u"assistant"_s);
        // The detail becomes the body word for word.
        n.detail = u"Coolant low"_s;
        cases.push_back({"assistant", n, u"Smart assistant: something urgent on Blue"_s, u"Coolant low"_s});
    }
    {
        auto n = notice(u"consumption"_s);
        // 12.5 shows as 13, so halves are rounded up; rounding to the even neighbour would give
        // 12.
        n.value = 12.5;
        cases.push_back({"consumption half up", n, u"Fuel consumption is up"_s,
                         u"Blue used 13% more fuel over the last two fill-ups than usual. Check the tyre pressures and "
                         "scan for codes."_s});
        // A missing value is written as 0% and does not make the notice unwritable.
        n.value.reset();
        cases.push_back({"consumption without number", n, u"Fuel consumption is up"_s,
                         u"Blue used 0% more fuel over the last two fill-ups than usual. Check the tyre pressures and "
                         "scan for codes."_s});
    }
    {
        auto n = notice(u"season"_s);
        n.detail = u"summer"_s;
        cases.push_back({"summer", n, u"Get your car ready for the heat"_s,
                         u"Blue: A/C, coolant, battery and tyres before summer."_s});
        // The heat text belongs to summer; autumn, which has no text of its own, gets the one
        // about the cold.
        n.detail = u"autumn"_s;
        cases.push_back({"other season", n, u"Get your car ready for the cold"_s,
                         u"Blue: battery, tyres, brakes and lights before winter."_s});
    }
    {
        auto n = notice(u"fine"_s);
        n.fine = fine;
        n.detail = u"discount"_s;
        // The marks around the amount are Unicode direction isolates. They keep number and
        // currency in left-to-right order inside a right-to-left sentence, so they are part of the
        // expected text.
        cases.push_back({"fine discount", n, u"12 hours left at half price"_s,
                         u"Blue: fine of \u206650,000 IQD\u2069. The discount ends after that."_s});
        // Here the detail picks the text and the stage stays 0. A word other than discount gives
        // the notice about the doubling.
        n.detail = u"late"_s;
        cases.push_back({"fine other", n, u"The fine doubles in two days"_s,
                         u"Blue: the fine of \u206650,000 IQD\u2069 is still unpaid."_s});
    }
    {
        auto n = notice(u"warranty"_s, 14);
        n.part = part;
        // The part is named by its category, and the last day to go back is the day of the notice.
        cases.push_back({"warranty", n, u"Guarantee on battery ends in two weeks"_s,
                         u"Blue: if anything is wrong, go back before Jun 14, 2025."_s});
    }
    {
        auto n = notice(u"rescan"_s, 7);
        n.detail = u"P0420"_s;
        cases.push_back({"rescan", n, u"Scan your car again"_s,
                         u"A week has passed since P0420 was repaired on Blue. Scan it and see whether the code stayed "
                         "away."_s});
    }
    {
        auto n = notice(u"document"_s, 7);
        n.document = doc;
        cases.push_back({"document 7", n, u"Insurance runs out soon"_s,
                         u"“Insurance” for Blue runs out on Jun 14, 2025 (7 days left)."_s});
        // Stage 0 has its own sentence, with neither a date nor a count of days.
        n.stage = 0;
        cases.push_back({"document today", n, u"Insurance: today is the last day"_s,
                         u"“Insurance” for Blue runs out today."_s});
        // One day left needs the singular form.
        n.stage = 1;
        cases.push_back({"document 1", n, u"Insurance runs out soon"_s,
                         u"“Insurance” for Blue runs out on Jun 14, 2025 (1 day left)."_s});
    }
    {
        auto n = notice(u"service"_s, 7);
        n.reminder = oil;
        // The flag chooses between the estimated and the dated wording, both of kind service. The
        // pace of 42.4 is shown as a whole number.
        n.estimated = true;
        n.value = 42.4;
        cases.push_back({"estimate soon", n, u"Oil change is coming up (estimate)"_s,
                         u"At your pace of roughly 42 km a day, Oil change for Blue comes due around Jun 14, 2025. "
                         "Update the odometer in Mervane to sharpen the estimate."_s});
        n.stage = 0;
        cases.push_back({"estimate today", n, u"Oil change is probably due about now"_s,
                         u"At your pace of roughly 42 km a day, Oil change for Blue is due about now. Check the "
                         "odometer and update it in Mervane."_s});
        // The value from the estimate is still set, but the dated wording leaves it out.
        n.estimated = false;
        cases.push_back({"due today", n, u"Oil change is due today"_s,
                         u"Oil change for Blue is due today. Open Mervane to see what the date is based on."_s});
        n.stage = 7;
        n.kind = u"anything"_s;  // an unlisted kind is a service notice
        cases.push_back({"due soon", n, u"Oil change is coming up"_s,
                         u"Oil change for Blue is due on Jun 14, 2025 (7 days left)."_s});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const mer::NoticeText t = mer::writeNotice(en, garage(), c.n);
        EXPECT_EQ(t.title, c.title);
        EXPECT_EQ(t.body, c.body);
    }
}

TEST(NoticeText, VehicleOutOfTheGarageHasAnEmptyTitle) {
    const otest::TableWords en(mer::l10n::Lang::en);
    auto n = notice(u"season"_s);
    n.detail = u"summer"_s;
    n.vehicleId = u"gone"_s;
    // The nickname is blank, so the body begins with the colon. The notice is still written and
    // nothing is thrown.
    EXPECT_EQ(mer::writeNotice(en, garage(), n).body, u": A/C, coolant, battery and tyres before summer."_s);
}

TEST(NoticeText, KurdishTextsWithEnglishDigitsInThePace) {
    const otest::TableWords ckb(mer::l10n::Lang::ckb);
    auto n = notice(u"service"_s, 7);
    mer::Reminder oil;
    oil.title = u"Oil"_s;
    n.reminder = oil;
    n.estimated = true;
    // Shown as 1,234: rounded, with a comma for the thousands and Western digits even in Kurdish.
    n.value = 1234.4;
    const mer::NoticeText t = mer::writeNotice(ckb, garage(), n);
    // The expected title is built from the text table itself, so a reworded translation does not
    // break the test.
    const QString expected = mer::l10n::formatKey(
        mer::l10n::Lang::ckb, mer::l10n::keyIndex(u"noticeSvcEstSoonTitle"), std::vector<mer::l10n::Arg>{u"Oil"_s});
    EXPECT_EQ(t.title, expected);
    EXPECT_TRUE(t.body.contains(u"1,234 کم"_s)) << t.body.toStdString();
    // Guards against the English sentence being used in place of the Kurdish one.
    EXPECT_FALSE(t.body.contains(u"At your pace"_s));
    EXPECT_EQ(mer::noticeChannelName(ckb),
              mer::l10n::formatKey(mer::l10n::Lang::ckb, mer::l10n::keyIndex(u"noticeChannel"), {}));
    EXPECT_EQ(mer::noticeChannelName(otest::TableWords(mer::l10n::Lang::en)), u"Car reminders"_s);
}

TEST(NoticeText, NoticesMissingWhatTheirKindNeedsCannotBeWritten) {
    const otest::TableWords en(mer::l10n::Lang::en);
    auto badSummary = notice(u"summary"_s);
    // There is no month 13, so no month can be named.
    badSummary.day = u"2025-13-01"_s;
    // The first four lack the fine, part, document or reminder that their text is built from. Each
    // must throw NoticeUnwritable rather than give a sentence with gaps.
    for (const mer::PlannedNotice& n : {notice(u"fine"_s), notice(u"warranty"_s), notice(u"document"_s),
                                        notice(u"service"_s), badSummary}) {
        SCOPED_TRACE(n.kind.toStdString());
        EXPECT_THROW(mer::writeNotice(en, garage(), n), mer::NoticeUnwritable);
    }
}

}  // namespace
