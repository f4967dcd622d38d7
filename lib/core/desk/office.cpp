#include "lib/core/desk/office.h"

#include "lib/core/base/json_read.h"
#include "lib/core/desk/office_read.h"

#include <utility>

namespace mer {


TillAccount TillAccount::of(const rt::Json& j) {
    return TillAccount{jNonEmptyOr(j, "account", QStringLiteral("cash")), jNonEmptyOr(j, "currency", QStringLiteral("IQD")),
                       jNum(j, "now").value_or(0), jNum(j, "before").value_or(0)};
}

TillRow TillRow::of(const rt::Json& j) {
    TillRow r;
    r.id = jInt(j, "id").value_or(0);
    r.kind = jNonEmptyOr(j, "kind", QStringLiteral("expense"));
    r.account = jNonEmptyOr(j, "account", QStringLiteral("cash"));
    r.currency = jNonEmptyOr(j, "currency", QStringLiteral("IQD"));
    r.time = jNonEmptyOr(j, "time");
    r.category = jNonEmpty(j, "category");
    r.contact = jNonEmpty(j, "contact");
    r.member = jNonEmpty(j, "member");
    r.note = jNonEmpty(j, "note");
    if (const rt::Json& d = jField(j, "doc"); d.is_object()) r.docNo = jNonEmpty(d, "no");
    r.amount = jNum(j, "amount").value_or(0);
    r.way = jInt(j, "way").value_or(0) > 0;
    r.voided = jFlag(j, "voided");
    return r;
}

TillClosing TillClosing::of(const rt::Json& j) {
    return TillClosing{jNonEmptyOr(j, "currency", QStringLiteral("IQD")), jNum(j, "expected").value_or(0), jNum(j, "counted").value_or(0),
                       jNum(j, "difference").value_or(0), jNonEmpty(j, "note")};
}

TillDay TillDay::of(const rt::Json& j) {
    TillDay d;
    d.day = jNonEmptyOr(j, "day");
    d.isToday = jFlag(j, "isToday");
    d.mayVoid = jFlag(j, "mayVoid");
    d.accounts = jRecords(j, "accounts", TillAccount::of);
    d.rows = jRecords(j, "rows", TillRow::of);
    d.closings = jRecords(j, "closings", TillClosing::of);
    d.kinds = officeread::texts(j, "kinds");
    d.categories = officeread::texts(j, "categories");
    d.accountsList = officeread::texts(j, "accountsList");
    d.staff = jRecords(j, "staff", [](const rt::Json& s) { return TillStaff{jInt(s, "id").value_or(0), jNonEmptyOr(s, "name")}; });
    return d;
}

PastDay PastDay::of(const rt::Json& j) {
    PastDay p;
    p.day = jNonEmptyOr(j, "day");
    p.currencies = jRecords(j, "currencies", [](const rt::Json& c) {
        return PastCurrency{jInt(c, "count").value_or(0), jNonEmptyOr(c, "currency", QStringLiteral("IQD")), jNum(c, "in").value_or(0),
                            jNum(c, "out").value_or(0)};
    });
    p.closings = jRecords(j, "closings", [](const rt::Json& c) {
        return Sum{jNonEmptyOr(c, "currency", QStringLiteral("IQD")), jNum(c, "difference").value_or(0)};
    });
    return p;
}

DueRow DueRow::of(const rt::Json& j) {
    DueRow r;
    r.jobId = jInt(j, "jobId").value_or(0);
    r.contactId = jInt(j, "contactId");
    r.name = jNonEmpty(j, "name");
    r.phone = jNonEmpty(j, "phone");
    r.car = jNonEmpty(j, "car");
    r.remindedOn = jNonEmpty(j, "remindedOn");
    r.text = jNonEmpty(j, "text");
    r.whatsapp = jNonEmpty(j, "whatsapp");
    r.when = jNonEmptyOr(j, "when");
    return r;
}

DueRow DueRow::reminded(std::optional<QString> day) const {
    DueRow r = *this;
    r.remindedOn = std::move(day);
    return r;
}

DueGroup DueGroup::of(const rt::Json& j) {
    DueGroup g;
    if (!j.is_object()) return g;
    g.data = jRecords(j, "data", DueRow::of);
    g.total = jInt(j, "total").value_or(0);
    g.page = jInt(j, "page").value_or(0);
    g.more = jFlag(j, "more");
    return g;
}

DueList DueList::of(const rt::Json& j) {
    return DueList{DueGroup::of(jField(j, "dated")), DueGroup::of(jField(j, "old"))};
}

}  // namespace mer
