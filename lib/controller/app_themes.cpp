// The own-theme actions of the controller: saving, deleting and the in-car
// choice, each followed by a push of the own themes in the background, and
// the theme suggestions of the current car.
#include "lib/controller/app_controller.h"
#include "lib/core/base/uuid.h"
#include "lib/core/catalog/catalog.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/looks/own_themes.h"
#include "lib/core/service/api_errors.h"
#include "runtime/task.h"

#include <utility>

namespace mer {

OwnThemes& AppController::ownThemes() {
    if (!ownThemes_) ownThemes_ = std::make_unique<OwnThemes>(*api_, *d_.kv);
    return *ownThemes_;
}

rt::Task<QString> AppController::saveOwnTheme(ThemeRecipe recipe, std::optional<QString> id) {
    co_await rt::ownedBy(live_.token());
    const QString localId = id ? *id : newUuid();
    {
        auto put = ownThemes().put(localId, std::move(recipe));
        co_await std::move(put);
    }
    {
        co_await setTheme(QStringLiteral("my_") + localId);
    }
    startThemePush();
    co_return localId;
}

rt::Task<void> AppController::deleteOwnTheme(QString id) {
    co_await rt::ownedBy(live_.token());
    auto remove = ownThemes().remove(std::move(id));
    co_await std::move(remove);
    notifyAreas({AppArea::settings});
    startThemePush();
}

std::optional<QString> AppController::carThemeId() { return ownThemes().car(); }

rt::Task<void> AppController::setCarTheme(std::optional<QString> themeId) {
    co_await rt::ownedBy(live_.token());
    co_await ownThemes().chooseForCar(std::move(themeId));
    notifyAreas({AppArea::settings});
    startThemePush();
}

rt::Task<void> AppController::pushThemes() {
    // Started through startThemePush, so the controller is alive on entry.
    co_await rt::ownedBy(live_.token());
    if (!token()) co_return;
    try {
        auto sync = ownThemes().sync();
        co_await std::move(sync);
    } catch (const NetworkException&) {
        // Offline: the changes stay pending for the next run.
    }
    notifyAreas({AppArea::settings});
}

void AppController::startThemePush() {
    rt::spawn([](AppController* self, rt::LiveToken alive) -> rt::Task<void> {
        if (!alive) co_return;
        co_await self->pushThemes();
    }(this, live_.token()));
}

std::vector<ThemeSuggestion> AppController::themeSuggestions(std::optional<quint32> photoColor) const {
    const auto vehicle = currentVehicle();
    if (!vehicle) return {};
    std::optional<QString> bodyStyle;
    std::optional<QString> modelText;
    if (const Variant* variant = currentVariant()) {
        if (const CarModel* model = catalog_->bundle().model(variant->modelId)) bodyStyle = model->bodyStyle;
        modelText = variant->modelId;
    } else if (vehicle->unknownVariant) {
        modelText = vehicle->unknownVariant->modelText;
    }
    return suggestThemes(bodyStyle, modelText, photoColor, currentPowertrain());
}

}  // namespace mer
