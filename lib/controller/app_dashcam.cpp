// The dashcam's start-up wiring and the car name it keeps with each clip.
#include "lib/controller/app_controller.h"

#include "lib/core/dashcam/dashcam.h"
#include "lib/core/dashcam/drive_api.h"

#include <memory>
#include <utility>

namespace mer {

QString AppController::dashCarName() const {
    const std::optional<Vehicle> v = currentVehicle();
    if (!v) return QString();
    if (vehicleTitler) return vehicleTitler(*v, localeCode());
    if (v->nickname && !v->nickname->trimmed().isEmpty()) return *v->nickname;
    return QString();
}

rt::Task<void> AppController::startDashCam(QString supportFolder) {
    DashCam& dc = *dashcam_;
    const rt::LiveToken alive = live_.token();
    dc.carName = [this, alive] { return alive ? dashCarName() : QString(); };
    auto w = wireDashCam(dc, std::make_shared<GoogleDriveAccount>(*d_.kv), std::move(supportFolder));
    co_await std::move(w);
}

}  // namespace mer
