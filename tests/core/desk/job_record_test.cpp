// Reading the desk's job card and its shared records.
#include "lib/core/base/format_error.h"
#include "lib/core/desk/jobs.h"

#include "desk_fixture.h"

#include <gtest/gtest.h>

using desktest::J;
using mer::DeskJob;
using mer::DeskLine;
using mer::DeskMessage;
using mer::JobMoney;


// Members that are plain values fall back on zero, false or empty text, and the currency on "IQD".
// The optional ones stay unset, so a caller can tell an absent odometer from one that reads 0.
TEST(DeskJobRecord, EmptyObjectGivesDefaults) {
    const DeskJob j = DeskJob::of(rt::Json::object());
    EXPECT_EQ(j.id, 0);
    EXPECT_TRUE(j.no.isEmpty());
    EXPECT_TRUE(j.status.isEmpty());
    EXPECT_EQ(j.currency, QStringLiteral("IQD"));
    EXPECT_FALSE(j.open || j.late || j.mine || j.simulated || j.cancelled());
    EXPECT_TRUE(j.lines.empty() && j.photos.empty() && j.before.empty() && j.techs.empty());
    EXPECT_TRUE(j.categories.isEmpty() && j.sure.isEmpty());
    EXPECT_FALSE(j.car || j.customer || j.money || j.message || j.technician || j.km || j.warn);
}

TEST(DeskJobRecord, MemberRules) {
    // Values of the wrong type are not converted: the number 5 is no job number, the text "120" is
    // no odometer value and the text "true" is not true. An empty currency counts as absent and
    // takes the default.
    const DeskJob j = DeskJob::of(J(R"({"id": 12.9, "no": 5, "currency": "", "km": "120", "nextKm": 120.7,
        "open": "true", "late": true, "status": "Cancelled", "warrantyDays": 30,
        "promisedAt": "2026-03-01T10:00:00Z", "closedAt": 5, "complaint": "",
        "car": {"name": "Corolla", "km": 9.5, "contact": {"id": 3, "name": "Ali"}},
        "technician": "Sami", "customer": {"id": 4, "name": "Ali", "phone": "0770", "price": 1},
        "categories": ["oil", "", 3], "byHand": true})"));
    EXPECT_EQ(j.id, 12);
    EXPECT_TRUE(j.no.isEmpty());
    EXPECT_EQ(j.currency, QStringLiteral("IQD"));
    EXPECT_FALSE(j.km);
    // Fractions are cut, not rounded, so 120.7 gives 120 just as the id 12.9 gives 12.
    EXPECT_EQ(j.nextKm, 120);
    EXPECT_FALSE(j.open);
    EXPECT_TRUE(j.late);
    // The status is compared by exact case, so "Cancelled" does not count as cancelled; the last
    // line of this test has the spelling that does.
    EXPECT_FALSE(j.cancelled());
    EXPECT_EQ(j.warrantyDays, 30);
    EXPECT_TRUE(j.promisedAt);
    EXPECT_FALSE(j.closedAt);
    // An empty complaint reads as unset, unlike the job number above, which is a plain text and
    // merely empty.
    EXPECT_FALSE(j.complaint);
    ASSERT_TRUE(j.car);
    // The car has no label here, so its name stands in for it. When both are given the label wins,
    // as the "Kia Rio" case further down shows.
    EXPECT_EQ(j.car->label, QStringLiteral("Corolla"));
    EXPECT_EQ(j.car->km, 9);
    ASSERT_TRUE(j.car->contact);
    EXPECT_EQ(j.car->contact->name, QStringLiteral("Ali"));
    // A plain text where a record belongs leaves the technician unset and does not fail the
    // reading.
    EXPECT_FALSE(j.technician);
    ASSERT_TRUE(j.customer);
    EXPECT_EQ(j.customer->phone, QStringLiteral("0770"));
    // The list drops the number 3 but keeps the empty text as an entry, so positions and counts
    // may include blank categories.
    EXPECT_EQ(j.categories, (QStringList{QStringLiteral("oil"), QString()}));
    EXPECT_TRUE(DeskJob::of(J(R"({"status": "cancelled"})")).cancelled());
}

