#include "lib/core/desk/office_more.h"

#include "lib/core/base/json_read.h"
#include "lib/core/desk/office_read.h"

#include <string_view>

namespace mer {

namespace {

std::vector<Sum> officeSums(const rt::Json& j, std::string_view key) {
    return officeread::maps(j, key, [](const rt::Json& s) {
        return Sum{officeread::text(s, "currency", QStringLiteral("IQD")), officeread::real(s, "amount")};
    });
}

QStringList officeStrings(const rt::Json& j, std::string_view key, QStringList dflt) {
    QStringList out = jStrList(officeread::listOf(j, key));
    return out.isEmpty() ? dflt : out;
}

}  // namespace

ReportJob ReportJob::of(const rt::Json& j) {
    ReportJob r;
    r.id = officeread::whole(j, "id");
    r.no = officeread::text(j, "no", {});
    r.closedOn = officeread::text(j, "closedOn", {});
    r.car = officeread::text(j, "car");
    r.name = officeread::text(j, "name");
    r.technician = officeread::text(j, "technician");
    r.days = officeread::real(j, "days");
    r.total = officeread::real(j, "total");
    r.cost = officeread::real(j, "cost");
    r.profit = officeread::real(j, "profit");
    r.blind = officeread::flag(j, "blind");
    return r;
}

ReportJobs ReportJobs::of(const rt::Json& j) {
    ReportJobs r;
    r.data = officeread::maps(j, "data", ReportJob::of);
    r.page = officeread::whole(j, "page");
    r.total = officeread::whole(j, "total");
    r.more = officeread::flag(j, "more");
    return r;
}

ReportCurrency ReportCurrency::of(const rt::Json& j) {
    ReportCurrency c;
    c.currency = officeread::text(j, "currency", QStringLiteral("IQD"));
    c.sales = officeread::real(j, "sales");
    c.cost = officeread::real(j, "cost");
    c.gross = officeread::real(j, "gross");
    c.spent = officeread::real(j, "spent");
    c.net = officeread::real(j, "net");
    c.labor = officeread::real(j, "labor");
    c.parts = officeread::real(j, "parts");
    c.off = officeread::real(j, "off");
    c.back = officeread::real(j, "back");
    c.moneyIn = officeread::real(j, "in");
    c.moneyOut = officeread::real(j, "out");
    c.bought = officeread::real(j, "bought");
    c.draw = officeread::real(j, "draw");
    c.count = officeread::whole(j, "count");
    c.jobs = officeread::whole(j, "jobs");
    c.blind = officeread::whole(j, "blind");
    c.laborShare = officeread::whole(j, "laborShare");
    c.partsShare = officeread::whole(j, "partsShare");
    c.daysAvg = officeread::optReal(j, "daysAvg");
    c.daysMax = officeread::optReal(j, "daysMax");
    if (const rt::Json& b = jField(j, "before"); b.is_object()) {
        c.beforeSales = officeread::real(b, "sales");
        c.beforeNet = officeread::real(b, "net");
    }
    c.expenses = officeread::maps(j, "expenses", [](const rt::Json& e) {
        return ReportExpense{officeread::real(e, "amount"), officeread::text(e, "category", QStringLiteral("other"))};
    });
    c.byTech = officeread::maps(j, "byTech", [](const rt::Json& t) {
        return ReportTech{officeread::whole(t, "cars"), officeread::optReal(t, "days"), officeread::real(t, "labor"),
                          officeread::text(t, "name")};
    });
    c.top = officeread::maps(j, "top", [](const rt::Json& t) {
        return ReportTop{officeread::text(t, "name", {}), officeread::real(t, "profit"), officeread::real(t, "qty"),
                         officeread::real(t, "sales")};
    });
    c.days = officeread::maps(j, "days", [](const rt::Json& d) {
        return ReportDay{officeread::text(d, "day", {}), officeread::real(d, "total")};
    });
    if (const rt::Json& l = jField(j, "jobsList"); l.is_object()) c.jobsList = ReportJobs::of(l);
    return c;
}

Report Report::of(const rt::Json& j) {
    Report r;
    r.from = officeread::text(j, "from", {});
    r.to = officeread::text(j, "to", {});
    if (const rt::Json& b = jField(j, "before"); b.is_object()) {
        r.beforeFrom = officeread::text(b, "from", {});
        r.beforeTo = officeread::text(b, "to", {});
    }
    r.currencies = officeread::maps(j, "currencies", ReportCurrency::of);
    r.owed = officeSums(j, "owed");
    r.owe = officeSums(j, "owe");
    return r;
}

StaffMember StaffMember::of(const rt::Json& j) {
    StaffMember s;
    s.id = officeread::whole(j, "id");
    s.name = officeread::text(j, "name", {});
    s.role = officeread::text(j, "role", QStringLiteral("technician"));
    s.login = officeread::text(j, "login");
    s.active = officeread::flag(j, "active");
    s.me = officeread::flag(j, "me");
    s.owner = officeread::flag(j, "owner");
    s.mayChange = officeread::flag(j, "mayChange");
    s.maySetPassword = officeread::flag(j, "maySetPassword");
    return s;
}

ShopSettings ShopSettings::of(const rt::Json& j) {
    ShopSettings s;
    s.name = officeread::text(j, "name", {});
    s.city = officeread::text(j, "city");
    s.address = officeread::text(j, "address");
    s.phone = officeread::text(j, "phone");
    s.footer = officeread::text(j, "footer");
    s.usdRate = officeread::real(j, "usdRate");
    s.warrantyDays = officeread::whole(j, "warrantyDays");
    s.listed = officeread::flag(j, "listed");
    s.shareHistory = officeread::flag(j, "shareHistory");
    s.showName = officeread::flag(j, "showName");
    s.logo = officeread::flag(j, "logo");
    s.nameLocked = officeread::flag(j, "nameLocked");
    s.parts = officeread::flag(j, "parts");
    s.owner = officeread::flag(j, "owner");
    s.staff = officeread::maps(j, "staff", StaffMember::of);
    return s;
}

FindHit FindHit::of(const rt::Json& j) {
    return FindHit{officeread::text(j, "kind", QStringLiteral("job")), officeread::whole(j, "id"),
                   officeread::text(j, "name", {}), officeread::text(j, "sub"), officeread::optWhole(j, "contactId")};
}

TillSetup TillSetup::of(const rt::Json& j) {
    TillSetup t;
    t.accounts = officeStrings(j, "accounts", {QStringLiteral("cash")});
    t.currencies = officeStrings(j, "currencies", {QStringLiteral("IQD"), QStringLiteral("USD")});
    t.rate = officeread::optReal(j, "rate").value_or(0);
    return t;
}

}  // namespace mer
