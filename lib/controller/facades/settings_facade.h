#pragma once
// Settings: the language, the themes (chosen, own, per car, of the car
// screen) and the sounds.
#include "lib/controller/facades/garage_facade.h"
#include "lib/core/catalog/themes.h"
#include "runtime/task.h"

#include <QString>
#include <optional>
#include <vector>

namespace mer {

class OwnThemes;
struct ThemeRecipe;
struct ThemeSuggestion;

class SettingsFacade : public virtual GarageFacade {
public:
    virtual const QString& localeChoice() const = 0;
    virtual rt::Task<void> setLocaleChoice(QString code) = 0;
    virtual const QString& themeMode() const = 0;
    virtual rt::Task<void> setThemeMode(QString mode) = 0;
    virtual ThemeDef activeTheme() const = 0;
    virtual std::vector<ThemeDef> availableThemes() const = 0;
    virtual rt::Task<void> setTheme(QString id) = 0;
    virtual const std::optional<QString>& themeId() const = 0;
    virtual bool themePerCar() const = 0;
    virtual rt::Task<void> setThemePerCar(bool on) = 0;
    virtual rt::Task<void> restoreDefaultTheme() = 0;
    virtual bool uiSounds() const = 0;
    virtual rt::Task<void> setUiSounds(bool on) = 0;
    virtual bool themeHasSound() const = 0;
    virtual rt::Task<bool> playTapSound(bool preview = false) = 0;
    virtual std::optional<QString> carThemeId() = 0;
    virtual rt::Task<void> setCarTheme(std::optional<QString> themeId) = 0;
    virtual std::vector<ThemeSuggestion> themeSuggestions(std::optional<quint32> photoColor) const = 0;
    virtual OwnThemes& ownThemes() = 0;
    virtual rt::Task<QString> saveOwnTheme(ThemeRecipe recipe, std::optional<QString> id = std::nullopt) = 0;
    virtual rt::Task<void> deleteOwnTheme(QString id) = 0;
    // The switch for centre offers and news sent as push messages.
    virtual bool pushOffers() const = 0;
    virtual rt::Task<void> setPushOffers(bool on) = 0;
    // The theme suggestion of a car, once turned down.
    virtual bool themeSuggestionDismissed(const QString& vehicleId) const = 0;
    virtual rt::Task<void> dismissThemeSuggestion(QString vehicleId) = 0;

protected:
    ~SettingsFacade() = default;
};

}  // namespace mer
