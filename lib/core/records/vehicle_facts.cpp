#include "lib/core/records/vehicle_facts.h"

#include "lib/core/base/format_error.h"
#include "lib/core/base/json_read.h"

namespace mer {

namespace vehicle_facts_impl {

template <typename Parse>
auto itemsOf(const rt::Json& value, Parse parse) {
    using T = typename std::invoke_result_t<Parse, const rt::Json&>::value_type;
    std::vector<T> out;
    const rt::Json& data = jField(value, "data");
    if (data.is_null()) return out;
    if (!data.is_array()) throw FormatError("\"data\" is not a list");
    for (const rt::Json& e : data)
        if (auto item = parse(e)) out.push_back(std::move(*item));
    return out;
}

}  // namespace vehicle_facts_impl

VinFacts VinFacts::fromJson(const rt::Json& value) {
    using namespace vehicle_facts_impl;
    VinFacts f;
    if (!value.is_object()) return f;
    f.found = jFlag(jField(value, "found"));
    f.make = jNonBlank(value, "make");
    f.model = jNonBlank(value, "model");
    f.trim = jNonBlank(value, "trim");
    f.body = jNonBlank(value, "body");
    f.fuel = jNonBlank(value, "fuel");
    f.drive = jNonBlank(value, "drive");
    f.plantCountry = jNonBlank(value, "plantCountry");
    f.sent = jNonBlank(value, "sent");
    f.year = jExactInt(value, "year");
    f.cylinders = jExactInt(value, "cylinders");
    f.litres = Num::readNumberOnly(jField(value, "litres"));
    const rt::Json& years = jField(value, "years");
    if (years.is_array())
        for (const rt::Json& y : years)
            if (auto i = jExactInt(y)) f.years.push_back(*i);
    const rt::Json& check = jField(value, "checkDigit");
    if (auto read = jBool(check)) f.checkDigit = *read;
    f.differs = jStrList(jField(value, "differs"));
    return f;
}

std::optional<Recall> Recall::tryParse(const rt::Json& value) {
    using namespace vehicle_facts_impl;
    if (!value.is_object()) return std::nullopt;
    std::optional<QString> campaign = jText(value, "campaign");
    if (!campaign) return std::nullopt;
    Recall r;
    r.campaign = std::move(*campaign);
    r.date = jNonBlank(value, "date");
    r.component = jNonBlank(value, "component");
    r.summary = jNonBlank(value, "summary");
    r.consequence = jNonBlank(value, "consequence");
    r.remedy = jNonBlank(value, "remedy");
    r.park = jFlag(jField(value, "park"));
    return r;
}

RecallList RecallList::fromJson(const rt::Json& value) {
    using namespace vehicle_facts_impl;
    RecallList l;
    if (!value.is_object()) return l;
    l.items = itemsOf(value, &Recall::tryParse);
    l.make = jNonBlank(value, "make");
    l.model = jNonBlank(value, "model");
    l.year = jExactInt(value, "year");
    l.known = jFlag(jField(value, "known"));
    return l;
}

std::optional<Idea> Idea::tryParse(const rt::Json& value) {
    using namespace vehicle_facts_impl;
    if (!value.is_object()) return std::nullopt;
    const auto id = jExactInt(value, "id");
    std::optional<QString> text = jText(value, "text");
    if (!id || !text) return std::nullopt;
    Idea i;
    i.id = *id;
    i.votes = jExactInt(value, "votes").value_or(0);
    i.text = std::move(*text);
    if (auto s = jNonBlank(value, "status")) i.status = *s;
    i.answer = jNonBlank(value, "answer");
    i.voted = jFlag(jField(value, "voted"));
    return i;
}

IdeaList IdeaList::fromJson(const rt::Json& value) {
    IdeaList l;
    if (!value.is_object()) return l;
    l.items = vehicle_facts_impl::itemsOf(value, &Idea::tryParse);
    l.canVote = jFlag(jField(value, "canVote"));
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