TEST(DeskJobRecord, Lines) {
    const DeskJob j = DeskJob::of(J(R"({"lines": [7, {"name": "Filter"}, {"qty": 0.5, "kind": "labor",
        "price": 2500, "noPrice": "true", "ownCost": true, "itemId": 3}]})"));
    // The bare 7 is skipped, which leaves two lines and moves the filter to index 0. The size is
    // asserted because the checks below index into the list.
    ASSERT_EQ(j.lines.size(), 2u);
    // A line that gives neither quantity nor kind is one part, with its price unset rather than
    // zero.
    EXPECT_EQ(j.lines[0].qty, 1);
    EXPECT_EQ(j.lines[0].kind, QStringLiteral("part"));
    EXPECT_FALSE(j.lines[0].price);
    EXPECT_EQ(j.lines[1].qty, 0.5);
    EXPECT_EQ(j.lines[1].kind, QStringLiteral("labor"));
    EXPECT_EQ(j.lines[1].price, 2500);
    EXPECT_FALSE(j.lines[1].noPrice);
    EXPECT_TRUE(j.lines[1].ownCost);
    // A quantity sent as text is not parsed: "2" gives the default of 1, not 2.
    EXPECT_EQ(DeskLine::of(J(R"({"qty": "2"})")).qty, 1);
}

TEST(DeskJobRecord, WrongTypedListFailsTheReading) {
    const char* bad[] = {
        R"({"lines": "x"})", R"({"photos": 3})", R"({"techs": {}})", R"({"sure": "one"})",
        R"({"money": {"payments": "x"}})", R"({"customer": {"cars": 1}})", R"({"money": {"accounts": "cash"}})",
    };
    // The error comes out of the whole job reading even when the wrong list sits inside the money
    // or the customer, so no half-read job is returned.
    for (const char* b : bad) EXPECT_THROW(DeskJob::of(J(b)), mer::FormatError) << b;
    EXPECT_NO_THROW(DeskJob::of(J(R"({"lines": null, "photos": [], "money": {"after": null}})")));
    // A wrongly typed nested record is absent, not a failure.
    EXPECT_FALSE(DeskJob::of(J(R"({"money": [1]})")).money);
}

TEST(DeskJobRecord, Message) {
    struct Case {
        const char* json;
        bool has;
        const char* text;
        const char* whatsapp;
    };
    // A message needs a text: without one, or when the value is no record at all, there is no
    // message. A missing whatsapp is no obstacle and reads as an empty text.
    const Case cases[] = {
        {R"({"text": ""})", false, "", ""},
        {R"("hello")", false, "", ""},
        {R"(null)", false, "", ""},
        {R"({"text": "Ready", "is": 1})", true, "Ready", ""},
        {R"({"text": "Ready", "whatsapp": "9647"})", true, "Ready", "9647"},
    };
    for (const auto& c : cases) {
        const auto m = DeskMessage::of(J(c.json));
        // An assertion, because the lines below look inside the message and must not run on an
        // absent one.
        ASSERT_EQ(m.has_value(), c.has) << c.json;
        if (!m) continue;
        EXPECT_EQ(m->text, QString::fromLatin1(c.text));
        EXPECT_EQ(m->whatsapp, QString::fromLatin1(c.whatsapp));
    }
}

