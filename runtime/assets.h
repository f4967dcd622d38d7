#pragma once
// The program's assets, found one way: the folder rt::assetsDir() names
// ($MERVANE_ASSETS, else "assets" beside the program, in the bundle, or in the
// source tree). Every reader of assets goes through an AssetSource: the
// toolkit's bundle, the fonts, the OBD tables.
//
// A name is a path inside that folder ("obd/odometer.json"); a leading
// "assets/" is allowed and dropped. Names that are empty, absolute or climb
// out of the folder ("..") read as missing, and so does a file of the folder
// that is no regular file or is larger than kMaxAssetBytes.
#include "runtime/task.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <memory>
#include <optional>

namespace rt {

// The largest asset read: the books and fonts shipped are well under 1 MiB,
// a book many times the shipped one a few MiB.
inline constexpr qint64 kMaxAssetBytes = qint64(64) << 20;

class AssetSource {
public:
    virtual ~AssetSource();

    // The bytes of one asset, or none. Blocks: for small files.
    virtual std::optional<QByteArray> load(const QString& name) const = 0;
    // The file of an asset on disk, when there is one (fonts need a path).
    virtual std::optional<QString> filePath(const QString& name) const;

    // load() on a worker thread; the awaiting coroutine resumes on its own
    // thread. For large books read from the UI thread. The source must
    // outlive the task.
    Task<std::optional<QByteArray>> loadOffThread(QString name) const;

    // The process-wide source on rt::assetsDir(), found once.
    static std::shared_ptr<const AssetSource> standard();
};

// The clean relative path of an asset name, or none when it is refused.
std::optional<QString> assetRelativePath(const QString& name);

// Assets from a folder holding the contents of "assets/".
class FolderAssetSource : public AssetSource {
public:
    explicit FolderAssetSource(QString folder) : folder_(std::move(folder)) {}
    const QString& folder() const { return folder_; }
    std::optional<QByteArray> load(const QString& name) const override;
    std::optional<QString> filePath(const QString& name) const override;

private:
    QString folder_;
};

// Assets held in memory (tests).
class MemoryAssetSource : public AssetSource {
public:
    explicit MemoryAssetSource(std::map<QString, QByteArray> files) : files_(std::move(files)) {}
    std::optional<QByteArray> load(const QString& name) const override;

private:
    std::map<QString, QByteArray> files_;
};

}  // namespace rt
