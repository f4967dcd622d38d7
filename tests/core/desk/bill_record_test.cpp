// Reading bills, contacts, statements, the new-job form and picker items.
#include "lib/core/base/format_error.h"
#include "lib/core/desk/bills.h"

#include "desk_fixture.h"

#include <gtest/gtest.h>

using desktest::J;
using mer::DeskDoc;
using mer::DeskPerson;
using mer::Statement;
using mer::NewJobForm;
using mer::PickItem;
using mer::FormatError;


// Each test feeds hand-written JSON to a record's reader and checks what every odd field turns
// into. Missing or mistyped simple values fall back to a default or stay empty, while a list field
// holding something other than a list throws FormatError. The samples mix good and odd fields in
// one object, so one bad value is also shown not to spoil its neighbours.
TEST(DeskBillRecord, Bill) {
    // No currency is given, so it reads as IQD, and the empty accounts list becomes one entry,
    // cash. The job flag holds the text "true", which is not a JSON true and so reads as false. A
    // left of 0 is kept as a value, unlike the absent one in the next bill.
    const DeskDoc d = DeskDoc::of(J(R"({"id": 31, "no": "S-4", "status": "cancelled", "total": 2500.5,
        "closed": true, "left": 0, "job": "true", "mayReturn": true, "ref": {"id": 7}, "print": {},
        "lines": [{"name": "Oil", "qty": 0.5}], "accounts": [], "contact": {"id": 2, "name": "Ali"}})"));
    EXPECT_EQ(d.row.id, 31);
    EXPECT_EQ(d.row.currency, QStringLiteral("IQD"));
    EXPECT_TRUE(d.row.cancelled());
    EXPECT_EQ(d.row.total, 2500.5);
    EXPECT_EQ(d.row.left, 0);
    EXPECT_TRUE(d.row.closed);
    EXPECT_FALSE(d.job);
    EXPECT_TRUE(d.mayReturn);
    ASSERT_TRUE(d.ref);
    EXPECT_EQ(d.ref->id, 7);
    EXPECT_TRUE(d.ref->kind.isEmpty() && d.ref->no.isEmpty());
    ASSERT_EQ(d.lines.size(), 1u);
    EXPECT_EQ(d.lines[0].qty, 0.5);
    EXPECT_EQ(d.accounts, QStringList{QStringLiteral("cash")});
    ASSERT_TRUE(d.contact);
    EXPECT_EQ(d.contact->name, QStringLiteral("Ali"));

    // A ref that is a bare number gives no ref instead of an error, and the status is matched with
    // its case, so "CANCELLED" does not count as cancelled.
    const DeskDoc e = DeskDoc::of(J(R"({"ref": 7, "status": "CANCELLED"})"));
    EXPECT_FALSE(e.ref);
    EXPECT_FALSE(e.row.cancelled());
    EXPECT_FALSE(e.row.left);
    EXPECT_EQ(e.accounts, QStringList{QStringLiteral("cash")});
    EXPECT_THROW(DeskDoc::of(J(R"({"payments": {}})")), FormatError);
    EXPECT_THROW(DeskDoc::of(J(R"({"accounts": "cash"})")), FormatError);
}

// Only a JSON false makes a person inactive. Missing, null, 0 and the text "false" all leave them
// active, the reverse of the flags that need a JSON true to be on.
TEST(DeskBillRecord, PersonActiveIsInverted) {
    struct Case {
        const char* json;
        bool active;
    };
    const Case cases[] = {
        {R"({})", true},           {R"({"active": null})", true}, {R"({"active": "false"})", true},
        {R"({"active": 0})", true}, {R"({"active": true})", true}, {R"({"active": false})", false},
    };
    for (const auto& c : cases) EXPECT_EQ(DeskPerson::of(J(c.json)).active, c.active) << c.json;
}

