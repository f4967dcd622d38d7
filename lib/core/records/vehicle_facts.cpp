#include "lib/core/records/vehicle_facts.h"

#include "lib/core/base/format_error.h"
#include "lib/core/base/json_read.h"

namespace mer {

namespace vehicle_facts_impl {

std::optional<QString> textField(const rt::Json& obj, std::string_view key) { return jNonBlank(jField(obj, key)); }

std::optional<qint64> integer(const rt::Json& obj, std::string_view key) { return jExactInt(obj, key); }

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
    f.make = textField(value, "make");
    f.model = textField(value, "model");
    f.trim = textField(value, "trim");
    f.body = textField(value, "body");
    f.fuel = textField(value, "fuel");
    f.drive = textField(value, "drive");
    f.plantCountry = textField(value, "plantCountry");
    f.sent = textField(value, "sent");
    f.year = integer(value, "year");
    f.cylinders = integer(value, "cylinders");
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
    r.date = textField(value, "date");
    r.component = textField(value, "component");
    r.summary = textField(value, "summary");
    r.consequence = textField(value, "consequence");
    r.remedy = textField(value, "remedy");
    r.park = jFlag(jField(value, "park"));
    return r;
}

RecallList RecallList::fromJson(const rt::Json& value) {
    using namespace vehicle_facts_impl;
    RecallList l;
    if (!value.is_object()) return l;
    l.items = itemsOf(value, &Recall::tryParse);
    l.make = textField(value, "make");
    l.model = textField(value, "model");
    l.year = integer(value, "year");
    l.known = jFlag(jField(value, "known"));
    return l;
}

std::optional<Idea> Idea::tryParse(const rt::Json& value) {
    using namespace vehicle_facts_impl;
    if (!value.is_object()) return std::nullopt;
    const auto id = integer(value, "id");
    std::optional<QString> text = jText(value, "text");
    if (!id || !text) return std::nullopt;
    Idea i;
    i.id = *id;
    i.votes = integer(value, "votes").value_or(0);
    i.text = std::move(*text);
    if (auto s = textField(value, "status")) i.status = *s;
    i.answer = textField(value, "answer");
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
