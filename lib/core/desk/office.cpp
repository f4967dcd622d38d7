/*
 * Reads till, earlier-day and due-visit JSON into plain records, where an unreadable scalar falls
 * back to a default or stays none instead of raising an error here. TillRow and DueRow go through
 * constant field tables that write into a record already holding its defaults, while the other
 * readers name their fallbacks inline. The outer readers hand the inner ones to records(), so one
 * call on the outer object fills the whole tree. No state is kept between calls.
 */
#include "lib/core/desk/office.h"

#include "lib/core/base/json_view.h"
#include "lib/core/desk/office_read.h"

#include <utility>

namespace mer {


namespace desk_office_impl {


// A field read as nothing keeps the record's default (JsonField).
constexpr auto kRowFields = jsonFields(
    jsonField("id", &TillRow::id, jrule::truncatedOrDigits), jsonField("kind", &TillRow::kind, jrule::nonEmpty),
    jsonField("account", &TillRow::account, jrule::nonEmpty), jsonField("currency", &TillRow::currency, jrule::nonEmpty),
    jsonField("time", &TillRow::time, jrule::nonEmpty), jsonField("category", &TillRow::category, jrule::nonEmpty),
    jsonField("contact", &TillRow::contact, jrule::nonEmpty), jsonField("member", &TillRow::member, jrule::nonEmpty),
    jsonField("note", &TillRow::note, jrule::nonEmpty),
    jsonField("doc", &TillRow::docNo,
              [](JsonView d) { return d.isObject() ? d["no"].nonEmpty() : std::optional<QString>(); }),
    jsonField("amount", &TillRow::amount, jrule::num),
    jsonField("way", &TillRow::way, [](JsonView v) { return v.truncatedOrDigits().value_or(0) > 0; }),
    jsonField("voided", &TillRow::voided, [](JsonView v) { return v.flag(); }));

// Members missing from the JSON keep DueRow's initial values: jobId stays 0, while contactId is
// optional and stays none, so a missing contact can be told from a number.
constexpr auto kDueFields = jsonFields(
    jsonField("jobId", &DueRow::jobId, jrule::truncatedOrDigits), jsonField("contactId", &DueRow::contactId, jrule::truncatedOrDigits),
    jsonField("name", &DueRow::name, jrule::nonEmpty), jsonField("phone", &DueRow::phone, jrule::nonEmpty),
    jsonField("car", &DueRow::car, jrule::nonEmpty), jsonField("remindedOn", &DueRow::remindedOn, jrule::nonEmpty),
    jsonField("text", &DueRow::text, jrule::nonEmpty), jsonField("whatsapp", &DueRow::whatsapp, jrule::nonEmpty),
    jsonField("when", &DueRow::when, jrule::nonEmpty));

}  // namespace desk_office_impl

// The values are given by position, so their order must follow the struct; now and before are both
// doubles, and swapping them would still compile. The fallbacks repeat the struct's own defaults,
// so a change to one belongs in both places.
TillAccount TillAccount::of(JsonView j) {
    return TillAccount{j["account"].nonEmpty().value_or(QStringLiteral("cash")),
                       j["currency"].nonEmpty().value_or(QStringLiteral("IQD")), j["now"].num().value_or(0),
                       j["before"].num().value_or(0)};
}

TillRow TillRow::of(JsonView j) {
    // The record has to start from its defaults because the table skips what it cannot read: a row
    // holding only an amount of 5 stays an expense in cash and IQD.
    TillRow r;
    desk_office_impl::kRowFields.read(j, r);
    return r;
}

TillClosing TillClosing::of(JsonView j) {
    return TillClosing{j["currency"].nonEmpty().value_or(QStringLiteral("IQD")), j["expected"].num().value_or(0),
                       j["counted"].num().value_or(0), j["difference"].num().value_or(0), j["note"].nonEmpty()};
}

TillDay TillDay::of(JsonView j) {
    TillDay d;
    d.day = j["day"].nonEmpty().value_or(QString());
    d.isToday = j["isToday"].flag();
    d.mayVoid = j["mayVoid"].flag();
    d.accounts = j.records("accounts", &TillAccount::of);
    d.rows = j.records("rows", &TillRow::of);
    d.closings = j.records("closings", &TillClosing::of);
    d.kinds = officeread::texts(j.listAt("kinds"));
    d.categories = officeread::texts(j.listAt("categories"));
    d.accountsList = officeread::texts(j.listAt("accountsList"));
    d.staff = j.records("staff", [](JsonView s) {
        return TillStaff{s["id"].truncatedOrDigits().value_or(0), s["name"].nonEmpty().value_or(QString())};
    });
    return d;
}

PastDay PastDay::of(JsonView j) {
    PastDay p;
    p.day = j["day"].nonEmpty().value_or(QString());
    // Filled by position too: count comes before currency, and "in" and "out" land in moneyIn and
    // moneyOut.
    p.currencies = j.records("currencies", [](JsonView c) {
        return PastCurrency{c["count"].truncatedOrDigits().value_or(0), c["currency"].nonEmpty().value_or(QStringLiteral("IQD")),
                            c["in"].num().value_or(0), c["out"].num().value_or(0)};
    });
    // A past closing is reduced to its currency and difference; the expected and counted amounts
    // are not read here, unlike in TillClosing.
    p.closings = j.records("closings", [](JsonView c) {
        return Sum{c["currency"].nonEmpty().value_or(QStringLiteral("IQD")), c["difference"].num().value_or(0)};
    });
    return p;
}

DueRow DueRow::of(JsonView j) {
    DueRow r;
    desk_office_impl::kDueFields.read(j, r);
    return r;
}

DueRow DueRow::reminded(std::optional<QString> day) const {
    DueRow r = *this;
    r.remindedOn = std::move(day);
    return r;
}

DueGroup DueGroup::of(JsonView j) {
    DueGroup g;
    // Returning before the reads below keeps page at its initial 1, which they would overwrite
    // with 0.
    if (!j.isObject()) return g;
    g.data = j.records("data", &DueRow::of);
    g.total = j["total"].truncatedOrDigits().value_or(0);
    g.page = j["page"].truncatedOrDigits().value_or(0);
    g.more = j["more"].flag();
    return g;
}

// The two groups are read independently, so a member that is not an object leaves its own group
// empty and the other untouched.
DueList DueList::of(JsonView j) { return DueList{DueGroup::of(j["dated"]), DueGroup::of(j["old"])}; }

}  // namespace mer
