#pragma once
// What the owner's OBD tools keep between visits in the key-value store: the
// adapter chosen last (its Wi-Fi address and port, or its Bluetooth device)
// and the live values starred. Cheap to copy; the store must outlive them.
#include "lib/core/obd/link/obd_link.h"
#include "runtime/task.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace mer {
class KvStore;
}

namespace mer::obd {

class AdapterChoice {
public:
    explicit AdapterChoice(KvStore& store) : store_(&store) {}

    static QString hostKey() { return QStringLiteral("obd.host"); }
    static QString portKey() { return QStringLiteral("obd.port"); }
    static QString deviceKey() { return QStringLiteral("obd.last"); }

    // The Wi-Fi adapter's address and port as last typed; the usual ones
    // when none was kept.
    QString host() const;
    QString port() const;
    // The Bluetooth adapter picked last.
    std::optional<ObdDevice> device() const;

    // The address, then the port.
    rt::Task<void> keepWifi(QString host, int port) const;
    rt::Task<void> keepDevice(ObdDevice device) const;

private:
    KvStore* store_;
};

// The live values starred on the live-data pages, by value id.
class LiveFavourites {
public:
    explicit LiveFavourites(KvStore& store) : store_(&store) {}

    static QString key() { return QStringLiteral("vaduze.fav"); }

    // The starred ids in the order starred; texts only.
    QStringList ids() const;
    rt::Task<void> keep(QStringList ids) const;

private:
    KvStore* store_;
};

}  // namespace mer::obd
