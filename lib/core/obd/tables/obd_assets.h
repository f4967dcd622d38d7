#pragma once
// Reading the application's assets by name ("assets/obd/odometer.json").
#include "runtime/task.h"

#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace mer::obd {

class AssetMissing : public std::runtime_error {
public:
    explicit AssetMissing(const QString& name) : std::runtime_error("asset missing: " + name.toStdString()) {}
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
