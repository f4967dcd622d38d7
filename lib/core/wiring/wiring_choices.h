#pragma once
// What the wiring browser and the service procedures keep between visits in
// the key-value store: right-hand drive, the wire layer, the diesel choice
// per car, the cars looked at lately and the car the procedures remember at
// the workshop. Cheap to copy; the store must outlive it.
#include "runtime/task.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace mer {
class KvStore;
}

namespace mer::wiring {

// The car the service procedures remember: a catalog model and its year.
struct ProcedureCarChoice {
    QString model;
    std::optional<qint64> year;
};

class WiringChoices {
public:
    explicit WiringChoices(KvStore& store) : store_(&store) {}

    static QString rightHandKey() { return QStringLiteral("wiring.rhd"); }
    static QString linesKey() { return QStringLiteral("wiring.lines"); }
    static QString dieselKey() { return QStringLiteral("wiring.diesel"); }
    static QString recentKey() { return QStringLiteral("wiring.recent"); }
    static QString procedureCarKey() { return QStringLiteral("resets.car"); }

    // Right-hand drive: off unless turned on.
    bool rightHand() const;
    rt::Task<void> setRightHand(bool on) const;
    // The wire layer: on unless turned off.
    bool lines() const;
    rt::Task<void> setLines(bool on) const;
    // The diesel choice made for a car (by the browser's key of its variant).
    std::optional<bool> diesel(const QString& carKey) const;
    rt::Task<void> setDiesel(QString carKey, bool diesel) const;
    // The catalog variants looked at lately, newest first.
    QStringList recentCars() const;
    rt::Task<void> keepRecentCars(QStringList variantIds) const;
    // The procedures' car; none when none was kept or it names no model.
    std::optional<ProcedureCarChoice> procedureCar() const;
    rt::Task<void> keepProcedureCar(QString model, std::optional<qint64> year) const;

private:
    rt::Task<void> setFlag(QString key, bool on) const;
    KvStore* store_;
};

}  // namespace mer::wiring
