/*
 * Reads and writes the last adapter choice and the starred values directly through the key-value
 * store, keeping no copy of its own. Missing entries turn into the default address and port or an
 * empty list.
 */
#include "lib/core/obd/records/obd_choices.h"

#include "lib/core/base/json_read.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/json.h"

namespace mer::obd {

QString AdapterChoice::host() const { return store_->getString(hostKey()).value_or(QString::fromLatin1(kObdWifiDefaultHost)); }

QString AdapterChoice::port() const { return store_->getString(portKey()).value_or(QString::number(kObdWifiDefaultPort)); }

std::optional<ObdDevice> AdapterChoice::device() const {
    const std::optional<rt::Json> kept = store_->getJson(deviceKey());
    return ObdDevice::of(kept ? *kept : rt::Json());
}

rt::Task<void> AdapterChoice::keepWifi(QString host, int port) const {
    // The pointer is copied into the coroutine, so the steps after the first wait no longer touch
    // this object.
    KvStore* store = store_;
    co_await store->setString(hostKey(), host);
    co_await store->setString(portKey(), QString::number(port));
}

rt::Task<void> AdapterChoice::keepDevice(ObdDevice device) const {
    co_await store_->setJson(deviceKey(), device.toJson());
}

QStringList LiveFavourites::ids() const {
    const std::optional<rt::Json> kept = store_->getJson(key());
    return kept ? jStrList(*kept) : QStringList();
}

rt::Task<void> LiveFavourites::keep(QStringList ids) const {
    rt::Json list = rt::Json::array();
    for (const QString& id : ids) list.push_back(rt::fromQString(id));
    // Stored as JSON text under the key that ids() reads back through getJson.
    co_await store_->setString(key(), rt::dumpJsonText(list));
}

}  // namespace mer::obd
