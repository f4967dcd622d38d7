#include "lib/core/obd/tables/obd_assets.h"

#include "runtime/app_paths.h"
#include "runtime/assets.h"

#include <optional>

namespace mer::obd {

FolderAssetReader::FolderAssetReader() : folder_(rt::assetsDir()) {}

FolderAssetReader::FolderAssetReader(QString folder) : folder_(std::move(folder)) {}

rt::Task<QByteArray> FolderAssetReader::read(QString name) {
    // The one asset reader of the runtime; names stay inside the folder.
    std::optional<QByteArray> bytes = rt::FolderAssetSource(folder_).load(name);
    if (!bytes) throw AssetMissing(name);
    co_return std::move(*bytes);
}

}  // namespace mer::obd
