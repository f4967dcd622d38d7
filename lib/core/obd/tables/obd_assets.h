#pragma once
// Reading the application's assets by name ("assets/obd/odometer.json").
#include "runtime/error.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace mer::obd {

// Domain "assets", code "missing".
class AssetMissing : public rt::Error {
public:
    explicit AssetMissing(const QString& name)
        : rt::Error(QStringLiteral("assets"), QStringLiteral("missing"), "asset missing: " + name.toStdString()) {}
};

class AssetReader {
public:
    virtual ~AssetReader() = default;
    // The bytes of one asset; AssetMissing when there is none.
    virtual rt::Task<QByteArray> read(QString name) = 0;
};

// Assets from a folder that holds the contents of "assets/" (by default the
// source tree's asset folder).
class FolderAssetReader : public AssetReader {
public:
    FolderAssetReader();
    explicit FolderAssetReader(QString folder);
    rt::Task<QByteArray> read(QString name) override;

private:
    QString folder_;
};

}  // namespace mer::obd
