/*
 * Builds one JSON catalog of makes, models, variants, code definitions and themes, with every
 * value computed from a loop index, so equal sizes give equal output. Records refer to each other
 * by id: makeCatalogJson reduces the index modulo the number of targets and passes it to fixtureId
 * with the target's prefix, so each reference names a record that was generated.
 */
#pragma once
// A catalog of realistic size and shape, generated (the same every time), for
// the catalog tests and the catalog benchmark.
#include "runtime/json.h"

#include <cstdio>
#include <string>

namespace records_fixture {

// At these defaults each make gets 25 models and each model 6 variants. makes and models also
// serve as divisors, so makes must not be 0 while there are models or definitions, nor models
// while there are variants.
struct CatalogSize {
    int makes = 200;
    int models = 5000;
    int variants = 30000;
    int definitions = 10000;
};

// Pads to five digits, so ("mk", 7) gives "mk00007" and ids of one prefix sort in number order up
// to 99999. A result longer than 31 characters would be cut.
inline std::string fixtureId(const char* prefix, int n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%05d", prefix, n);
    return buf;
}

// The ckb text is the Arabic one with a letter added, so the two never compare equal.
inline rt::Json texts(const std::string& en, const std::string& ar) {
    return rt::Json{{"ar", ar}, {"en", en}, {"ckb", ar + " ک"}};
}

inline rt::Json makeCatalogJson(const CatalogSize& size = {}) {
    using rt::Json;
    // Starting from arrays, a count of 0 yields an empty list.
    Json makes = Json::array(), models = Json::array(), variants = Json::array(), defs = Json::array();
    for (int i = 0; i < size.makes; ++i)
        makes.push_back({{"id", fixtureId("mk", i)},
                         {"names", texts("Make " + std::to_string(i), "صانع " + std::to_string(i))},
                         {"aliases", Json::array({"make" + std::to_string(i), "mk " + std::to_string(i)})}});
    // Three models in a row share a family name but not a make: with 200 makes, models 201 to 203
    // are all "Family 67", under mk00001 to mk00003.
    for (int i = 0; i < size.models; ++i)
        models.push_back({{"id", fixtureId("mo", i)},
                          {"makeId", fixtureId("mk", i % size.makes)},
                          {"family", texts("Family " + std::to_string(i / 3), "عائلة")},
                          {"names", texts("Model " + std::to_string(i), "طراز " + std::to_string(i))},
                          {"aliases", Json::array({"m" + std::to_string(i)})},
                          {"description", texts("A car of the catalog.", "سيارة من الدليل.")},
                          {"imageAssetId", "img_" + std::to_string(i)},
                          {"bodyStyle", i % 2 ? "sedan" : "suv"}});
    // With 5000 models, mo00000 owns variants 0, 5000, up to 25000. These share years and
    // powertrain, since 5000 divides by 20 and by 5, but their trims differ: 0, 2, 4, 6, 1, 3.
    for (int i = 0; i < size.variants; ++i)
        variants.push_back(
            {{"id", fixtureId("va", i)},
             {"modelId", fixtureId("mo", i % size.models)},
             {"yearFrom", 2000 + i % 20},
             {"yearTo", 2004 + i % 20},
             {"trim", texts("Trim " + std::to_string(i % 7), "فئة " + std::to_string(i % 7))},
             {"powertrain", i % 5 ? "ice" : "bev"},
             {"market", i % 3 ? "IQ" : "GCC"},
             {"infotainment", {{"system", "headunit"}, {"version", std::to_string(i % 4)}}},
             {"capabilities", Json::array({{{"key", "carplay"}, {"status", "verified"}, {"reason", texts("Works", "يعمل")},
                                            {"verifiedAt", "2024-05-01"},
                                            {"source", {{"title", "Manual"}, {"version", "3"}, {"url", "https://example.invalid/m"}}}},
                                           {{"key", "apps"}, {"status", "unverified"}}})},
             {"screenAccess", Json::array({{{"type", "usb"}, {"status", "verified"}, {"note", texts("Plug in", "وصل")}}})}});
    // Codes run from p3000 to p3999 and then repeat. With 200 makes, def00000 and def01000 share
    // both p3000 and mk00000 and differ in version, 1 and 2, so only the id tells all definitions
    // apart.
    for (int i = 0; i < size.definitions; ++i) {
        // The Arabic entry is a draft that lacks most of the English fields.
        Json text = {{"en", {{"title", "Cylinder " + std::to_string(i % 8) + " misfire"},
                              {"meaning", "The engine computer saw misfires."},
                              {"proves", "Combustion is uneven."},
                              {"causes", Json::array({"Spark plug", "Coil", "Injector"})},
                              {"steps", Json::array({"Swap the coil", "Check the plug"})},
                              {"technician", "Check compression."},
                              {"translationStatus", "reviewed"}}},
                     {"ar", {{"title", "احتراق غير منتظم"}, {"meaning", "..."}, {"translationStatus", "draft"}}}};
        defs.push_back({{"id", fixtureId("def", i)},
                        {"code", "p" + std::to_string(3000 + i % 1000)},
                        {"kind", "powertrain"},
                        {"scope", {{"makeId", fixtureId("mk", i % size.makes)}}},
                        {"version", 1 + i % 3},
                        {"urgency", i % 4 ? "info" : "high"},
                        {"text", text},
                        {"services", Json::array({"engine"})}});
    }
    const Json palette = {{"background", "#F3F0EB"}, {"text", "#23273B"},      {"action", "#23273B"},
                          {"onAction", "#F3F0EB"},   {"accentSurface", "#C7C2FF"}, {"onAccentSurface", "#23273B"},
                          {"divider", "#87849D"}};
    Json themes = Json::array();
    // Only the first theme is the default.
    for (int i = 0; i < 12; ++i)
        themes.push_back({{"id", "th_" + std::to_string(i)}, {"isDefault", i == 0}, {"names", texts("Theme", "سمة")},
                          {"light", palette}, {"dark", palette}});
    // The variants use exactly these capability keys and market codes, so change them together.
    return Json{{"revision", 42},
                {"schemaVersion", 1},
                {"capabilityKeys", Json::array({"carplay", "apps"})},
                {"markets", Json::array({{{"code", "IQ"}, {"names", texts("Iraq", "العراق")}},
                                         {{"code", "GCC"}, {"names", texts("Gulf", "الخليج")}}})},
                {"makes", makes},
                {"models", models},
                {"variants", variants},
                {"codeDefinitions", defs},
                {"themes", themes}};
}

}  // namespace records_fixture
