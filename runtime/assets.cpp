/*
 * Turns asset names into bytes, from a folder or from memory. Both sources pass the name through
 * assetRelativePath() first, so they refuse the same names. The folder source then resolves a path
 * and reads it under a size limit. A refused name, a missing file and a failed read all come back
 * as an empty optional.
 */
#include "runtime/assets.h"

#include "runtime/app_paths.h"
#include "runtime/bounded_file.h"
#include "runtime/worker.h"

#include <QDir>
#include <QFileInfo>

namespace rt {

AssetSource::~AssetSource() = default;

std::optional<QString> AssetSource::filePath(const QString&) const { return std::nullopt; }

Task<std::optional<QByteArray>> AssetSource::loadOffThread(QString name) const {
    const AssetSource* self = this;
    // The job owns a copy of the name but holds the source by plain pointer, which does not keep
    // it alive.
    OnWorker<std::optional<QByteArray>> read{nullptr, [self, name] { return self->load(name); }, {}, {}};
    co_return co_await read;
}

std::shared_ptr<const AssetSource> AssetSource::standard() {
    // Built on the first call, so later changes to MERVANE_ASSETS have no effect.
    static const std::shared_ptr<const AssetSource> source = std::make_shared<FolderAssetSource>(assetsDir());
    return source;
}

std::optional<QString> assetRelativePath(const QString& name) {
    QString relative = name;
    if (relative.startsWith(QLatin1String("assets/"))) relative = relative.mid(7);
    if (relative.isEmpty() || QDir::isAbsolutePath(relative) || relative.contains(u'\\')) return std::nullopt;
    // Cleaning folds inner steps before the climb test: "obd/../fonts/a" becomes "fonts/a" and
    // passes, while "obd/../../x" becomes "../x" and is refused.
    const QString clean = QDir::cleanPath(relative);
    if (clean.isEmpty() || clean == QLatin1String(".") || clean == QLatin1String("..") ||
        clean.startsWith(QLatin1String("../")) || QDir::isAbsolutePath(clean))
        return std::nullopt;
    return clean;
}

std::optional<QString> FolderAssetSource::filePath(const QString& name) const {
    // QDir would take an empty folder name as the current directory.
    if (folder_.isEmpty()) return std::nullopt;
    const auto relative = assetRelativePath(name);
    if (!relative) return std::nullopt;
    const QString path = QDir(folder_).filePath(*relative);
    if (!QFileInfo::exists(path)) return std::nullopt;
    return path;
}

std::optional<QByteArray> FolderAssetSource::load(const QString& name) const {
    const auto path = filePath(name);
    if (!path) return std::nullopt;
    BoundedFile read = readBoundedFile(*path, kMaxAssetBytes);
    if (read.status != BoundedFile::Status::ok) return std::nullopt;
    return std::move(read.bytes);
}

std::optional<QByteArray> MemoryAssetSource::load(const QString& name) const {
    const auto relative = assetRelativePath(name);
    if (!relative) return std::nullopt;
    // Only the requested name is normalised, so keys must already be clean and without the
    // "assets/" prefix.
    const auto it = files_.find(*relative);
    if (it == files_.end()) return std::nullopt;
    return it->second;
}

}  // namespace rt
