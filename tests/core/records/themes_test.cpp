/*
 * Checks how theme colours, theme definitions and the catalog's theme list are read from JSON, and
 * which themes a car and a surface are offered. kPalette holds a complete valid palette, and the
 * helpers put it into their JSON so that a case passes or fails on the field it changes. The tests
 * build upward: a palette, then a theme with a light and a dark one, then a bundle whose themes
 * are filtered by themesFor. Refusals show as empty optionals or missing ids, and id lists are
 * compared in order.
 */
#include "lib/core/catalog/catalog.h"
#include "lib/core/catalog/themes.h"
#include "tests/core/records/records_test_util.h"

#include <gtest/gtest.h>

namespace {

using records_test::j;
using namespace mer;

const char* kPalette = R"({"background": "#F3F0EB", "text": "#23273B", "action": "#23273B", "onAction": "#F3F0EB",
    "accentSurface": "#C7C2FF", "onAccentSurface": "#23273B", "divider": "#87849D"})";

// A discarded value means the key is taken out, which lets a case tell a missing key from one that
// is present and null.
rt::Json paletteWith(const char* key, rt::Json value) {
    rt::Json p = j(kPalette);
    if (value.is_discarded())
        p.erase(key);
    else
        p[key] = std::move(value);
    return p;
}

