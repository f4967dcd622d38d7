#include "lib/core/desk/office.h"

#include "lib/core/base/json_read.h"
#include "lib/core/desk/office_read.h"

#include <utility>

namespace mer {


TillAccount TillAccount::of(const rt::Json& j) {
    return TillAccount{officeread::text(j, "account", QStringLiteral("cash")), officeread::text(j, "currency", QStringLiteral("IQD")),
                       officeread::real(j, "now"), officeread::real(j, "before")};
}

TillRow TillRow::of(const rt::Json& j) {
    TillRow r;
    r.id = officeread::whole(j, "id");
    r.kind = officeread::text(j, "kind", QStringLiteral("expense"));
    r.account = officeread::text(j, "account", QStringLiteral("cash"));
    r.currency = officeread::text(j, "currency", QStringLiteral("IQD"));
    r.time = officeread::text(j, "time", {});
    r.category = officeread::text(j, "category");
    r.contact = officeread::text(j, "contact");
    r.member = officeread::text(j, "member");
    r.note = officeread::text(j, "note");
    if (const rt::Json& d = jField(j, "doc"); d.is_object()) r.docNo = officeread::text(d, "no");
    r.amount = officeread::real(j, "amount");
    r.way = officeread::whole(j, "way") > 0;
    r.voided = officeread::flag(j, "voided");
    return r;
}

TillClosing TillClosing::of(const rt::Json& j) {
    return TillClosing{officeread::text(j, "currency", QStringLiteral("IQD")), officeread::real(j, "expected"), officeread::real(j, "counted"),
                       officeread::real(j, "difference"), officeread::text(j, "note")};
}

TillDay TillDay::of(const rt::Json& j) {
    TillDay d;
    d.day = officeread::text(j, "day", {});
    d.isToday = officeread::flag(j, "isToday");
    d.mayVoid = officeread::flag(j, "mayVoid");
    d.accounts = officeread::maps(j, "accounts", TillAccount::of);
    d.rows = officeread::maps(j, "rows", TillRow::of);
    d.closings = officeread::maps(j, "closings", TillClosing::of);
    d.kinds = officeread::texts(j, "kinds");
    d.categories = officeread::texts(j, "categories");
    d.accountsList = officeread::texts(j, "accountsList");
    d.staff = officeread::maps(j, "staff", [](const rt::Json& s) { return TillStaff{officeread::whole(s, "id"), officeread::text(s, "name", {})}; });
    return d;
}

PastDay PastDay::of(const rt::Json& j) {
    PastDay p;
    p.day = officeread::text(j, "day", {});
    p.currencies = officeread::maps(j, "currencies", [](const rt::Json& c) {
        return PastCurrency{officeread::whole(c, "count"), officeread::text(c, "currency", QStringLiteral("IQD")), officeread::real(c, "in"),
                            officeread::real(c, "out")};
    });
    p.closings = officeread::maps(j, "closings", [](const rt::Json& c) {
        return Sum{officeread::text(c, "currency", QStringLiteral("IQD")), officeread::real(c, "difference")};
    });
    return p;
}

DueRow DueRow::of(const rt::Json& j) {
    DueRow r;
    r.jobId = officeread::whole(j, "jobId");
    r.contactId = officeread::optWhole(j, "contactId");
    r.name = officeread::text(j, "name");
    r.phone = officeread::text(j, "phone");
    r.car = officeread::text(j, "car");
    r.remindedOn = officeread::text(j, "remindedOn");
    r.text = officeread::text(j, "text");
    r.whatsapp = officeread::text(j, "whatsapp");
    r.when = officeread::text(j, "when", {});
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
    g.data = officeread::maps(j, "data", DueRow::of);
    g.total = officeread::whole(j, "total");
    g.page = officeread::whole(j, "page");
    g.more = officeread::flag(j, "more");
    return g;
}

DueList DueList::of(const rt::Json& j) {
    return DueList{DueGroup::of(jField(j, "dated")), DueGroup::of(jField(j, "old"))};
}

}  // namespace mer
