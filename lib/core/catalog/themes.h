#pragma once
// Colour themes: the ones the catalog offers, the user's own, and the
// built-in theme used when the catalog marks none as default.
#include "lib/core/base/json_view.h"
#include "lib/core/base/localized_text.h"
#include "runtime/json.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace mer {

// Seven opaque colours (0xAARRGGBB, alpha always 0xFF) of one brightness.
struct ThemePalette {
    quint32 background = 0xFF000000;
    quint32 text = 0xFF000000;
    quint32 action = 0xFF000000;
    quint32 onAction = 0xFF000000;
    quint32 accentSurface = 0xFF000000;
    quint32 onAccentSurface = 0xFF000000;
    quint32 divider = 0xFF000000;

    // An object whose seven keys each hold "#" and six hexadecimal digits
    // (either case, blanks around allowed); absent when any is missing,
    // not a text or malformed, or when the value is not an object.
    static std::optional<ThemePalette> tryParse(JsonView value);

    bool operator==(const ThemePalette&) const = default;
};

struct ThemeDef {
    static constexpr std::array<const char16_t*, 5> kShapes = {u"soft", u"round", u"sharp", u"cut", u"leaf"};
    static constexpr std::array<const char16_t*, 8> kPatterns = {u"trace", u"waves", u"reeds", u"dunes",
                                                                 u"bricks", u"stars", u"weave", u"none"};
    static constexpr std::array<const char16_t*, 3> kMotions = {u"standard", u"calm", u"lively"};
    static QStringList defaultCardOrder();  // reading, alerts, maintenance, reminder
    static QStringList allSurfaces();       // phone, car_app, simulator

    QString id;
    bool isDefault = false;
    LocalizedText names;
    ThemePalette light;
    ThemePalette dark;
    bool highContrast = false;
    std::optional<QString> backgroundAssetId;  // a catalog asset id
    std::optional<QString> tapSound;           // a catalog asset id ("sounds"."tap")
    QStringList cardOrder = defaultCardOrder();
    QStringList appliesTo = allSurfaces();
    QString shape = QStringLiteral("soft");
    QString pattern = QStringLiteral("trace");
    QString motion = QStringLiteral("standard");

    // Absent when "id" is absent or either palette fails. A shape, pattern
    // or motion outside its list (case matters) reads as the first one.
    static std::optional<ThemeDef> tryParse(JsonView object);
    // The theme in force when the catalog marks none as default.
    static const ThemeDef& builtIn();

    bool operator==(const ThemeDef&) const = default;
};

}  // namespace mer
