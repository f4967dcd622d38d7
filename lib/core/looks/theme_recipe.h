#pragma once
// Theme recipes: the few choices a user makes (name, accent, optional action
// colour, the kinds of light and dark ground, the style words) and the two
// palettes derived from them with fixed contrast targets; the way back from
// a theme to a recipe; the stored and sent body; theme suggestions for a car;
// the dominant colour of a photo.
#include "lib/core/catalog/themes.h"
#include "runtime/json.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace mer {

struct ThemeRecipe {
    QString name;
    quint32 accent = 0xFFC7C2FF;
    std::optional<quint32> action;            // none: the accent is the action
    QString lightGround = QStringLiteral("paper");  // paper, white, cool, tinted
    QString darkGround = QStringLiteral("navy");    // navy, charcoal, black, tinted
    QString shape = QStringLiteral("soft");
    QString pattern = QStringLiteral("trace");
    QString motion = QStringLiteral("standard");

    // What copyWith replaces; an unset field is kept. `action` set to none
    // clears an explicit action; left unset it keeps it (also when the
    // accent changes). The grounds cannot be changed here.
    struct Changes {
        std::optional<QString> name;
        std::optional<quint32> accent;
        std::optional<std::optional<quint32>> action;
        std::optional<QString> shape;
        std::optional<QString> pattern;
        std::optional<QString> motion;
    };
    ThemeRecipe copyWith(const Changes& changes) const;

    // The light (dark false) or dark palette.
    ThemePalette palette(bool dark) const;
    // A user theme with this id: both names the recipe's name, the default
    // card order and surfaces, the recipe's style words.
    ThemeDef toTheme(const QString& id) const;
    // {"name", "light", "dark", "shape", "pattern", "motion"}, the palette
    // colours as hexOf texts: the body own themes keep and send.
    rt::Json toBody() const;
    // The recipe nearest to an existing theme; `name` is the theme's name in
    // the current language.
    static ThemeRecipe read(const ThemeDef& def, const QString& name);

    bool operator==(const ThemeRecipe&) const = default;
};

// "#" and six upper-case hexadecimal digits of red, green and blue.
QString hexOf(quint32 colour);

struct ThemeSuggestion {
    // "photo", "body_suv", "body_pickup", "body_hatchback", "body_sedan",
    // "power_bev", "power_hybrid", "power_ice" or "model".
    QString id;
    ThemeRecipe recipe;  // with an empty name
    bool operator==(const ThemeSuggestion&) const = default;
};

// Photo, body, powertrain and model recipes, in that order; always at least
// the body recipe.
std::vector<ThemeSuggestion> suggestThemes(const std::optional<QString>& bodyStyle,
                                           const std::optional<QString>& modelText,
                                           std::optional<quint32> photoColor,
                                           const std::optional<QString>& powertrain);

// The characteristic colour of RGBA pixel bytes (four bytes a pixel; an
// incomplete last pixel is ignored), or none when no pixel counts.
std::optional<quint32> dominantColor(const QByteArray& rgba);

}  // namespace mer
