/*
 * Builds a whole catalog as one JSON string by appending its lists in turn. Values are worked out
 * from the loop counters, and ids made by fixtureId tie the lists together: models point to makes,
 * variants to models and definitions to makes. The catalog tests count on these formulas for their
 * expected group sizes and names, so a change here has to be followed there.
 */
#pragma once
// A catalog of realistic size and shape, generated as JSON text (the same
// every time), for the catalog tests and the catalog benchmark.
#include <cstdio>
#include <string>

namespace records_fixture {

struct CatalogSize {
    int makes = 200;
    int models = 5000;
    int variants = 30000;
    int definitions = 10000;
};

// Pads the number to five digits, so ("va", 3) gives "va00003"; a longer number keeps its digits.
// The buffer holds 31 characters and a longer result is cut, so prefixes must stay short.
inline std::string fixtureId(const char* prefix, int n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%05d", prefix, n);
    return buf;
}

namespace fixture_impl {

// Adds quotes but escapes nothing, so the text passed in must hold no quote, backslash or control
// character, or the catalog is no longer valid JSON.
inline std::string q(const std::string& s) { return "\"" + s + "\""; }
inline std::string texts(const std::string& en, const std::string& ar) {
    return "{\"ar\":" + q(ar) + ",\"en\":" + q(en) + ",\"ckb\":" + q(ar + " ک") + "}";
}
inline std::string n(int i) { return std::to_string(i); }

}  // namespace fixture_impl

inline std::string makeCatalogText(const CatalogSize& size = {}) {
    using namespace fixture_impl;
    std::string out;
    // Sets aside room up front so the string need not grow again and again: 30000 * 700 + 10000 *
    // 600 is 27 million bytes at the default size. The casts come before the multiplication so
    // that it is not done in int.
    out.reserve(std::size_t(size.variants) * 700 + std::size_t(size.definitions) * 600);
    out += R"({"revision":42,"schemaVersion":1,"capabilityKeys":["carplay","apps"],)";
    out += R"("markets":[{"code":"IQ","names":)" + texts("Iraq", "العراق") + R"(},{"code":"GCC","names":)" +
           texts("Gulf", "الخليج") + "}],";
    out += "\"makes\":[";
    for (int i = 0; i < size.makes; ++i) {
        // The comma goes before each record but the first, since JSON allows none after the last.
        if (i) out += ',';
        out += "{\"id\":" + q(fixtureId("mk", i)) + ",\"names\":" + texts("Make " + n(i), "صانع " + n(i)) +
               ",\"aliases\":[" + q("make" + n(i)) + "," + q("mk " + n(i)) + "]}";
    }
    out += "],\"models\":[";
    for (int i = 0; i < size.models; ++i) {
        if (i) out += ',';
        // The remainder deals the models out over the makes in turn: 5000 models over 200 makes is
        // 25 each. It needs at least one make whenever there are models.
        out += "{\"id\":" + q(fixtureId("mo", i)) + ",\"makeId\":" + q(fixtureId("mk", i % size.makes)) +
               ",\"family\":" + texts("Family " + n(i / 3), "عائلة") +
               ",\"names\":" + texts("Model " + n(i), "طراز " + n(i)) + ",\"aliases\":[" + q("m" + n(i)) +
               "],\"description\":" + texts("A car of the catalog.", "سيارة من الدليل.") +
               ",\"imageAssetId\":" + q("img_" + n(i)) + ",\"bodyStyle\":" + q(i % 2 ? "sedan" : "suv") + "}";
    }
    out += "],\"variants\":[";
    for (int i = 0; i < size.variants; ++i) {
        if (i) out += ',';
        // 30000 variants over 5000 models is 6 each, so model 4999 gets variants 4999, 9999 and so
        // on up to 29999. Both years use i % 20, which keeps yearTo four years after yearFrom.
        out += "{\"id\":" + q(fixtureId("va", i)) + ",\"modelId\":" + q(fixtureId("mo", i % size.models)) +
               ",\"yearFrom\":" + n(2000 + i % 20) + ",\"yearTo\":" + n(2004 + i % 20) +
               ",\"trim\":" + texts("Trim " + n(i % 7), "فئة " + n(i % 7)) +
               ",\"powertrain\":" + q(i % 5 ? "ice" : "bev") + ",\"market\":" + q(i % 3 ? "IQ" : "GCC") +
               ",\"infotainment\":{\"system\":\"headunit\",\"version\":" + q(n(i % 4)) + "}" +
               ",\"capabilities\":[{\"key\":\"carplay\",\"status\":\"verified\",\"reason\":" + texts("Works", "يعمل") +
               R"(,"verifiedAt":"2024-05-01","source":{"title":"Manual","version":"3","url":"https://example.invalid/m"}},)"
               R"({"key":"apps","status":"unverified"}],)"
               "\"screenAccess\":[{\"type\":\"usb\",\"status\":\"verified\",\"note\":" + texts("Plug in", "وصل") + "}]}";
    }
    out += "],\"codeDefinitions\":[";
    for (int i = 0; i < size.definitions; ++i) {
        if (i) out += ',';
        // Codes run from p3000 to p3999 and then repeat, so 10000 definitions give ten ids to a
        // code; number 9999 gets p3999. The lower case leaves the reader to raise it.
        out += "{\"id\":" + q(fixtureId("def", i)) + ",\"code\":" + q("p" + n(3000 + i % 1000)) +
               ",\"kind\":\"powertrain\",\"scope\":{\"makeId\":" + q(fixtureId("mk", i % size.makes)) + "}" +
               ",\"version\":" + n(1 + i % 3) + ",\"urgency\":" + q(i % 4 ? "info" : "high") +
               ",\"text\":{\"en\":{\"title\":" + q("Cylinder " + n(i % 8) + " misfire") +
               R"(,"meaning":"The engine computer saw misfires.","proves":"Combustion is uneven.",)"
               R"("causes":["Spark plug","Coil","Injector"],"steps":["Swap the coil","Check the plug"],)"
               R"("technician":"Check compression.","translationStatus":"reviewed"},)"
               R"("ar":{"title":"احتراق غير منتظم","meaning":"...","translationStatus":"draft"}},)"
               R"("services":["engine"]})";
    }
    const std::string palette =
        R"({"background":"#F3F0EB","text":"#23273B","action":"#23273B","onAction":"#F3F0EB",)"
        R"("accentSurface":"#C7C2FF","onAccentSurface":"#23273B","divider":"#87849D"})";
    out += "],\"themes\":[";
    for (int i = 0; i < 12; ++i) {
        if (i) out += ',';
        // The first theme alone is marked as default, so a reader should pick "th_0".
        out += "{\"id\":" + q("th_" + n(i)) + ",\"isDefault\":" + (i == 0 ? "true" : "false") +
               ",\"names\":" + texts("Theme", "سمة") + ",\"light\":" + palette + ",\"dark\":" + palette + "}";
    }
    out += "]}";
    return out;
}

}  // namespace records_fixture
