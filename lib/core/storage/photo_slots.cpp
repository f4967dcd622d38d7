/*
 * Turns a name and an index into a blob key and works on a strip of photos through single blob
 * calls.
 */
#include "lib/core/storage/photo_slots.h"

#include "lib/core/storage/blob_store.h"

#include <optional>
#include <utility>

namespace mer {

QString PhotoSlots::slotName(const QString& name, int index) { return name + QLatin1Char('-') + QString::number(index); }

rt::Task<std::vector<QByteArray>> PhotoSlots::photos(QString name, int max) const {
    // Copied into the frame, so that the coroutine does not need this PhotoSlots after a
    // suspension, only the store.
    BlobStore* blobs = blobs_;
    std::vector<QByteArray> out;
    for (int i = 0; i < max; ++i) {
        std::optional<QByteArray> bytes = co_await blobs->read(slotName(name, i));
        // With slots 0 and 2 filled the result has two photos, so a place in it is not a slot
        // index.
        if (bytes && !bytes->isEmpty()) out.push_back(std::move(*bytes));
    }
    co_return out;
}

rt::Task<void> PhotoSlots::write(QString name, int index, QByteArray bytes) const {
    auto w = blobs_->write(slotName(name, index), std::move(bytes));
    co_await std::move(w);
}

rt::Task<void> PhotoSlots::clear(QString name, int max) const {
    BlobStore* blobs = blobs_;
    for (int i = 0; i < max; ++i) {
        co_await blobs->write(slotName(name, i), QByteArray());
    }
}

rt::Task<void> PhotoSlots::drop(QString name, int max) const {
    BlobStore* blobs = blobs_;
    bool removed = true;
    try {
        // The dash ends the name: dropping "car-1" leaves "car-10-0" alone.
        co_await blobs->removePrefixed(name + u'-');
    } catch (const StoreException&) {
        removed = false;
    }
    // The emptying waits until here because a handler cannot co_await.
    if (removed) co_return;
    co_await PhotoSlots(*blobs).clear(std::move(name), max);
}

rt::Task<void> PhotoSlots::removeAll(QString prefix) const {
    co_await blobs_->removePrefixed(std::move(prefix));
}

}  // namespace mer
