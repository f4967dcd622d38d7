#include "lib/core/records/vehicle_facts.h"

#include "lib/core/base/json_view.h"

namespace mer {

namespace vehicle_facts_impl {

// The rules the tables below share (lambdas, called directly: see
// lib/core/store/shop_records.cpp).
constexpr auto kNonBlank = [](JsonView v) { return v.nonBlank(); };
constexpr auto kFlag = [](JsonView v) { return v.flag(); };

constexpr auto kVinFields = jsonFields(
    jsonField("found", &VinFacts::found, kFlag), jsonField("make", &VinFacts::make, kNonBlank),
    jsonField("model", &VinFacts::model, kNonBlank), jsonField("trim", &VinFacts::trim, kNonBlank),
    jsonField("body", &VinFacts::body, kNonBlank), jsonField("fuel", &VinFacts::fuel, kNonBlank),
    jsonField("drive", &VinFacts::drive, kNonBlank), jsonField("plantCountry", &VinFacts::plantCountry, kNonBlank),
    jsonField("sent", &VinFacts::sent, kNonBlank),
    jsonField("year", &VinFacts::year, [](JsonView v) { return v.exactInt(); }),
    jsonField("cylinders", &VinFacts::cylinders, [](JsonView v) { return v.exactInt(); }),
    jsonField("litres", &VinFacts::litres, [](JsonView v) { return v.keptNumOnly(); }),
    jsonField("checkDigit", &VinFacts::checkDigit, [](JsonView v) { return v.boolean(); }),
    jsonField("differs", &VinFacts::differs, [](JsonView v) { return v.strList(); }));

constexpr auto kRecallFields = jsonFields(
    jsonField("date", &Recall::date, kNonBlank), jsonField("component", &Recall::component, kNonBlank),
    jsonField("summary", &Recall::summary, kNonBlank), jsonField("consequence", &Recall::consequence, kNonBlank),
    jsonField("remedy", &Recall::remedy, kNonBlank), jsonField("park", &Recall::park, kFlag));

}  // namespace vehicle_facts_impl

VinFacts VinFacts::fromJson(JsonView value) {
    VinFacts f;
    if (!value.isObject()) return f;
    vehicle_facts_impl::kVinFields.read(value, f);
    value["years"].eachElement([&](JsonView y) {
        if (auto i = y.exactInt()) f.years.push_back(*i);
    });
    return f;
}

std::optional<Recall> Recall::tryParse(JsonView value) {
    if (!value.isObject()) return std::nullopt;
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
    if (!id || !text) return std::nullopt;
    Idea i;
    i.id = *id;
    i.votes = value["votes"].exactInt().value_or(0);
    i.text = std::move(*text);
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
        if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
        const bool digit = c >= u'0' && c <= u'9';
        const bool letter = c >= u'A' && c <= u'Z' && c != u'I' && c != u'O' && c != u'Q';
        if (!digit && !letter) return false;
    }
    return true;
}

}  // namespace mer
