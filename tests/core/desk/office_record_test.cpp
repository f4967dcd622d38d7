// Reading the till, earlier days and the customers due for a visit.
#include "lib/core/base/format_error.h"
#include "lib/core/desk/office.h"

#include "desk_fixture.h"

#include <gtest/gtest.h>

using desktest::J;
using mer::TillDay;
using mer::TillRow;
using mer::PastDay;
using mer::DueList;
using mer::DueRow;
using mer::FormatError;


// An empty object is a valid till day: missing flags read as false and missing lists as empty,
// with nothing thrown. The last test of lists shows the contrast, where a list of the wrong type
// is refused.
TEST(DeskOfficeRecord, EmptyTillDay) {
    const TillDay d = TillDay::of(rt::Json::object());
    EXPECT_TRUE(d.day.isEmpty());
    EXPECT_FALSE(d.isToday || d.mayVoid);
    EXPECT_TRUE(d.accounts.empty() && d.rows.empty() && d.closings.empty() && d.staff.empty());
    EXPECT_TRUE(d.kinds.isEmpty() && d.categories.isEmpty() && d.accountsList.isEmpty());
}

TEST(DeskOfficeRecord, TillRowRules) {
    struct Case {
        const char* json;
        bool way;
        double amount;
    };
    // The number 1.9 and the text "1" both give way true, while 0, -1, a missing value and JSON
    // true give false. A boolean is no number for amount either: true reads as 0, as "abc" does,
    // and "12.5" reads as 12.5.
    const Case cases[] = {
        {R"({"way": 0, "amount": 5})", false, 5},
        {R"({"way": -1, "amount": "12.5"})", false, 12.5},
        {R"({})", false, 0},
        {R"({"way": "1", "amount": "abc"})", true, 0},
        {R"({"way": 1.9, "amount": true})", true, 0},
        {R"({"way": true})", false, 0},
    };
    for (const auto& c : cases) {
        const TillRow r = TillRow::of(J(c.json));
        EXPECT_EQ(r.way, c.way) << c.json;
        EXPECT_EQ(r.amount, c.amount) << c.json;
    }
    // One row mixes the fallbacks: a missing kind becomes expense, a missing account becomes cash,
    // and an empty category counts as none. The text "true" does not mark a row as voided.
    const TillRow r = TillRow::of(J(R"({"id": "7", "doc": {"no": "S-4"}, "category": "", "voided": "true"})"));
    EXPECT_EQ(r.id, 7);
    EXPECT_EQ(r.kind, QStringLiteral("expense"));
    EXPECT_EQ(r.account, QStringLiteral("cash"));
    EXPECT_EQ(r.docNo, QStringLiteral("S-4"));
    EXPECT_FALSE(r.category);
    EXPECT_FALSE(r.voided);
    // The document number is taken from an object's "no"; a bare text in "doc" gives none and does
    // not throw.
    EXPECT_FALSE(TillRow::of(J(R"({"doc": "S-4"})")).docNo);
}

TEST(DeskOfficeRecord, TillDayLists) {
    const TillDay d = TillDay::of(J(R"({"day": "2026-01-02", "isToday": true, "kinds": ["expense", 3, null],
        "staff": [{"id": 2}, {"id": "4", "name": 5}, {"id": 6, "name": "Sami"}, 1],
        "accounts": [{"now": "100", "before": 50}], "closings": [{"difference": -250, "note": "short"}]})"));
    // Entries that are not text are kept as their JSON text, so null becomes the word "null" and
    // the list keeps its length of three.
    EXPECT_EQ(d.kinds, (QStringList{QStringLiteral("expense"), QStringLiteral("3"), QStringLiteral("null")}));
    // Four staff entries give three rows: the bare 1 is dropped, while objects without a usable
    // name stay, with an empty name. The sizes are asserted first because the lines below index
    // into the lists.
    ASSERT_EQ(d.staff.size(), 3u);
    EXPECT_TRUE(d.staff[0].name.isEmpty());
    EXPECT_EQ(d.staff[1].id, 4);
    EXPECT_TRUE(d.staff[1].name.isEmpty());
    EXPECT_EQ(d.staff[2].name, QStringLiteral("Sami"));
    ASSERT_EQ(d.accounts.size(), 1u);
    EXPECT_EQ(d.accounts[0].account, QStringLiteral("cash"));
    EXPECT_EQ(d.accounts[0].now, 100);
    ASSERT_EQ(d.closings.size(), 1u);
    EXPECT_EQ(d.closings[0].difference, -250);
    // A single value of the wrong type falls back to a default, but a list field holding an
    // object, a text or a number fails the whole day.
    for (const char* bad : {R"({"rows": {}})", R"({"kinds": "expense"})", R"({"staff": 3})"})
        EXPECT_THROW(TillDay::of(J(bad)), FormatError) << bad;
}

TEST(DeskOfficeRecord, PastDay) {
    const PastDay p = PastDay::of(J(R"({"day": "2026-01-01", "currencies": [{"count": "3", "in": 100, "out": "40.5"}],
        "closings": [{"currency": "", "difference": 250}]})"));
    ASSERT_EQ(p.currencies.size(), 1u);
    EXPECT_EQ(p.currencies[0].count, 3);
    // A missing currency here and an empty one in the closing below both become IQD.
    EXPECT_EQ(p.currencies[0].currency, QStringLiteral("IQD"));
    EXPECT_EQ(p.currencies[0].moneyOut, 40.5);
    ASSERT_EQ(p.closings.size(), 1u);
    EXPECT_EQ(p.closings[0].currency, QStringLiteral("IQD"));
    // The closing's JSON "difference" is read into the field called amount.
    EXPECT_EQ(p.closings[0].amount, 250);
}

TEST(DeskOfficeRecord, DueList) {
    const DueList absent = DueList::of(rt::Json::object());
    EXPECT_EQ(absent.dated.page, 1);
    EXPECT_TRUE(absent.dated.data.empty());
    EXPECT_FALSE(absent.old.more);

    const DueList l = DueList::of(J(R"({"dated": {"data": [{"jobId": 12, "contactId": "x", "name": "Ali",
        "remindedOn": "2026-01-01", "when": "2026-01-05"}], "total": 1, "more": true}, "old": []})"));
    // An object without a page number gives page 0, while the "old" part, a bare list, is read
    // like an absent part and gives page 1.
    EXPECT_EQ(l.dated.page, 0);
    EXPECT_EQ(l.dated.total, 1);
    EXPECT_TRUE(l.dated.more);
    EXPECT_EQ(l.old.page, 1);
    ASSERT_EQ(l.dated.data.size(), 1u);
    const DueRow& r = l.dated.data[0];
    EXPECT_EQ(r.jobId, 12);
    // A contact id that is no number gives no value, not 0; the text "9" on the next line still
    // reads as 9.
    EXPECT_FALSE(r.contactId);
    EXPECT_EQ(DueRow::of(J(R"({"contactId": "9"})")).contactId, 9);
    // reminded returns a changed copy: the name and date carry over, and r itself can be used
    // again below.
    const DueRow cleared = r.reminded(std::nullopt);
    EXPECT_FALSE(cleared.remindedOn);
    EXPECT_EQ(cleared.name, r.name);
    EXPECT_EQ(cleared.when, r.when);
    EXPECT_EQ(r.reminded(QStringLiteral("2026-02-01")).remindedOn, QStringLiteral("2026-02-01"));
    // A part that is an object must hold a list in "data", so here the lenient reading of "old" as
    // a bare list does not apply.
    EXPECT_THROW(DueList::of(J(R"({"old": {"data": 1}})")), FormatError);
}
