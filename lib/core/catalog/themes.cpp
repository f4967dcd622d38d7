/*
 * Reads themes from catalog JSON and picks the ones to offer for a car and a surface. Parsing is
 * strict about the id and the colours, where one bad value drops the whole theme, and lenient
 * about the rest, which falls back to defaults. defaultTheme always has an answer, the built-in
 * theme at worst, and themesFor builds its list around that answer.
 */
#include "lib/core/catalog/themes.h"

#include "lib/core/catalog/catalog.h"
#include "lib/core/base/json_view.h"

namespace mer {

namespace themes_impl {

// Measures the trimmed text, so "#23273B" with blanks around it gives 0xFF23273B, while the short
// form "#FFF" fails on its length.
std::optional<quint32> colourOf(JsonView v) {
    const std::optional<QString> text = v.text();
    if (!text) return std::nullopt;
    const QString s = text->trimmed();
    if (s.size() != 7 || s[0] != u'#') return std::nullopt;
    quint32 rgb = 0;
    for (qsizetype i = 1; i < 7; ++i) {
        const char16_t c = s[i].unicode();
        int d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        else
            return std::nullopt;
        rgb = (rgb << 4) | quint32(d);
    }
    return 0xFF000000u | rgb;
}

// The first item of the list doubles as the fallback, so reordering kShapes, kPatterns or kMotions
// changes what an unknown value reads as.
template <std::size_t N>
QString choiceOf(JsonView v, const std::array<const char16_t*, N>& allowed) {
    if (const std::optional<QString> s = v.text()) {
        for (const char16_t* a : allowed)
            if (*s == QStringView(a)) return *s;
    }
    return QString::fromUtf16(allowed[0]);
}

bool containsText(const QStringList& list, const QString& s) { return list.contains(s); }

}  // namespace themes_impl

std::optional<ThemePalette> ThemePalette::tryParse(JsonView value) {
    if (!value.isObject()) return std::nullopt;
    ThemePalette p;
    struct Slot {
        const char* key;
        quint32 ThemePalette::*field;
    };
    // A colour added to ThemePalette needs a row here too; without one it would stay opaque black
    // and tryParse would still succeed.
    static constexpr Slot kSlots[] = {
        {"background", &ThemePalette::background},       {"text", &ThemePalette::text},
        {"action", &ThemePalette::action},               {"onAction", &ThemePalette::onAction},
        {"accentSurface", &ThemePalette::accentSurface}, {"onAccentSurface", &ThemePalette::onAccentSurface},
        {"divider", &ThemePalette::divider},
    };
    for (const Slot& s : kSlots) {
        auto c = themes_impl::colourOf(value[s.key]);
        if (!c) return std::nullopt;
        p.*(s.field) = *c;
    }
    return p;
}

QStringList ThemeDef::defaultCardOrder() {
    return {QStringLiteral("reading"), QStringLiteral("alerts"), QStringLiteral("maintenance"),
            QStringLiteral("reminder")};
}

QStringList ThemeDef::allSurfaces() {
    return {QStringLiteral("phone"), QStringLiteral("car_app"), QStringLiteral("simulator")};
}

std::optional<ThemeDef> ThemeDef::tryParse(JsonView object) {
    auto light = ThemePalette::tryParse(object["light"]);
    auto dark = ThemePalette::tryParse(object["dark"]);
    auto id = object["id"].str();
    if (!light || !dark || !id) return std::nullopt;
    ThemeDef t;
    t.id = *id;
    t.isDefault = object["isDefault"].flag();
    t.names = object["names"].localized();
    t.light = *light;
    t.dark = *dark;
    t.highContrast = object["highContrast"].flag();
    t.backgroundAssetId = object["backgroundAssetId"].str();
    if (const JsonView sounds = object["sounds"]; sounds.isObject()) t.tapSound = sounds["tap"].str();
    const QStringList cards = object["cardOrder"].strList();
    t.cardOrder = cards.isEmpty() ? defaultCardOrder() : cards;
    // Unlike the card order, an empty list found here is kept, and themesFor then offers the theme
    // only if it is the default.
    if (auto applies = object["appliesTo"].strListOrAbsent()) t.appliesTo = *applies;
    t.shape = themes_impl::choiceOf(object["shape"], kShapes);
    t.pattern = themes_impl::choiceOf(object["pattern"], kPatterns);
    t.motion = themes_impl::choiceOf(object["motion"], kMotions);
    return t;
}

const ThemeDef& ThemeDef::builtIn() {
    static const ThemeDef kSignet = [] {
        ThemeDef t;
        t.id = QStringLiteral("th_signet");
        t.isDefault = true;
        t.names = LocalizedText({{QStringLiteral("ar"), QString::fromUtf8("سيغنت")},
                                 {QStringLiteral("en"), QStringLiteral("Signet")}});
        // Values follow the field order of ThemePalette: background, text, action, onAction,
        // accentSurface, onAccentSurface, divider.
        t.light = ThemePalette{0xFFF3F0EB, 0xFF23273B, 0xFF23273B, 0xFFF3F0EB, 0xFFC7C2FF, 0xFF23273B, 0xFF87849D};
        t.dark = ThemePalette{0xFF23273B, 0xFFF3F0EB, 0xFFC7C2FF, 0xFF23273B, 0xFFC7C2FF, 0xFF23273B, 0xFF87849D};
        return t;
    }();
    return kSignet;
}

// The first marked theme wins when several are. The reference may point into this bundle, so it
// must not outlive it.
const ThemeDef& CatalogBundle::defaultTheme() const {
    for (const ThemeDef& t : themes_)
        if (t.isDefault) return t;
    return ThemeDef::builtIn();
}

std::vector<ThemeDef> CatalogBundle::themesFor(const Variant* variant, const QString& surface) const {
    const ThemeDef& def = defaultTheme();
    // The default goes first and skips the surface and variant checks, so the list is never empty.
    std::vector<ThemeDef> out{def};
    for (const ThemeDef& t : themes_) {
        if (t.id == def.id) continue;
        if (!themes_impl::containsText(t.appliesTo, surface)) continue;
        // A variant without a themeIds list takes every theme of the surface; with a list, even an
        // empty one, only listed themes and those marked default pass.
        if (t.isDefault || !variant || !variant->themeIds || variant->themeIds->contains(t.id)) out.push_back(t);
    }
    return out;
}

}  // namespace mer
