#pragma once
// The blob store: byte arrays under text keys, one file per key in one folder.
#include "runtime/error.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

namespace mer {

// A failure of a store: code() is "bad_key" (a key that would name the folder
// itself or its parent) or "io_error" (the file system refused, or a blob is
// larger than kMaxBlobBytes).
class StoreException : public rt::Error {
public:
    StoreException(QString code, QString message)
        : rt::Error(QStringLiteral("store"), code, (code + QStringLiteral(": ") + message).toStdString()),
          code_(std::move(code)),
          message_(std::move(message)) {}
    const QString& code() const { return code_; }
    const QString& message() const { return message_; }

private:
    QString code_;
    QString message_;
};

// The largest blob a store keeps: well above the largest thing stored (a
// picture or a downloaded answer, at most 64 MiB each), so that a file put
// in a blob's place, or grown there, is never read whole into memory.
inline constexpr qint64 kMaxBlobBytes = qint64(256) << 20;

class BlobStore {
public:
    virtual ~BlobStore() = default;
    // The bytes stored under `key`, or nullopt when nothing was ever written
    // there. A blob written with zero bytes reads as an empty array.
    virtual rt::Task<std::optional<QByteArray>> read(const QString& key) = 0;
    // Completes when the bytes are stored. There is no delete: writing zero
    // bytes clears a blob. More than kMaxBlobBytes raise "io_error" and
    // store nothing.
    virtual rt::Task<void> write(const QString& key, QByteArray bytes) = 0;
    // Removes every blob whose file name begins with the file name of
    // `prefix` (account deletion). Stores that cannot list their blobs raise
    // StoreException("unsupported").
    virtual rt::Task<void> removePrefixed(QString prefix);
};

// Blobs as files in one folder. The file of a key is the key with every
// character outside [A-Za-z0-9_.-] replaced by "_" (so "a/b", "a b" and "a_b"
// share the file "a_b"); the key itself is recorded nowhere. A write goes to a
// temporary file beside it, is flushed to the disk and then renamed over the
// key's file, which therefore always holds the old or the new bytes, never a
// part. Writes of one key run one after the other in the order they were
// started; reads and writes run on worker threads. A key's file that is not
// a regular file (a folder, a pipe) or is larger than kMaxBlobBytes raises
// "io_error" when read, and is never read whole.
class FileBlobStore final : public BlobStore {
public:
    explicit FileBlobStore(QString folder);

    rt::Task<std::optional<QByteArray>> read(const QString& key) override;
    rt::Task<void> write(const QString& key, QByteArray bytes) override;
    rt::Task<void> removePrefixed(QString prefix) override;

    const QString& folder() const { return folder_; }
    // The file name of a key (without the folder).
    static QString fileNameOf(const QString& key);
    // fileNameOf, refusing with StoreException("bad_key") a key whose file
    // name would be "", "." or "..".
    static QString checkedFileNameOf(const QString& key);
    // The path of a key's file (checked as above).
    QString pathOf(const QString& key) const;

private:
    QString folder_;
};

// The blob store of the program: the folder "catalog-assets" in the
// application-support folder (or in `appSupport` when given), created with
// any missing parents. Raises StoreException("io_error") when it cannot be.
rt::Task<std::unique_ptr<FileBlobStore>> openBlobStore(QString appSupport = {});

// Blobs in memory, for tests. Keys map to names as in FileBlobStore.
class MemoryBlobStore final : public BlobStore {
public:
    rt::Task<std::optional<QByteArray>> read(const QString& key) override;
    rt::Task<void> write(const QString& key, QByteArray bytes) override;
    rt::Task<void> removePrefixed(QString prefix) override;
    // By file name.
    const std::map<QString, QByteArray>& blobs() const { return blobs_; }

private:
    std::map<QString, QByteArray> blobs_;
};

}  // namespace mer
