/*
 * Turns the JSON of the desk's report, settings, staff, search and till-setup answers into plain
 * records. Flat records go through a field table that pairs each key with a member and a reading
 * rule, while nested lists and paired figures are read by hand in the matching of(). Report::of
 * calls ReportCurrency::of for each currency, which can call ReportJobs::of and so ReportJob::of;
 * ShopSettings::of does the same with StaffMember::of. The readers share no mutable state, so
 * their only order is from the outer record to the inner ones.
 */
#include "lib/core/desk/office_more.h"

#include "lib/core/base/json_view.h"

#include <string_view>

namespace mer {

namespace desk_office_more_impl {


// An entry lacking a currency counts as "IQD" and an amount that does not read as 0, so a
// half-filled entry still yields a Sum. For example, {"amount": 5000} becomes 5000 IQD.
std::vector<Sum> officeSums(JsonView j, std::string_view key) {
    return j.records(key, [](JsonView s) {
        return Sum{s["currency"].nonEmpty().value_or(QStringLiteral("IQD")), s["amount"].num().value_or(0)};
    });
}

// The fallback replaces a list that turns out empty, so a caller cannot tell an empty list in the
// JSON from the default it passed in.
QStringList officeStrings(JsonView j, std::string_view key, QStringList dflt) {
    QStringList out = j.listAt(key).strList();
    return out.isEmpty() ? dflt : out;
}

// A field read as nothing keeps the record's default (JsonField).
constexpr auto kJobFields = jsonFields(
    jsonField("id", &ReportJob::id, jrule::truncatedOrDigits), jsonField("no", &ReportJob::no, jrule::nonEmpty),
    jsonField("closedOn", &ReportJob::closedOn, jrule::nonEmpty), jsonField("car", &ReportJob::car, jrule::nonEmpty),
    jsonField("name", &ReportJob::name, jrule::nonEmpty), jsonField("technician", &ReportJob::technician, jrule::nonEmpty),
    jsonField("days", &ReportJob::days, jrule::num), jsonField("total", &ReportJob::total, jrule::num),
    jsonField("cost", &ReportJob::cost, jrule::num), jsonField("profit", &ReportJob::profit, jrule::num),
    jsonField("blind", &ReportJob::blind, jrule::flag));

// The keys "in" and "out" land in moneyIn and moneyOut; elsewhere key and member share a name. The
// last two entries use a lambda around real() because their members are optional. The key "before"
// and the lists are absent here, since ReportCurrency::of reads them itself after this table.
constexpr auto kCurrencyFields = jsonFields(
    jsonField("currency", &ReportCurrency::currency, jrule::nonEmpty), jsonField("sales", &ReportCurrency::sales, jrule::num),
    jsonField("cost", &ReportCurrency::cost, jrule::num), jsonField("gross", &ReportCurrency::gross, jrule::num),
    jsonField("spent", &ReportCurrency::spent, jrule::num), jsonField("net", &ReportCurrency::net, jrule::num),
    jsonField("labor", &ReportCurrency::labor, jrule::num), jsonField("parts", &ReportCurrency::parts, jrule::num),
    jsonField("off", &ReportCurrency::off, jrule::num), jsonField("back", &ReportCurrency::back, jrule::num),
    jsonField("in", &ReportCurrency::moneyIn, jrule::num), jsonField("out", &ReportCurrency::moneyOut, jrule::num),
    jsonField("bought", &ReportCurrency::bought, jrule::num), jsonField("draw", &ReportCurrency::draw, jrule::num),
    jsonField("count", &ReportCurrency::count, jrule::truncatedOrDigits), jsonField("jobs", &ReportCurrency::jobs, jrule::truncatedOrDigits),
    jsonField("blind", &ReportCurrency::blind, jrule::truncatedOrDigits), jsonField("laborShare", &ReportCurrency::laborShare, jrule::truncatedOrDigits),
    jsonField("partsShare", &ReportCurrency::partsShare, jrule::truncatedOrDigits),
    jsonField("daysAvg", &ReportCurrency::daysAvg, [](JsonView v) { return v.real(); }),
    jsonField("daysMax", &ReportCurrency::daysMax, [](JsonView v) { return v.real(); }));

// A flag missing from the JSON leaves its member at the record's false, so a right such as
// mayChange is held only when it was sent.
constexpr auto kStaffFields = jsonFields(
    jsonField("id", &StaffMember::id, jrule::truncatedOrDigits), jsonField("name", &StaffMember::name, jrule::nonEmpty),
    jsonField("role", &StaffMember::role, jrule::nonEmpty), jsonField("login", &StaffMember::login, jrule::nonEmpty),
    jsonField("active", &StaffMember::active, jrule::flag), jsonField("me", &StaffMember::me, jrule::flag),
    jsonField("owner", &StaffMember::owner, jrule::flag), jsonField("mayChange", &StaffMember::mayChange, jrule::flag),
    jsonField("maySetPassword", &StaffMember::maySetPassword, jrule::flag));

// The member list "staff" has no entry here; ShopSettings::of reads it separately. A new plain
// setting needs both a member in the struct and an entry in this table, or it stays at its
// default.
constexpr auto kSettingsFields = jsonFields(
    jsonField("name", &ShopSettings::name, jrule::nonEmpty), jsonField("city", &ShopSettings::city, jrule::nonEmpty),
    jsonField("address", &ShopSettings::address, jrule::nonEmpty), jsonField("phone", &ShopSettings::phone, jrule::nonEmpty),
    jsonField("footer", &ShopSettings::footer, jrule::nonEmpty), jsonField("usdRate", &ShopSettings::usdRate, jrule::num),
    jsonField("warrantyDays", &ShopSettings::warrantyDays, jrule::truncatedOrDigits), jsonField("listed", &ShopSettings::listed, jrule::flag),
    jsonField("shareHistory", &ShopSettings::shareHistory, jrule::flag),
    jsonField("showName", &ShopSettings::showName, jrule::flag), jsonField("logo", &ShopSettings::logo, jrule::flag),
    jsonField("nameLocked", &ShopSettings::nameLocked, jrule::flag), jsonField("parts", &ShopSettings::parts, jrule::flag),
    jsonField("owner", &ShopSettings::owner, jrule::flag));

}  // namespace desk_office_more_impl

ReportJob ReportJob::of(JsonView j) {
    ReportJob r;
    desk_office_more_impl::kJobFields.read(j, r);
    return r;
}

// Page, total and more fall back to 0, 0 and false, so an answer holding only "data" reads as a
// list with nothing further to fetch.
ReportJobs ReportJobs::of(JsonView j) {
    ReportJobs r;
    r.data = j.records("data", &ReportJob::of);
    r.page = j["page"].truncatedOrDigits().value_or(0);
    r.total = j["total"].truncatedOrDigits().value_or(0);
    r.more = j["more"].flag();
    return r;
}

// The table fills the flat figures first, then each nested part is added to the same record.
ReportCurrency ReportCurrency::of(JsonView j) {
    ReportCurrency c;
    desk_office_more_impl::kCurrencyFields.read(j, c);
    // The two earlier figures stay empty unless "before" is an object. Inside an object a missing
    // figure becomes 0 instead: {"sales": 500} gives beforeSales 500 and beforeNet 0, so a
    // comparison is either there as a pair or not at all.
    if (const JsonView b = j["before"]; b.isObject()) {
        c.beforeSales = b["sales"].num().value_or(0);
        c.beforeNet = b["net"].num().value_or(0);
    }
    // Built by position, so the values must follow the order in which ReportExpense declares its
    // members: amount, then category.
    c.expenses = j.records("expenses", [](JsonView e) {
        return ReportExpense{e["amount"].num().value_or(0), e["category"].nonEmpty().value_or(QStringLiteral("other"))};
    });
    // Days and name are passed on as optionals without a fallback, because a row with no name has
    // a meaning of its own (work without a technician). Cars and labor fall back to 0.
    c.byTech = j.records("byTech", [](JsonView t) {
        return ReportTech{t["cars"].truncatedOrDigits().value_or(0), t["days"].real(), t["labor"].num().value_or(0),
                          t["name"].nonEmpty()};
    });
    // Profit, qty and sales are three doubles in a row: swapping two of them here or in the struct
    // would still compile and would show the wrong figures.
    c.top = j.records("top", [](JsonView t) {
        return ReportTop{t["name"].nonEmpty().value_or(QString()), t["profit"].num().value_or(0),
                         t["qty"].num().value_or(0), t["sales"].num().value_or(0)};
    });
    c.days = j.records("days", [](JsonView d) {
        return ReportDay{d["day"].nonEmpty().value_or(QString()), d["total"].num().value_or(0)};
    });
    // Left empty when the key is missing or not an object, which keeps "no list sent" apart from a
    // list with no jobs in it.
    if (const JsonView l = j["jobsList"]; l.isObject()) c.jobsList = ReportJobs::of(l);
    return c;
}

// Without an object under "before", beforeFrom and beforeTo remain empty strings; an empty string
// is also what a missing "from" or "to" gives.
Report Report::of(JsonView j) {
    Report r;
    r.from = j["from"].nonEmpty().value_or(QString());
    r.to = j["to"].nonEmpty().value_or(QString());
    if (const JsonView b = j["before"]; b.isObject()) {
        r.beforeFrom = b["from"].nonEmpty().value_or(QString());
        r.beforeTo = b["to"].nonEmpty().value_or(QString());
    }
    // Each entry is read whole by ReportCurrency::of, so amounts of different currencies are never
    // added together here.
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

// Filled by position in the order the struct declares. A hit without a kind is taken as "job",
// whereas sub and contactId stay empty when they do not read.
FindHit FindHit::of(JsonView j) {
    return FindHit{j["kind"].nonEmpty().value_or(QStringLiteral("job")), j["id"].truncatedOrDigits().value_or(0),
                   j["name"].nonEmpty().value_or(QString()), j["sub"].nonEmpty(), j["contactId"].truncatedOrDigits()};
}

// The fallback lists repeat the member defaults in the header, since the assignment overwrites
// those; a change to one has to be made in both.
TillSetup TillSetup::of(JsonView j) {
    TillSetup t;
    t.accounts = desk_office_more_impl::officeStrings(j, "accounts", {QStringLiteral("cash")});
    t.currencies = desk_office_more_impl::officeStrings(j, "currencies", {QStringLiteral("IQD"), QStringLiteral("USD")});
    // A missing rate becomes 0, a value with which salePriceOf offers no converted price.
    t.rate = j["rate"].real().value_or(0);
    return t;
}

}  // namespace mer
