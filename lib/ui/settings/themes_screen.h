#pragma once
// The theme gallery: brightness, the catalog's and the user's own themes, one
// theme per car, the car screen's theme and interface sounds. The page keeps
// nothing; every choice is a controller action whose notification rebuilds it.
#include "lib/controller/facades/settings_facade.h"
#include "lib/core/catalog/themes.h"
#include "toolkit/tk.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace mer {

class SettingsFacade;

class ThemesScreen : public tk::StatelessWidget {
public:
    explicit ThemesScreen(tk::Key key = {}) : tk::StatelessWidget(std::move(key)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
};

// An 84 by 62 sample of a theme in the app's current brightness: its glow,
// pattern and a button, clipped to the theme's box shape. No accessible text.
class ThemePreview : public tk::StatelessWidget {
public:
    explicit ThemePreview(ThemeDef theme, tk::Key key = {}) : tk::StatelessWidget(std::move(key)), theme(std::move(theme)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    ThemeDef theme;
};

// The themes that may be chosen for the car screen: the own themes in their
// kept order, then the catalog's themes of the current car on the car
// surface (the catalog default first).
std::vector<ThemeDef> carScreenThemes(SettingsFacade& app);
// The name shown for the chosen car-screen theme in `lang`; `defaultName`
// when none is chosen or the chosen one is no longer offered.
QString carScreenThemeName(SettingsFacade& app, const QString& lang, const QString& defaultName);

}  // namespace mer
