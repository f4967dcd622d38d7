// The trouble-code lookup over a small catalog: normalising, the O-for-zero
// suggestion, scope, powertrain, level, exact code, control unit and kind.
#include "lib/core/diagnosis/code_lookup.h"
#include "tests/core/diagnosis/diag_fixture.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace code_lookup_test {

using diagtest::js;
using mer::CatalogBundle;
using mer::VehicleContext;

// The table pins the order of work: spaces and hyphens go and letters are uppercased first, and
// only then is the shape judged. "P0420-1B" becomes "P04201B", which splits into five characters
// plus a two-character suffix. "P04201" has one character too many for a base and one too few for
// a suffix, so it gets neither. The first letter X and the non-hex G also rule out a base, while
// the A in "PA420" is accepted.
TEST(NormalizeCode, FullBaseAndSuffix) {
    struct Case {
        const char* in;
        const char* full;
        const char* base;
        const char* suffix;
    };
    const Case cases[] = {
        {"  p0-420 ", "P0420", "P0420", nullptr}, {"P0420-1B", "P04201B", "P0420", "1B"},
        {"P04201", "P04201", nullptr, nullptr},   {"u 0100", "U0100", "U0100", nullptr},
        {"X0420", "X0420", nullptr, nullptr},     {"", "", nullptr, nullptr},
        {"P0G20", "P0G20", nullptr, nullptr},     {"pa420", "PA420", "PA420", nullptr},
    };
    for (const Case& c : cases) {
        const auto n = mer::normalizeCode(QString::fromUtf8(c.in));
        EXPECT_EQ(n.full, QString::fromLatin1(c.full)) << c.in;
        // A null pointer in the table means the optional must be absent, so a base that is present
        // but empty would fail here.
        EXPECT_EQ(n.base, c.base ? std::optional<QString>(QString::fromLatin1(c.base)) : std::nullopt) << c.in;
        EXPECT_EQ(n.suffix, c.suffix ? std::optional<QString>(QString::fromLatin1(c.suffix)) : std::nullopt) << c.in;
    }
}

// The suffix is dropped from the key, so "p0420-1b" and "P0420" share one. Text without a
// recognisable base, such as " 1a2b ", still yields a key: its cleaned, uppercased form.
TEST(CodeLookupKey, BaseCodeElseTheWholeText) {
    EXPECT_EQ(mer::codeLookupKey(QStringLiteral("p0420-1b")), QStringLiteral("P0420"));
    EXPECT_EQ(mer::codeLookupKey(QStringLiteral(" 1a2b ")), QStringLiteral("1A2B"));
}

// Both letters O in "PO42O" become zeros, giving P0420. "O0420" has its O in the first position,
// which is never replaced, so nothing changes and nothing is suggested. "POX20" does contain an O
// to replace, but P0X20 would still not be a code because of the X.
TEST(OZeroSuggestion, OnlyAfterTheFirstCharacter) {
    EXPECT_EQ(mer::oZeroSuggestion(QStringLiteral("PO42O"))->correctedCode, QStringLiteral("P0420"));
    EXPECT_FALSE(mer::oZeroSuggestion(QStringLiteral("O0420")));
    EXPECT_FALSE(mer::oZeroSuggestion(QStringLiteral("P0420")));
    EXPECT_FALSE(mer::oZeroSuggestion(QStringLiteral("O")));
    EXPECT_FALSE(mer::oZeroSuggestion(QStringLiteral("POX20")));
}

// Makes mk1 and mk2; model mo1 of mk1 with variants va1 (phev) and va2 (no
// powertrain); model mo2 of mk2.
CatalogBundle catalog(const char* definitions) {
    // The argument is pasted in as raw JSON text and the outer object is closed after it, so it
    // must be a complete array; "[]" gives a catalog with vehicles only. Variant va3 of mo2 is the
    // one car here with the powertrain ice.
    const std::string text = std::string(R"({"revision": 1,
        "makes": [{"id": "mk1"}, {"id": "mk2"}],
        "models": [{"id": "mo1", "makeId": "mk1"}, {"id": "mo2", "makeId": "mk2"}],
        "variants": [{"id": "va1", "modelId": "mo1", "powertrain": "phev"}, {"id": "va2", "modelId": "mo1"},
                     {"id": "va3", "modelId": "mo2", "powertrain": "ice"}],
        "codeDefinitions": )") + definitions + "}";
    return CatalogBundle::fromJson(js(text));
}

// No fallback powertrain is passed, so a variant without one, such as va2, gives a context without
// one.
VehicleContext ctx(const CatalogBundle& b, const char* variant) {
    return VehicleContext::fromVariant(b, QString::fromLatin1(variant));
}

