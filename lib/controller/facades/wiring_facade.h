#pragma once
// The wiring book's screens: the browser's kept choices, the community's
// placement fixes and the reports of a wrongly placed part, and the car
// diagrams of the service.
#include "lib/controller/facades/garage_facade.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace mer::wiring {
class WiringChoices;
struct CarDiagrams;
struct WiringCar;
}  // namespace mer::wiring

namespace mer {

class WiringFacade : public virtual GarageFacade {
public:
    virtual wiring::WiringChoices wiringChoices() = 0;
    // Puts the kept placement fixes in force (once a run), and fetches the
    // published ones when due: true when new ones came.
    virtual void useKeptWiringFixes() = 0;
    virtual rt::Task<bool> refreshWiringFixes() = 0;
    // Reports a part the map places wrongly: moved to `zone`, or absent
    // without one; from the workshop when the app works at one.
    virtual rt::Task<void> sendWiringFix(wiring::WiringCar car, QString note, QString part,
                                         std::optional<QByteArray> photo, std::optional<qint64> yearFrom,
                                         std::optional<qint64> yearTo, std::optional<QString> zone) = 0;
    // The service's diagrams of a model or variant and year.
    virtual rt::Task<wiring::CarDiagrams> carDiagrams(std::optional<QString> modelId, std::optional<QString> variantId,
                                                      std::optional<int> year) = 0;

protected:
    ~WiringFacade() = default;
};

}  // namespace mer