TEST(ThemePalette, AcceptsOnlySixHexDigitsAfterAHash) {
    struct Row {
        const char* what;
        rt::Json value;
        std::optional<quint32> divider;
    };
    // An accepted colour gets an opaque alpha byte in front, so "#87849D" reads as 0xFF87849D.
    // Blanks around the text and lower case are tolerated, while eight digits are refused rather
    // than read as alpha plus colour.
    const Row rows[] = {
        {"upper case", "#87849D", 0xFF87849D},
        {"lower case with blanks", "  #a1b2c3  ", 0xFFA1B2C3},
        {"five digits", "#A1B2C", std::nullopt},
        {"seven digits", "#A1B2C3D", std::nullopt},
        {"eight digits with alpha", "#80A1B2C3", std::nullopt},
        {"no hash", "A1B2C3", std::nullopt},
        {"not hex", "#G1B2C3", std::nullopt},
        {"a number", 0x87849D, std::nullopt},
        {"null", nullptr, std::nullopt},
        {"missing", rt::Json(rt::Json::value_t::discarded), std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const auto p = ThemePalette::tryParse(paletteWith("divider", r.value));
        // A refused palette turns into nullopt here, so one comparison covers both the refusal and
        // the colour read.
        EXPECT_EQ(p ? std::optional(p->divider) : std::nullopt, r.divider);
        if (p) {
            // A key the row left alone must keep its kPalette colour.
            EXPECT_EQ(p->accentSurface, 0xFFC7C2FFu);
        }
    }
    EXPECT_FALSE(ThemePalette::tryParse(j(R"("#FFFFFF")")));
}

// Fills in a side only when its key is missing. A key holding null counts as present, so the null
// "light" case below reaches the reader unchanged.
rt::Json theme(const char* extra) {
    rt::Json t = j(extra);
    if (!t.contains("light")) t["light"] = j(kPalette);
    if (!t.contains("dark")) t["dark"] = j(kPalette);
    return t;
}

TEST(ThemeDef, ReadsFieldsWithTheirDefaults) {
    EXPECT_FALSE(ThemeDef::tryParse(theme(R"({"names": {"en": "No id"}})")));
    EXPECT_FALSE(ThemeDef::tryParse(theme(R"({"id": "t", "dark": {"background": "#000000"}})")));
    EXPECT_FALSE(ThemeDef::tryParse(theme(R"({"id": "t", "light": null})")));

    // The number 5 becomes the text id "5", whereas other values of a wrong type or an unknown
    // word fall back: "Round" to "soft", 3 to "standard", [1, 2] to the full card order and the
    // text "true" to false.
    const auto t = ThemeDef::tryParse(theme(R"({"id": 5, "shape": "Round", "motion": 3, "pattern": "stars",
        "cardOrder": [1, 2], "appliesTo": [], "sounds": {"tap": "snd1"}, "backgroundAssetId": "bg",
        "highContrast": "true"})"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->id, "5");
    EXPECT_EQ(t->shape, "soft");
    EXPECT_EQ(t->motion, "standard");
    EXPECT_EQ(t->pattern, "stars");
    EXPECT_EQ(t->cardOrder, QStringList({"reading", "alerts", "maintenance", "reminder"}));
    // An empty appliesTo is kept as given, unlike an empty cardOrder; the three surfaces checked
    // below stand in when the key is missing.
    EXPECT_TRUE(t->appliesTo.isEmpty());
    EXPECT_EQ(t->tapSound, "snd1");
    EXPECT_EQ(t->backgroundAssetId, "bg");
    EXPECT_FALSE(t->highContrast);

    const auto d = ThemeDef::tryParse(theme(R"({"id": "t", "cardOrder": [], "sounds": "snd", "shape": "leaf",
        "motion": "calm", "pattern": "none"})"));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->cardOrder, ThemeDef::defaultCardOrder());
    EXPECT_EQ(d->appliesTo, QStringList({"phone", "car_app", "simulator"}));
    EXPECT_FALSE(d->tapSound);
    EXPECT_EQ(d->shape, "leaf");
    EXPECT_EQ(d->motion, "calm");
    EXPECT_EQ(d->pattern, "none");
}

TEST(ThemeDef, BuiltInThemeCarriesItsPalettes) {
    const ThemeDef& t = ThemeDef::builtIn();
    EXPECT_EQ(t.id, "th_signet");
    EXPECT_TRUE(t.isDefault);
    EXPECT_EQ(t.names.of(u"ar"), QString::fromUtf8("سيغنت"));
    EXPECT_EQ(t.names.of(u"fr"), "Signet");
    // These are the colours of kPalette in its key order. The dark palette swaps background and
    // text and uses the accent colour for actions.
    EXPECT_EQ(t.light, (ThemePalette{0xFFF3F0EB, 0xFF23273B, 0xFF23273B, 0xFFF3F0EB, 0xFFC7C2FF, 0xFF23273B, 0xFF87849D}));
    EXPECT_EQ(t.dark, (ThemePalette{0xFF23273B, 0xFFF3F0EB, 0xFFC7C2FF, 0xFF23273B, 0xFFC7C2FF, 0xFF23273B, 0xFF87849D}));
    EXPECT_FALSE(t.highContrast);
    EXPECT_FALSE(t.backgroundAssetId || t.tapSound);
    EXPECT_EQ(t.cardOrder, ThemeDef::defaultCardOrder());
    EXPECT_EQ(t.appliesTo, ThemeDef::allSurfaces());
    EXPECT_EQ(t.shape + t.pattern + t.motion, "softtracestandard");
}

QStringList idsOf(const std::vector<ThemeDef>& list) {
    QStringList out;
    for (const ThemeDef& t : list) out << t.id;
    return out;
}

// The loop variable is a reference, so the palettes land in the array itself. They satisfy the
// palette reader and leave the fields given by the test to decide the outcome.
CatalogBundle bundleWithThemes(const char* themesJson) {
    rt::Json themes = j(themesJson);
    for (auto& t : themes) {
        t["light"] = j(kPalette);
        t["dark"] = j(kPalette);
    }
    return CatalogBundle::fromJson(rt::Json{{"themes", themes}});
}

TEST(CatalogBundle, OffersTheDefaultThemeFirstThenThoseTheCarAllows) {
    const CatalogBundle b = bundleWithThemes(R"([
        {"id": "T1", "isDefault": true, "appliesTo": ["phone", "car_app"]},
        {"id": "T2", "appliesTo": ["phone"]},
        {"id": "T3"},
        {"id": "T1", "appliesTo": ["phone"]},
        {"id": "T4", "appliesTo": []}
    ])");
    EXPECT_EQ(b.defaultTheme().id, "T1");

    // themeIds is optional, so a missing list and an empty one differ: the first sets no limit of
    // its own, the second allows nothing beyond the default.
    Variant onlyT3;
    onlyT3.themeIds = QStringList{"T3"};
    Variant noList;
    Variant emptyList;
    emptyList.themeIds = QStringList{};
    struct Row {
        const char* what;
        const Variant* variant;
        const char* surface;
        QStringList ids;
    };
    // T1 leads in each row and its second entry adds no duplicate. With onlyT3 on the phone, T2
    // suits the surface but is not listed, which leaves T1 and T3; nothing applies to "watch",
    // which leaves T1.
    const Row rows[] = {
        {"variant lists T3", &onlyT3, "phone", {"T1", "T3"}},
        {"variant without list", &noList, "phone", {"T1", "T2", "T3"}},
        {"no variant", nullptr, "phone", {"T1", "T2", "T3"}},
        {"empty list", &emptyList, "phone", {"T1"}},
        {"car screen, lists T3", &onlyT3, "car_app", {"T1", "T3"}},
        {"car screen, empty list", &emptyList, "car_app", {"T1"}},
        {"unknown surface", nullptr, "watch", {"T1"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(idsOf(b.themesFor(r.variant, r.surface)), r.ids);
    }
    EXPECT_EQ(idsOf(b.themesFor(nullptr)), QStringList({"T1", "T2", "T3"}));
}

TEST(CatalogBundle, FallsBackToTheBuiltInThemeAndAlwaysOffersOtherDefaults) {
    // Neither theme is marked as default, so the built-in one leads. B is left out because it
    // applies to the car screen alone.
    const CatalogBundle none = bundleWithThemes(R"([{"id": "A"}, {"id": "B", "appliesTo": ["car_app"]}])");
    EXPECT_EQ(none.defaultTheme().id, "th_signet");
    EXPECT_EQ(idsOf(none.themesFor(nullptr)), QStringList({"th_signet", "A"}));
    EXPECT_EQ(CatalogBundle::empty().themesFor(nullptr).size(), 1u);

    const CatalogBundle two = bundleWithThemes(R"([
        {"id": "D1", "isDefault": true, "appliesTo": ["car_app"]},
        {"id": "X"},
        {"id": "D2", "isDefault": true}
    ])");
    // The empty list shuts out X, which applies everywhere but is not a default.
    Variant empty;
    empty.themeIds = QStringList{};
    // The first default leads even where it does not apply; the second is offered too.
    EXPECT_EQ(idsOf(two.themesFor(&empty, "phone")), QStringList({"D1", "D2"}));

    // A theme that fails its reader is dropped from the catalog.
    const CatalogBundle broken = CatalogBundle::fromJson(
        j(R"({"themes": [{"id": "bad", "light": {}, "dark": {}}, {"light": 1}]})"));
    EXPECT_TRUE(broken.themes().empty());
}

}  // namespace
