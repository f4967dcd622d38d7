#pragma once
// The store of clip files waiting on this device: a flat set of named byte
// files, on disk (one folder) or in memory (the fallback when the folder
// cannot be opened). Names are plain file names that this program makes
// itself (queue item ids and "get-" names); anything with a folder part, "."
// or ".." is refused.
#include "runtime/error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class QCryptographicHash;

namespace mer {

// A failure of the clip store (a refused name, a file that cannot be opened
// or written, the in-memory store's limit).
// Domain "clips", code "failed".
class ClipFilesError : public rt::Error {
public:
    explicit ClipFilesError(const std::string& what) : rt::Error(QStringLiteral("clips"), QStringLiteral("failed"), what) {}
};

// True for a name the stores accept.
bool plainClipName(const QString& name);

// The largest clip file read: far beyond a camera's longest clip (their
// cards cut files at 4 GiB), so a file put in a clip's place that never ends
// is refused.
inline constexpr qint64 kMaxClipBytes = qint64(16) << 30;

// At most `count` bytes of the clip file at `path` from byte `from` into
// `buffer` (fewer at the file's end, none past it), read straight into the
// buffer's room when no one else holds it. Raises ClipFilesError when the
// path is no regular file, is larger than kMaxClipBytes, or a read fails.
// Blocks on the disk.
void readClipFile(const QString& path, qint64 from, qint64 count, QByteArray& buffer);

// An open file being written.
class ClipSink {
public:
    virtual ~ClipSink() = default;
    // Appends the bytes; raises ClipFilesError when they cannot be written.
    virtual void add(const QByteArray& bytes) = 0;
    virtual void close() = 0;
};

class ClipFiles {
public:
    virtual ~ClipFiles() = default;
    // Emptied (or made) when `truncate`, else appended to (made when missing).
    virtual std::unique_ptr<ClipSink> write(const QString& name, bool truncate) = 0;
    // At most `count` bytes from byte `from`. Raises ClipFilesError for a
    // file on disk that is missing or cannot be read (see readClipFile).
    virtual QByteArray read(const QString& name, qint64 from, qint64 count) = 0;
    // 0 when there is no such file.
    virtual qint64 length(const QString& name) = 0;
    virtual QStringList names() = 0;
    // The file's path for handing it to other programs; none in memory.
    virtual std::optional<QString> path(const QString& name) = 0;
    virtual void remove(const QString& name) = 0;

    // The MD5 of the whole file as 32 lower-case hexadecimal digits, read in
    // pieces so that no clip is held whole.
    QString md5Hex(const QString& name);
    // Feeds the file's bytes from `from` up to `to` to `hash`, in pieces
    // (fewer when the file ends first).
    void hashRange(QCryptographicHash& hash, const QString& name, qint64 from, qint64 to);
};

// One folder on disk.
class DiskClipFiles final : public ClipFiles {
public:
    explicit DiskClipFiles(QString folder) : folder_(std::move(folder)) {}
    std::unique_ptr<ClipSink> write(const QString& name, bool truncate) override;
    QByteArray read(const QString& name, qint64 from, qint64 count) override;
    qint64 length(const QString& name) override;
    QStringList names() override;
    std::optional<QString> path(const QString& name) override;
    void remove(const QString& name) override;
    const QString& folder() const { return folder_; }

private:
    QString file(const QString& name) const;
    QString folder_;
};

// A map in memory. It holds at most `limit` bytes over all its files: a write
// beyond that fails, so that the fallback never grows without bound.
class MemoryClipFiles final : public ClipFiles {
public:
    static constexpr qint64 kDefaultLimit = 64LL * 1024 * 1024;
    explicit MemoryClipFiles(qint64 limit = kDefaultLimit) : limit_(limit) {}
    std::unique_ptr<ClipSink> write(const QString& name, bool truncate) override;
    QByteArray read(const QString& name, qint64 from, qint64 count) override;
    qint64 length(const QString& name) override;
    QStringList names() override;
    std::optional<QString> path(const QString&) override { return std::nullopt; }
    void remove(const QString& name) override;
    qint64 heldBytes() const;

private:
    class Sink;
    qint64 limit_;
    std::vector<std::pair<QString, std::shared_ptr<QByteArray>>> files_;  // first-stored order
    std::shared_ptr<QByteArray> find(const QString& name) const;
};

// The folder "dashcam" in the application-support folder (made when
// missing). Raises ClipFilesError when it cannot be found or made.
std::unique_ptr<ClipFiles> openClipFiles();
// The same over a given support folder.
std::unique_ptr<ClipFiles> openClipFilesIn(const QString& supportFolder);

// This device's own address on the camera's /24 network, or none. `address`
// must be an IPv4 address text; `interfaces` lists the device's addresses in
// interface order (the platform's list without loopback and link-local when
// not given).
std::optional<QString> phoneAddressNear(const QString& address);
std::optional<QString> phoneAddressNearIn(const QString& address, const QStringList& interfaces);

}  // namespace mer