TEST(DeskBillRecord, Person) {
    const DeskPerson p = DeskPerson::of(J(R"({"id": 5, "kind": "", "name": "Ali", "shareOff": true,
        "balance": {"IQD": 1000}, "openingUsd": 2.5, "hello": 1, "app": {"linked": true, "personNo": "P1"},
        "docs": [{"id": 1, "kind": "sale"}], "cars": [{"id": 3, "name": "Kia", "label": "Kia 7"}]})"));
    // An empty kind counts as missing and reads as customer.
    EXPECT_EQ(p.kind, QStringLiteral("customer"));
    EXPECT_TRUE(p.customer());
    EXPECT_TRUE(p.shareOff);
    EXPECT_EQ(p.openingUsd, 2.5);
    EXPECT_FALSE(p.openingIqd);
    ASSERT_EQ(p.balance.size(), 1u);
    ASSERT_TRUE(p.app);
    EXPECT_TRUE(p.app->linked);
    // The app object is there but has no faults field, which must stay empty even though its other
    // fields are read.
    EXPECT_FALSE(p.app->faults);
    EXPECT_EQ(p.app->personNo, QStringLiteral("P1"));
    ASSERT_EQ(p.cars.size(), 1u);
    EXPECT_EQ(p.cars[0].label, QStringLiteral("Kia 7"));
    EXPECT_EQ(p.docs.size(), 1u);
    EXPECT_FALSE(DeskPerson::of(J(R"({"kind": "supplier"})")).customer());
    EXPECT_THROW(DeskPerson::of(J(R"({"cars": "x"})")), FormatError);
}

TEST(DeskBillRecord, Statement) {
    // Three elements give two rows, because the bare 4 is skipped. In the first row the amounts
    // are texts, so "500" and "1" read as 0 and are not converted.
    const Statement s = Statement::of(J(R"({"rows": [{"what": "", "n": "500", "after": "1"}, 4,
        {"at": "2026-01-02T10:00:00Z", "what": "Sale S-4", "n": -2500.5, "after": 7500}], "end": 7500})"));
    EXPECT_EQ(s.currency, QStringLiteral("IQD"));
    EXPECT_EQ(s.opening, 0);
    EXPECT_EQ(s.end, 7500);
    ASSERT_EQ(s.rows.size(), 2u);
    EXPECT_TRUE(s.rows[0].what.isEmpty());
    EXPECT_EQ(s.rows[0].n, 0);
    EXPECT_EQ(s.rows[0].after, 0);
    EXPECT_FALSE(s.rows[0].at);
    EXPECT_TRUE(s.rows[1].at);
    EXPECT_EQ(s.rows[1].n, -2500.5);
}

TEST(DeskBillRecord, NewJobFormAndPickItem) {
    const NewJobForm f = NewJobForm::of(J(R"({"currencies": [], "fuels": ["1", "0"], "techs": [{"id": 1}]})"));
    EXPECT_EQ(f.currencies, (QStringList{QStringLiteral("IQD"), QStringLiteral("USD")}));
    EXPECT_EQ(f.fuels, (QStringList{QStringLiteral("1"), QStringLiteral("0")}));
    EXPECT_EQ(f.techs.size(), 1u);
    EXPECT_FALSE(f.car);
    // With no fuels field the form supplies five of its own; a list that is given, as above, is
    // used as it stands and in its order.
    EXPECT_EQ(NewJobForm::of(rt::Json::object()).fuels.size(), 5u);

    const PickItem i = PickItem::of(J(R"({"id": 5, "name": "Filter", "price": 7500, "cost": 5000})"));
    // A missing quantity is 0, not 1, so code that adds a picked item cannot take this field as
    // the number to add.
    EXPECT_EQ(i.qty, 0);
    EXPECT_EQ(i.kind, QStringLiteral("part"));
    EXPECT_EQ(i.currency, QStringLiteral("IQD"));
    EXPECT_EQ(i.price, 7500);
    EXPECT_FALSE(i.wholesale);
    EXPECT_EQ(PickItem::of(J(R"({"qty": 0.5})")).qty, 0.5);
}