TEST(VehicleContextFromVariant, KnownAndUnknownVariants) {
    const auto b = catalog("[]");
    // The variant row names only its model, so the make has to be found through it: va1 leads to
    // mo1, and mo1 to mk1.
    EXPECT_EQ(ctx(b, "va1"), (VehicleContext{QStringLiteral("mk1"), QStringLiteral("mo1"), QStringLiteral("va1"),
                                              QStringLiteral("phev")}));
    // A known variant keeps its own (absent) powertrain.
    EXPECT_EQ(VehicleContext::fromVariant(b, QStringLiteral("va2"), QStringLiteral("bev")).powertrain, std::nullopt);
    // An unknown variant keeps its id and takes the caller's powertrain, but make and model stay
    // absent because there is no row to follow.
    EXPECT_EQ(VehicleContext::fromVariant(b, QStringLiteral("zz"), QStringLiteral("bev")),
              (VehicleContext{std::nullopt, std::nullopt, QStringLiteral("zz"), QStringLiteral("bev")}));
}

// The null string for a missing explanation equals what fromLatin1 makes of a null title in the
// table, so one comparison serves matched and unmatched cases.
QString titleOf(const mer::ExplainResult& r) { return r.explanation ? r.explanation->title : QString(); }

TEST(LookupCode, Resolution) {
    // Rows sharing a code are rivals and each group tests one tie-break. "g" and "g2" are spelled
    // differently but normalise to the same P0420, leaving the version to decide. "va" has text in
    // French only, and "notext" has the higher version but no text at all.
    const auto b = catalog(R"([
        {"id": "g",   "code": "p0420",   "version": 1, "text": {"en": {"title": "generic"}}},
        {"id": "g2",  "code": "P0-420",  "version": 5, "text": {"en": {"title": "generic v5"}}},
        {"id": "sfx", "code": "P04201B", "version": 1, "text": {"en": {"title": "with suffix"}}},
        {"id": "mk",  "code": "P0420", "scope": {"makeId": "mk1"}, "text": {"en": {"title": "make"}}},
        {"id": "mo",  "code": "P0430", "scope": {"modelId": "mo1"}, "version": 9, "text": {"en": {"title": "model"}}},
        {"id": "va",  "code": "P0430", "scope": {"variantId": "va1"}, "version": 1, "text": {"fr": {"title": "variante"}}},
        {"id": "bev", "code": "P0A80", "scope": {"powertrains": ["bev"]}, "text": {"en": {"title": "hv battery"}}},
        {"id": "none", "code": "P0A81", "scope": {"powertrains": []}, "text": {"en": {"title": "no car"}}},
        {"id": "ecm", "code": "U0100", "scope": {"ecu": "ECM"}, "text": {"en": {"title": "ecm"}}},
        {"id": "tcm", "code": "U0100", "scope": {"ecu": "TCM"}, "text": {"en": {"title": "tcm"}}},
        {"id": "abs", "code": "C0035", "scope": {"ecu": "ABS"}, "text": {"en": {"title": "abs"}}},
        {"id": "any", "code": "C0035", "text": {"en": {"title": "any unit"}}},
        {"id": "k1",  "code": "B1000", "kind": "dtc", "text": {"en": {"title": "dtc"}}},
        {"id": "k2",  "code": "B1000", "kind": "event", "text": {"en": {"title": "event"}}},
        {"id": "notext", "code": "P0500", "version": 3, "text": {}},
        {"id": "text", "code": "P0500", "version": 2, "text": {"en": {"title": "speed"}}}
    ])");
    const VehicleContext none;
    const VehicleContext mk1 = ctx(b, "va2");  // mk1 / mo1, no powertrain
    const VehicleContext phev = ctx(b, "va1");
    const VehicleContext mk2 = ctx(b, "va3");
    // Null for title, needs or level means the result carries none; a null level also skips the
    // level check in the loop.
    struct Case {
        const char* what;
        const char* code;
        std::optional<QString> ecu;
        std::optional<QString> kind;
        VehicleContext vehicle;
        const char* result;
        const char* title;
        const char* needs;
        QStringList options;
        const char* level;
    };
    // Scope outranks version: for va1 the variant row at version 1 beats the model row at version
    // 9. An unknown powertrain excludes nothing, yet a phev is refused a bev code. A unit that
    // fits no row, such as BCM, leaves the choice open instead of emptying it. For C0035 the
    // options list only ABS, since the other row names no unit. P0500 gives no reference because
    // the winning version 3 has no text, and version 2 is not tried in its place.
    const Case cases[] = {
        {"both sides normalised, highest version", "p0420", {}, {}, none, "matched", "generic v5", nullptr, {}, "standard"},
        {"exact suffix wins", "P0420-1B", {}, {}, none, "matched", "with suffix", nullptr, {}, "standard"},
        {"base code when no exact one", "P04201C", {}, {}, none, "matched", "generic v5", nullptr, {}, "standard"},
        {"make beats generic", "P0420", {}, {}, mk1, "matched", "make", nullptr, {}, "make"},
        {"other make ignores it", "P0420", {}, {}, mk2, "matched", "generic v5", nullptr, {}, "standard"},
        {"variant beats higher model version", "P0430", {}, {}, phev, "matched", "variante", nullptr, {}, "variant"},
        {"model only for another variant", "P0430", {}, {}, mk1, "matched", "model", nullptr, {}, "model"},
        {"model code for no car", "P0430", {}, {}, none, "no_reference", nullptr, nullptr, {}, nullptr},
        {"bev code on a phev", "P0A80", {}, {}, phev, "not_applicable", nullptr, nullptr, {}, nullptr},
        {"bev code without powertrain", "P0A80", {}, {}, mk1, "matched", "hv battery", nullptr, {}, "standard"},
        {"empty powertrain list excludes known", "P0A81", {}, {}, mk2, "not_applicable", nullptr, nullptr, {}, nullptr},
        {"units differ", "U0100", {}, {}, none, "ambiguous", nullptr, "ecu", {"ECM", "TCM"}, nullptr},
        {"unit given", "U0100", QStringLiteral(" tcm "), {}, none, "matched", "tcm", nullptr, {}, "standard"},
        {"unknown unit keeps all", "U0100", QStringLiteral("BCM"), {}, none, "ambiguous", nullptr, "ecu", {"ECM", "TCM"}, nullptr},
        {"unit and none", "C0035", {}, {}, none, "ambiguous", nullptr, "ecu", {"ABS"}, nullptr},
        {"kinds differ", "B1000", {}, {}, none, "ambiguous", nullptr, "kind", {"dtc", "event"}, nullptr},
        {"kind given", "B1000", {}, QStringLiteral("event"), none, "matched", "event", nullptr, {}, "standard"},
        {"empty kind filters nothing", "B1000", {}, QString(), none, "ambiguous", nullptr, "kind", {"dtc", "event"}, nullptr},
        {"first without text", "P0500", {}, {}, none, "no_reference", nullptr, nullptr, {}, nullptr},
        {"unknown code", "P0999", {}, {}, none, "no_reference", nullptr, nullptr, {}, nullptr},
        {"empty code", "  ", {}, {}, none, "no_reference", nullptr, nullptr, {}, nullptr},
    };
    for (const Case& c : cases) {
        const auto r = mer::lookupCode(b, QString::fromLatin1(c.code), QStringLiteral("en"), c.ecu, c.kind, c.vehicle);
        EXPECT_EQ(r.result, QString::fromLatin1(c.result)) << c.what;
        EXPECT_EQ(titleOf(r), QString::fromLatin1(c.title)) << c.what;
        EXPECT_EQ(r.needsField, c.needs ? std::optional<QString>(QString::fromLatin1(c.needs)) : std::nullopt) << c.what;
        EXPECT_EQ(r.options, c.options) << c.what;
        EXPECT_TRUE(r.offline) << c.what;
        // The level is read through the explanation, which exists only for a match, so the guard
        // must stay for the cases without one.
        if (c.level) EXPECT_EQ(r.explanation->matchLevel, QString::fromLatin1(c.level)) << c.what;
        // Ambiguous, not_applicable and no_reference results must not carry an explanation, even
        // when candidate rows were found.
        EXPECT_EQ(r.explanation.has_value(), r.result == QStringLiteral("matched")) << c.what;
    }
    // The suggestion is offered but not applied: P0420 is in the catalog, yet the result stays
    // no_reference and the normalised code keeps its letters O.
    const auto r = mer::lookupCode(b, QStringLiteral("PO42O"), QStringLiteral("en"));
    EXPECT_EQ(r.result, QStringLiteral("no_reference"));
    EXPECT_EQ(r.normalizedCode, QStringLiteral("PO42O"));
    EXPECT_EQ(r.suggestion->correctedCode, QStringLiteral("P0420"));
    // The exact row for P04201B wins here, and base and suffix are still reported separately.
    const auto s = mer::lookupCode(b, QStringLiteral("P0420-1B"), QStringLiteral("en"));
    EXPECT_EQ(s.baseCode, QStringLiteral("P0420"));
    EXPECT_EQ(s.suffix, QStringLiteral("1B"));
    EXPECT_EQ(s.normalizedCode, QStringLiteral("P04201B"));
    EXPECT_EQ(mer::lookupCode(CatalogBundle::empty(), QStringLiteral("P0420"), QStringLiteral("en")).result,
              QStringLiteral("no_reference"));
}

}  // namespace code_lookup_test
