#include "lib/core/desk/office_more.h"

#include "lib/core/base/json_read.h"

#include <string_view>

namespace mer {

namespace {

std::vector<Sum> officeSums(const rt::Json& j, std::string_view key) {
    return jRecords(j, key, [](const rt::Json& s) {
        return Sum{jNonEmptyOr(s, "currency", QStringLiteral("IQD")), jNum(s, "amount").value_or(0)};
    });
}

QStringList officeStrings(const rt::Json& j, std::string_view key, QStringList dflt) {
    QStringList out = jStrList(jListOf(j, key));
    return out.isEmpty() ? dflt : out;
}

}  // namespace

ReportJob ReportJob::of(const rt::Json& j) {
    ReportJob r;
    r.id = jInt(j, "id").value_or(0);
    r.no = jNonEmptyOr(j, "no");
    r.closedOn = jNonEmptyOr(j, "closedOn");
    r.car = jNonEmpty(j, "car");
    r.name = jNonEmpty(j, "name");
    r.technician = jNonEmpty(j, "technician");
    r.days = jNum(j, "days").value_or(0);
    r.total = jNum(j, "total").value_or(0);
    r.cost = jNum(j, "cost").value_or(0);
    r.profit = jNum(j, "profit").value_or(0);
    r.blind = jFlag(j, "blind");
    return r;
}

ReportJobs ReportJobs::of(const rt::Json& j) {
    ReportJobs r;
    r.data = jRecords(j, "data", ReportJob::of);
    r.page = jInt(j, "page").value_or(0);
    r.total = jInt(j, "total").value_or(0);
    r.more = jFlag(j, "more");
    return r;
}

ReportCurrency ReportCurrency::of(const rt::Json& j) {
    ReportCurrency c;
    c.currency = jNonEmptyOr(j, "currency", QStringLiteral("IQD"));
    c.sales = jNum(j, "sales").value_or(0);
    c.cost = jNum(j, "cost").value_or(0);
    c.gross = jNum(j, "gross").value_or(0);
    c.spent = jNum(j, "spent").value_or(0);
    c.net = jNum(j, "net").value_or(0);
    c.labor = jNum(j, "labor").value_or(0);
    c.parts = jNum(j, "parts").value_or(0);
    c.off = jNum(j, "off").value_or(0);
    c.back = jNum(j, "back").value_or(0);
    c.moneyIn = jNum(j, "in").value_or(0);
    c.moneyOut = jNum(j, "out").value_or(0);
    c.bought = jNum(j, "bought").value_or(0);
    c.draw = jNum(j, "draw").value_or(0);
    c.count = jInt(j, "count").value_or(0);
    c.jobs = jInt(j, "jobs").value_or(0);
    c.blind = jInt(j, "blind").value_or(0);
    c.laborShare = jInt(j, "laborShare").value_or(0);
    c.partsShare = jInt(j, "partsShare").value_or(0);
    c.daysAvg = jReal(j, "daysAvg");
    c.daysMax = jReal(j, "daysMax");
    if (const rt::Json& b = jField(j, "before"); b.is_object()) {
        c.beforeSales = jNum(b, "sales").value_or(0);
        c.beforeNet = jNum(b, "net").value_or(0);
    }
    c.expenses = jRecords(j, "expenses", [](const rt::Json& e) {
        return ReportExpense{jNum(e, "amount").value_or(0), jNonEmptyOr(e, "category", QStringLiteral("other"))};
    });
    c.byTech = jRecords(j, "byTech", [](const rt::Json& t) {
        return ReportTech{jInt(t, "cars").value_or(0), jReal(t, "days"), jNum(t, "labor").value_or(0),
                          jNonEmpty(t, "name")};
    });
    c.top = jRecords(j, "top", [](const rt::Json& t) {
        return ReportTop{jNonEmptyOr(t, "name"), jNum(t, "profit").value_or(0), jNum(t, "qty").value_or(0),
                         jNum(t, "sales").value_or(0)};
    });
    c.days = jRecords(j, "days", [](const rt::Json& d) {
        return ReportDay{jNonEmptyOr(d, "day"), jNum(d, "total").value_or(0)};
    });
    if (const rt::Json& l = jField(j, "jobsList"); l.is_object()) c.jobsList = ReportJobs::of(l);
    return c;
}

Report Report::of(const rt::Json& j) {
    Report r;
    r.from = jNonEmptyOr(j, "from");
    r.to = jNonEmptyOr(j, "to");
    if (const rt::Json& b = jField(j, "before"); b.is_object()) {
        r.beforeFrom = jNonEmptyOr(b, "from");
        r.beforeTo = jNonEmptyOr(b, "to");
    }
    r.currencies = jRecords(j, "currencies", ReportCurrency::of);
    r.owed = officeSums(j, "owed");
    r.owe = officeSums(j, "owe");
    return r;
}

StaffMember StaffMember::of(const rt::Json& j) {
    StaffMember s;
    s.id = jInt(j, "id").value_or(0);
    s.name = jNonEmptyOr(j, "name");
    s.role = jNonEmptyOr(j, "role", QStringLiteral("technician"));
    s.login = jNonEmpty(j, "login");
    s.active = jFlag(j, "active");
    s.me = jFlag(j, "me");
    s.owner = jFlag(j, "owner");
    s.mayChange = jFlag(j, "mayChange");
    s.maySetPassword = jFlag(j, "maySetPassword");
    return s;
}

ShopSettings ShopSettings::of(const rt::Json& j) {
    ShopSettings s;
    s.name = jNonEmptyOr(j, "name");
    s.city = jNonEmpty(j, "city");
    s.address = jNonEmpty(j, "address");
    s.phone = jNonEmpty(j, "phone");
    s.footer = jNonEmpty(j, "footer");
    s.usdRate = jNum(j, "usdRate").value_or(0);
    s.warrantyDays = jInt(j, "warrantyDays").value_or(0);
    s.listed = jFlag(j, "listed");
    s.shareHistory = jFlag(j, "shareHistory");
    s.showName = jFlag(j, "showName");
    s.logo = jFlag(j, "logo");
    s.nameLocked = jFlag(j, "nameLocked");
    s.parts = jFlag(j, "parts");
    s.owner = jFlag(j, "owner");
    s.staff = jRecords(j, "staff", StaffMember::of);
    return s;
}

FindHit FindHit::of(const rt::Json& j) {
    return FindHit{jNonEmptyOr(j, "kind", QStringLiteral("job")), jInt(j, "id").value_or(0),
                   jNonEmptyOr(j, "name"), jNonEmpty(j, "sub"), jInt(j, "contactId")};
}

TillSetup TillSetup::of(const rt::Json& j) {
    TillSetup t;
    t.accounts = officeStrings(j, "accounts", {QStringLiteral("cash")});
    t.currencies = officeStrings(j, "currencies", {QStringLiteral("IQD"), QStringLiteral("USD")});
    t.rate = jReal(j, "rate").value_or(0);
    return t;
}

}  // namespace mer
