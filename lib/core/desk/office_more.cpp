#include "lib/core/desk/office_more.h"

#include "lib/core/base/json_view.h"

#include <string_view>

namespace mer {

namespace desk_office_more_impl {

constexpr auto kNonEmpty = [](JsonView v) { return v.nonEmpty(); };
constexpr auto kNum = [](JsonView v) { return v.num(); };
constexpr auto kWhole = [](JsonView v) { return v.truncatedOrDigits(); };
constexpr auto kFlag = [](JsonView v) { return v.flag(); };

std::vector<Sum> officeSums(JsonView j, std::string_view key) {
    return j.records(key, [](JsonView s) {
        return Sum{s["currency"].nonEmpty().value_or(QStringLiteral("IQD")), s["amount"].num().value_or(0)};
    });
}

QStringList officeStrings(JsonView j, std::string_view key, QStringList dflt) {
    QStringList out = j.listAt(key).strList();
    return out.isEmpty() ? dflt : out;
}

// A field read as nothing keeps the record's default (JsonField).
constexpr auto kJobFields = jsonFields(
    jsonField("id", &ReportJob::id, kWhole), jsonField("no", &ReportJob::no, kNonEmpty),
    jsonField("closedOn", &ReportJob::closedOn, kNonEmpty), jsonField("car", &ReportJob::car, kNonEmpty),
    jsonField("name", &ReportJob::name, kNonEmpty), jsonField("technician", &ReportJob::technician, kNonEmpty),
    jsonField("days", &ReportJob::days, kNum), jsonField("total", &ReportJob::total, kNum),
    jsonField("cost", &ReportJob::cost, kNum), jsonField("profit", &ReportJob::profit, kNum),
    jsonField("blind", &ReportJob::blind, kFlag));

constexpr auto kCurrencyFields = jsonFields(
    jsonField("currency", &ReportCurrency::currency, kNonEmpty), jsonField("sales", &ReportCurrency::sales, kNum),
    jsonField("cost", &ReportCurrency::cost, kNum), jsonField("gross", &ReportCurrency::gross, kNum),
    jsonField("spent", &ReportCurrency::spent, kNum), jsonField("net", &ReportCurrency::net, kNum),
    jsonField("labor", &ReportCurrency::labor, kNum), jsonField("parts", &ReportCurrency::parts, kNum),
    jsonField("off", &ReportCurrency::off, kNum), jsonField("back", &ReportCurrency::back, kNum),
    jsonField("in", &ReportCurrency::moneyIn, kNum), jsonField("out", &ReportCurrency::moneyOut, kNum),
    jsonField("bought", &ReportCurrency::bought, kNum), jsonField("draw", &ReportCurrency::draw, kNum),
    jsonField("count", &ReportCurrency::count, kWhole), jsonField("jobs", &ReportCurrency::jobs, kWhole),
    jsonField("blind", &ReportCurrency::blind, kWhole), jsonField("laborShare", &ReportCurrency::laborShare, kWhole),
    jsonField("partsShare", &ReportCurrency::partsShare, kWhole),
    jsonField("daysAvg", &ReportCurrency::daysAvg, [](JsonView v) { return v.real(); }),
    jsonField("daysMax", &ReportCurrency::daysMax, [](JsonView v) { return v.real(); }));

constexpr auto kStaffFields = jsonFields(
    jsonField("id", &StaffMember::id, kWhole), jsonField("name", &StaffMember::name, kNonEmpty),
    jsonField("role", &StaffMember::role, kNonEmpty), jsonField("login", &StaffMember::login, kNonEmpty),
    jsonField("active", &StaffMember::active, kFlag), jsonField("me", &StaffMember::me, kFlag),
    jsonField("owner", &StaffMember::owner, kFlag), jsonField("mayChange", &StaffMember::mayChange, kFlag),
    jsonField("maySetPassword", &StaffMember::maySetPassword, kFlag));

constexpr auto kSettingsFields = jsonFields(
    jsonField("name", &ShopSettings::name, kNonEmpty), jsonField("city", &ShopSettings::city, kNonEmpty),
    jsonField("address", &ShopSettings::address, kNonEmpty), jsonField("phone", &ShopSettings::phone, kNonEmpty),
    jsonField("footer", &ShopSettings::footer, kNonEmpty), jsonField("usdRate", &ShopSettings::usdRate, kNum),
    jsonField("warrantyDays", &ShopSettings::warrantyDays, kWhole), jsonField("listed", &ShopSettings::listed, kFlag),
    jsonField("shareHistory", &ShopSettings::shareHistory, kFlag),
    jsonField("showName", &ShopSettings::showName, kFlag), jsonField("logo", &ShopSettings::logo, kFlag),
    jsonField("nameLocked", &ShopSettings::nameLocked, kFlag), jsonField("parts", &ShopSettings::parts, kFlag),
    jsonField("owner", &ShopSettings::owner, kFlag));

}  // namespace desk_office_more_impl

ReportJob ReportJob::of(JsonView j) {
    ReportJob r;
    desk_office_more_impl::kJobFields.read(j, r);
    return r;
}

ReportJobs ReportJobs::of(JsonView j) {
    ReportJobs r;
    r.data = j.records("data", &ReportJob::of);
    r.page = j["page"].truncatedOrDigits().value_or(0);
    r.total = j["total"].truncatedOrDigits().value_or(0);
    r.more = j["more"].flag();
    return r;
}

ReportCurrency ReportCurrency::of(JsonView j) {
    ReportCurrency c;
    desk_office_more_impl::kCurrencyFields.read(j, c);
    if (const JsonView b = j["before"]; b.isObject()) {
        c.beforeSales = b["sales"].num().value_or(0);
        c.beforeNet = b["net"].num().value_or(0);
    }
    c.expenses = j.records("expenses", [](JsonView e) {
        return ReportExpense{e["amount"].num().value_or(0), e["category"].nonEmpty().value_or(QStringLiteral("other"))};
    });
    c.byTech = j.records("byTech", [](JsonView t) {
        return ReportTech{t["cars"].truncatedOrDigits().value_or(0), t["days"].real(), t["labor"].num().value_or(0),
                          t["name"].nonEmpty()};
    });
    c.top = j.records("top", [](JsonView t) {
        return ReportTop{t["name"].nonEmpty().value_or(QString()), t["profit"].num().value_or(0),
                         t["qty"].num().value_or(0), t["sales"].num().value_or(0)};
    });
    c.days = j.records("days", [](JsonView d) {
        return ReportDay{d["day"].nonEmpty().value_or(QString()), d["total"].num().value_or(0)};
    });
    if (const JsonView l = j["jobsList"]; l.isObject()) c.jobsList = ReportJobs::of(l);
    return c;
}

Report Report::of(JsonView j) {
    Report r;
    r.from = j["from"].nonEmpty().value_or(QString());
    r.to = j["to"].nonEmpty().value_or(QString());
    if (const JsonView b = j["before"]; b.isObject()) {
        r.beforeFrom = b["from"].nonEmpty().value_or(QString());
        r.beforeTo = b["to"].nonEmpty().value_or(QString());
    }
    r.currencies = j.records("currencies", &ReportCurrency::of);
    r.owed = desk_office_more_impl::officeSums(j, "owed");
    r.owe = desk_office_more_impl::officeSums(j, "owe");
    return r;
}

StaffMember StaffMember::of(JsonView j) {
    StaffMember s;
    desk_office_more_impl::kStaffFields.read(j, s);
    return s;
}

ShopSettings ShopSettings::of(JsonView j) {
    ShopSettings s;
    desk_office_more_impl::kSettingsFields.read(j, s);
    s.staff = j.records("staff", &StaffMember::of);
    return s;
}

FindHit FindHit::of(JsonView j) {
    return FindHit{j["kind"].nonEmpty().value_or(QStringLiteral("job")), j["id"].truncatedOrDigits().value_or(0),
                   j["name"].nonEmpty().value_or(QString()), j["sub"].nonEmpty(), j["contactId"].truncatedOrDigits()};
}

TillSetup TillSetup::of(JsonView j) {
    TillSetup t;
    t.accounts = desk_office_more_impl::officeStrings(j, "accounts", {QStringLiteral("cash")});
    t.currencies = desk_office_more_impl::officeStrings(j, "currencies", {QStringLiteral("IQD"), QStringLiteral("USD")});
    t.rate = j["rate"].real().value_or(0);
    return t;
}

}  // namespace mer
