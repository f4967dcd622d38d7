#pragma once
// Part of every precompiled header (MER_PCH_HEADERS in cmake/MerTarget.cmake),
// never included by code. The JSON value type of the program is a template;
// each file that uses it would make the same instances of it again, and a
// comparison of two values (a record's defaulted == over a JSON member) makes
// the compiler try the value's templated conversion against every operator==
// in sight, a tenth of a second each. Using them once here makes them once,
// in the precompiled header. Nothing of ours is read here, so the header
// check still finds a header that forgets an include.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace mer_pch {

inline void useJson() {
    using Json = nlohmann::ordered_json;
    Json object = Json::object();
    object["key"] = 1;
    object["text"] = std::string("text");
    object["real"] = 1.5;
    object["flag"] = true;
    Json array = Json::array();
    array.push_back(object);
    array.emplace_back(2);
    Json copy = array;
    copy = std::move(object);
    const std::optional<Json> maybe = copy;
    (void)(maybe == maybe);
    (void)(copy == array);
    (void)(copy != array);
    (void)copy.contains("key");
    (void)copy.find("key");
    (void)copy.value("key", 0);
    (void)copy.is_object();
    (void)copy.size();
    (void)copy.dump();
    for (const auto& item : copy.items()) (void)item.key();
    for (const auto& item : array) (void)item.is_number_integer();
    (void)copy.get<std::string>();
    (void)copy.get<double>();
    (void)copy.get<long long>();
    (void)copy.get<bool>();
    std::vector<Json> values{copy};
    (void)values;
}

}  // namespace mer_pch
