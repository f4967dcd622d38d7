// The theme of the in-car screen, chosen in the theme gallery.
#include "lib/controller/app_controller.h"

#include "lib/core/service/api_errors.h"

#include <utility>

namespace mer {

namespace {

// Sends the own themes and the car theme; without a connection they wait for
// the next sync of the own themes.
rt::Task<void> pushThemes(FeatureHooks::Step sync, rt::LiveToken alive, AppController* app) {
    try {
        auto run = sync();
        co_await std::move(run);
    } catch (const NetworkException&) {
    }
    if (alive) app->touch();
}

}  // namespace

rt::Task<void> AppController::setCarTheme(std::optional<QString> themeId) {
    const rt::LiveToken alive = live_.token();
    if (d_.hooks.chooseCarTheme) {
        auto choose = d_.hooks.chooseCarTheme(std::move(themeId));
        co_await std::move(choose);
        if (!alive) co_return;
    }
    notifyListeners();
    if (token() && d_.hooks.syncOwnThemes) rt::spawn(pushThemes(d_.hooks.syncOwnThemes, live_.token(), this));
}

}  // namespace mer
