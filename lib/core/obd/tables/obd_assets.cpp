#include "lib/core/obd/tables/obd_assets.h"

#include "runtime/app_paths.h"

#include <QDir>
#include <QFile>

namespace mer::obd {

FolderAssetReader::FolderAssetReader() : folder_(rt::assetsDir()) {}

FolderAssetReader::FolderAssetReader(QString folder) : folder_(std::move(folder)) {}

rt::Task<QByteArray> FolderAssetReader::read(QString name) {
    // Asset names are fixed texts of the program, but stay inside the folder anyway.
    QString relative = name;
    if (relative.startsWith(QLatin1String("assets/"))) relative = relative.mid(7);
    const QString clean = QDir::cleanPath(relative);
    if (clean.isEmpty() || clean.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(clean))
        throw AssetMissing(name);
    QFile file(QDir(folder_).filePath(clean));
    if (!file.open(QIODevice::ReadOnly)) throw AssetMissing(name);
    co_return file.readAll();
}

}  // namespace mer::obd
