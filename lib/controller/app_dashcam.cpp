// The dashcam's start-up wiring and the car name it keeps with each clip.
#include "lib/controller/app_controller.h"

#include "lib/core/dashcam/dashcam.h"
#include "lib/core/dashcam/drive_api.h"

#include <memory>
#include <utility>

namespace mer {

// The title follows the app's language through localeCode(). With no current vehicle the result is
// a null QString, so callers must expect an empty name.
QString AppController::dashCarName() const {
    const std::optional<Vehicle> v = currentVehicle();
    if (!v) return QString();
    return d_.vehicleTitler->title(*v, localeCode());
}

namespace {

class NicknameTitler final : public VehicleTitler {
public:
    QString title(const Vehicle& v, const QString&) override {
        // The nickname is trimmed only for the blank test: " Red " comes back with its spaces,
        // while "   " gives an empty title.
        return v.nickname && !v.nickname->trimmed().isEmpty() ? *v.nickname : QString();
    }
};

}  // namespace

VehicleTitler& AppController::nicknameTitler() {
    // Built on the first call and shared by later ones, so the returned reference stays valid
    // until the program's static objects are destroyed.
    static NicknameTitler titler;
    return titler;
}

rt::Task<void> AppController::startDashCam(QString supportFolder) {
    DashCam& dc = *dashcam_;
    co_await wireDashCam(dc, std::make_shared<GoogleDriveAccount>(*d_.kv), std::move(supportFolder));
}

}  // namespace mer