TEST(DeskJobRecord, Money) {
    // This record mixes good and bad members: "paid" is a text and reads as 0, the empty account
    // list becomes one holding "cash", and the balance entry "x" is dropped because its amount is
    // a text. The missing profit stays unset, which is not the same as a profit of 0.
    const JobMoney m = JobMoney::of(J(R"({"total": 12500.5, "paid": "100", "accounts": [],
        "balance": {"IQD": -5000, "USD": 2.5, "x": "7"}, "payments": [{"amount": 100, "voided": true}],
        "after": [{"id": 9, "kind": "return", "total": 3}], "agreedAt": "2026-01-02T03:04:05Z"})"));
    EXPECT_EQ(m.total, 12500.5);
    EXPECT_EQ(m.paid, 0);
    EXPECT_FALSE(m.profit);
    EXPECT_EQ(m.accounts, QStringList{QStringLiteral("cash")});
    ASSERT_EQ(m.balance.size(), 2u);
    EXPECT_EQ(m.balance[0].first, QStringLiteral("IQD"));
    EXPECT_EQ(m.balance[0].second, -5000);
    EXPECT_EQ(m.balance[1].second, 2.5);
    ASSERT_EQ(m.payments.size(), 1u);
    EXPECT_TRUE(m.payments[0].voided);
    EXPECT_FALSE(m.payments[0].day);
    ASSERT_EQ(m.after.size(), 1u);
    EXPECT_EQ(m.after[0].kind, QStringLiteral("return"));
    EXPECT_TRUE(m.agreedAt);
    // A list with entries is taken as it stands, in the given order, with no default added.
    EXPECT_EQ(JobMoney::of(J(R"({"accounts": ["bank", "cash"]})")).accounts,
              (QStringList{QStringLiteral("bank"), QStringLiteral("cash")}));
}

TEST(DeskJobRecord, AsPlaceJob) {
    const DeskJob full = DeskJob::of(J(R"({"id": 12, "no": "J-12", "status": "working", "currency": "USD",
        "customer": {"id": 3, "name": "Ali", "phone": "0770"}, "car": {"id": 4, "name": "Kia", "label": "Kia Rio"},
        "complaint": "P0300 shakes", "found": "coil", "technician": {"id": 2, "name": "Sami"}, "km": 120000,
        "late": true, "mine": true, "promisedAt": "2025-02-01T10:00:00Z",
        "money": {"total": 150000, "paid": 0}, "message": {"text": "Ready soon", "whatsapp": "964770"}})"));
    // The nested records are flattened: customer, car label, technician and money end up as single
    // members, and the message splits into tellText and tellWhatsapp.
    const mer::PlaceJob p = full.asPlaceJob();
    EXPECT_EQ(p.id, 12);
    EXPECT_EQ(p.no, "J-12");
    EXPECT_EQ(p.status, "working");
    EXPECT_EQ(p.name, "Ali");
    EXPECT_EQ(p.phone, "0770");
    EXPECT_EQ(p.car, "Kia Rio");
    EXPECT_EQ(p.complaint, "P0300 shakes");
    EXPECT_EQ(p.found, "coil");
    EXPECT_EQ(p.technician, "Sami");
    EXPECT_EQ(p.currency, "USD");
    // A whole total is compared as an integer number; the fractional 12.5 at the end of this test
    // arrives as a real one.
    EXPECT_EQ(p.total, mer::Num(qint64(150000)));
    EXPECT_EQ(p.km, 120000);
    EXPECT_TRUE(p.late && p.mine);
    EXPECT_EQ(p.promisedAt, full.promisedAt);
    EXPECT_EQ(p.tellText, "Ready soon");
    EXPECT_EQ(p.tellWhatsapp, "964770");
    // The codes are not stored in the job but picked out of its text: "P0300 shakes" yields P0300.
    EXPECT_EQ(p.codes(), QStringList({"P0300"}));

    // Without money there is neither total nor currency; without the
    // parts, none of theirs.
    const mer::PlaceJob bare = DeskJob::of(J(R"({"id": 1, "currency": "USD"})")).asPlaceJob();
    EXPECT_FALSE(bare.currency || bare.total || bare.name || bare.phone || bare.car || bare.technician);
    EXPECT_FALSE(bare.tellText || bare.tellWhatsapp);
    EXPECT_EQ(DeskJob::of(J(R"({"money": {"total": 12.5}})")).asPlaceJob().total, mer::Num(12.5));
}
