#pragma once
// The app's light and dark themes, made from the active theme's palettes and
// style words, and the five languages of the app with their toolkit labels.
#include "lib/core/catalog/themes.h"
#include "lib/ui/kit/style.h"
#include "toolkit/app.h"
#include "toolkit/localizations.h"
#include "toolkit/paint/shapes.h"
#include "toolkit/theme.h"

#include <QStringList>
#include <optional>
#include <vector>

namespace mer {

// The text face of the app.
inline constexpr char kAppFont[] = "IBMPlexSansArabic";

// The settings of the standard components, carried by the theme as an
// extension for the controls that draw them.
struct AppComponentThemes {
    struct Button {
        tk::Color background, foreground, disabledBackground, disabledForeground, icon;
        std::optional<tk::BorderSide> side;
        double minWidth = 64, minHeight = 0;
        tk::ShapeBorder shape;
        tk::TextStyle text;
        bool operator==(const Button&) const = default;
    };
    struct Field {
        tk::Color fill;
        double radius = 18;
        tk::BorderSide border, focusedBorder;
        tk::Color label, hint, prefixIcon, suffixIcon;
        bool operator==(const Field&) const = default;
    };
    struct Surface {
        tk::Color background;
        tk::ShapeBorder shape;
        bool operator==(const Surface&) const = default;
    };

    // App bar.
    tk::Color appBarBackground, appBarForeground;
    double toolbarHeight = 64;
    bool centerTitle = true;
    tk::TextStyle appBarTitle;
    SystemBarStyle systemBars;
    double ringIconSize = 40;
    // Card, divider, list tile, icons.
    Surface card;
    tk::Color dividerColor;
    double dividerSpace = 1, dividerThickness = 1;
    tk::ShapeBorder listTileShape;
    tk::Color listTileIcon, listTileText, icon;
    // Buttons.
    Button filled, outlined, text, floating;
    // Text fields.
    Field field;
    // Snack bar, bottom sheet, dialog, popup menu.
    Surface snackBar;
    tk::Color snackBarText;
    Surface bottomSheet;
    tk::Color dragHandle;
    Surface dialog;
    Surface popupMenu;
    // Progress indicators.
    tk::Color progress, progressTrack;

    bool operator==(const AppComponentThemes&) const = default;
};

// The corner radius of text fields for a shape word.
double fieldRadius(const QString& shape);

// The theme of one brightness: colour scheme from the look of `palette`, the
// app's font and text styles, the style and MerLook extensions and the
// component settings.
tk::ThemeData buildTheme(const ThemePalette& palette, tk::Brightness brightness, const MerStyle& style,
                         bool highContrast = false);

// The theme mode of the setting: "light", "dark", anything else follows the system.
tk::ThemeMode themeModeOf(const std::optional<QString>& setting);

// The toolkit's delegates for the app: for "ckb" the Arabic labels and
// direction, then the toolkit's own for the other languages.
std::vector<tk::DelegatePtr> toolkitDelegates();
// The app's delegates in order: its text table, then the toolkit's.
std::vector<tk::DelegatePtr> appDelegates();
// The supported locales in the order of appLanguages() (lib/l10n/languages.h).
std::vector<tk::Locale> supportedLocales();

}  // namespace mer
