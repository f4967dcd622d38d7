/*
 * Turns JSON answers into plain records and checks the form of a VIN. Two constant tables pair
 * JSON keys with members and a reading rule, and the parsers run them through read(). Given
 * something other than an object, a fromJson returns a record with its defaults, while a tryParse
 * returns nothing; the list readers pass tryParse to records() as the reader of one element.
 */
#include "lib/core/records/vehicle_facts.h"

#include "lib/core/base/json_view.h"

namespace mer {

namespace vehicle_facts_impl {


// An entry here is all that VinFacts::fromJson needs to fill a member. "years" has none because
// its elements are read one by one there.
constexpr auto kVinFields = jsonFields(
    jsonField("found", &VinFacts::found, jrule::flag), jsonField("make", &VinFacts::make, jrule::nonBlank),
    jsonField("model", &VinFacts::model, jrule::nonBlank), jsonField("trim", &VinFacts::trim, jrule::nonBlank),
    jsonField("body", &VinFacts::body, jrule::nonBlank), jsonField("fuel", &VinFacts::fuel, jrule::nonBlank),
    jsonField("drive", &VinFacts::drive, jrule::nonBlank), jsonField("plantCountry", &VinFacts::plantCountry, jrule::nonBlank),
    jsonField("sent", &VinFacts::sent, jrule::nonBlank),
    jsonField("year", &VinFacts::year, [](JsonView v) { return v.exactInt(); }),
    jsonField("cylinders", &VinFacts::cylinders, [](JsonView v) { return v.exactInt(); }),
    jsonField("litres", &VinFacts::litres, [](JsonView v) { return v.keptNumOnly(); }),
    jsonField("checkDigit", &VinFacts::checkDigit, [](JsonView v) { return v.boolean(); }),
    jsonField("differs", &VinFacts::differs, [](JsonView v) { return v.strList(); }));

constexpr auto kRecallFields = jsonFields(
    jsonField("date", &Recall::date, jrule::nonBlank), jsonField("component", &Recall::component, jrule::nonBlank),
    jsonField("summary", &Recall::summary, jrule::nonBlank), jsonField("consequence", &Recall::consequence, jrule::nonBlank),
    jsonField("remedy", &Recall::remedy, jrule::nonBlank), jsonField("park", &Recall::park, jrule::flag));

}  // namespace vehicle_facts_impl

VinFacts VinFacts::fromJson(JsonView value) {
    VinFacts f;
    if (!value.isObject()) return f;
    vehicle_facts_impl::kVinFields.read(value, f);
    value["years"].eachElement([&](JsonView y) {
        // Elements that are not exact integers are skipped, so [2004, "x", 2034] gives 2004 and
        // 2034.
        if (auto i = y.exactInt()) f.years.push_back(*i);
    });
    return f;
}

std::optional<Recall> Recall::tryParse(JsonView value) {
    if (!value.isObject()) return std::nullopt;
    // Read here and not through kRecallFields, because a missing campaign rejects the whole record
    // while the table's fields may be absent.
    std::optional<QString> campaign = value["campaign"].text();
    if (!campaign) return std::nullopt;
    Recall r;
    r.campaign = std::move(*campaign);
    vehicle_facts_impl::kRecallFields.read(value, r);
    return r;
}

RecallList RecallList::fromJson(JsonView value) {
    RecallList l;
    if (!value.isObject()) return l;
    l.items = value.records("data", &Recall::tryParse);
    l.make = value["make"].nonBlank();
    l.model = value["model"].nonBlank();
    l.year = value["year"].exactInt();
    l.known = value["known"].flag();
    return l;
}

std::optional<Idea> Idea::tryParse(JsonView value) {
    if (!value.isObject()) return std::nullopt;
    const auto id = value["id"].exactInt();
    std::optional<QString> text = value["text"].text();
    // Tests presence, not value: an id of 0 is accepted. A missing or non-integer "votes" rejects
    // nothing and counts as 0.
    if (!id || !text) return std::nullopt;
    Idea i;
    i.id = *id;
    i.votes = value["votes"].exactInt().value_or(0);
    i.text = std::move(*text);
    // Assigned only when present, so the default "open" survives a missing or blank status.
    if (auto s = value["status"].nonBlank()) i.status = *s;
    i.answer = value["answer"].nonBlank();
    i.voted = value["voted"].flag();
    return i;
}

IdeaList IdeaList::fromJson(JsonView value) {
    IdeaList l;
    if (!value.isObject()) return l;
    l.items = value.records("data", &Idea::tryParse);
    l.canVote = value["canVote"].flag();
    return l;
}

bool validVin(const QString& text) {
    if (text.size() != 17) return false;
    for (QChar ch : text) {
        // ASCII only: a letter such as U+017F upper-cases to "S" elsewhere.
        char16_t c = ch.unicode();
        // Folding to upper case first lets one test refuse both cases: 'i' becomes 'I' and fails
        // below.
        if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
        const bool digit = c >= u'0' && c <= u'9';
        const bool letter = c >= u'A' && c <= u'Z' && c != u'I' && c != u'O' && c != u'Q';
        if (!digit && !letter) return false;
    }
    return true;
}

}  // namespace mer
