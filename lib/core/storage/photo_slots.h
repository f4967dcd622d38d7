#pragma once
// Photos kept in numbered slots of the blob store under one name, the way a
// form's photo strip keeps them: "<name>-0" ... "<name>-(n-1)"; a slot written
// empty holds no photo. Cheap to copy; the store must outlive it.
#include "runtime/task.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace mer {

class BlobStore;

class PhotoSlots {
public:
    explicit PhotoSlots(BlobStore& blobs) : blobs_(&blobs) {}

    // The blob name of slot `index` under `name`.
    static QString slotName(const QString& name, int index);

    // The photos under name-0 ... name-(max-1), in order, skipping missing
    // and empty slots.
    rt::Task<std::vector<QByteArray>> photos(QString name, int max) const;
    // Writes one slot; empty bytes empty it.
    rt::Task<void> write(QString name, int index, QByteArray bytes) const;
    // Empties slots 0 ... max-1.
    rt::Task<void> clear(QString name, int max) const;
    // Removes every slot of `name`; a store that cannot remove by name has
    // slots 0 ... max-1 emptied instead.
    rt::Task<void> drop(QString name, int max) const;
    // Removes every blob whose name begins with `prefix`.
    rt::Task<void> removeAll(QString prefix) const;

private:
    BlobStore* blobs_;
};

}  // namespace mer
