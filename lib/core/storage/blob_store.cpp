/*
 * Stores blobs by key, either as files in one folder or in memory. Both stores turn a key into a
 * file name by the same rules, so differing keys can meet in one name. File reads and writes run
 * on a worker, while the UI thread keeps a queue per path: a write or removal awaits a
 * TurnAwaiter, then holds a TurnGuard whose destructor lets the next one go. Failures are thrown
 * as StoreException, and a missing blob reads as none.
 */
#include "lib/core/storage/blob_store.h"

#include "runtime/app_paths.h"
#include "runtime/bounded_file.h"
#include "runtime/worker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThreadPool>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace mer {

namespace blob_store_impl {

// Writes of one file take turns: a write waits until the writes of that file
// started before it have completed. All of this runs on the UI thread.
struct FileTurns {
    bool busy = false;
    std::deque<std::coroutine_handle<>> waiting;
};

// Holds an entry just for paths in use; the guard that finds nobody waiting removes it, so the map
// does not grow with each file written.
QHash<QString, std::shared_ptr<FileTurns>>& turnsByPath() {
    static QHash<QString, std::shared_ptr<FileTurns>> map;
    return map;
}

struct TurnAwaiter {
    std::shared_ptr<FileTurns> turns;
    // A free file is taken at once without suspending. Otherwise the coroutine joins the end of
    // the queue, and when it is resumed the turn is already its own, so await_resume has nothing
    // to do.
    bool await_ready() {
        if (turns->busy) return false;
        turns->busy = true;
        return true;
    }
    void await_suspend(std::coroutine_handle<> h) { turns->waiting.push_back(h); }
    void await_resume() {}
};

// Hands the turn to the next waiting write, or frees the file.
class TurnGuard {
public:
    TurnGuard(QString path, std::shared_ptr<FileTurns> turns) : path_(std::move(path)), turns_(std::move(turns)) {}
    // A copy would give the same turn back twice and let two writes run together.
    TurnGuard(const TurnGuard&) = delete;
    TurnGuard& operator=(const TurnGuard&) = delete;
    ~TurnGuard() {
        if (!turns_->waiting.empty()) {
            auto next = turns_->waiting.front();
            turns_->waiting.pop_front();
            // The next coroutine runs inside this destructor up to its next suspension, so nothing
            // here may follow but the return.
            next.resume();  // still busy: the turn passes to it
            return;
        }
        turns_->busy = false;
        auto& map = turnsByPath();
        auto it = map.find(path_);
        // The entry is erased only if it is still this queue, so that another one under the same
        // path is left alone.
        if (it != map.end() && it.value() == turns_) map.erase(it);
    }

private:
    QString path_;
    std::shared_ptr<FileTurns> turns_;
};

// QSaveFile writes to a temporary file that replaces the old one at commit, so a failure before
// that leaves the old blob whole. The result is true or an exception, never false.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw StoreException(QStringLiteral("io_error"), f.errorString() + QStringLiteral(": ") + path);
    // Blobs are the user's alone.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The flush hands Qt's buffer to the system, without which fsync would miss the buffered
    // bytes.
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        const QString err = f.errorString();
        f.cancelWriting();
        throw StoreException(QStringLiteral("io_error"), err + QStringLiteral(": ") + path);
    }
#ifdef Q_OS_UNIX
    // On the disk before it replaces the old file.
    if (::fsync(f.handle()) != 0) {
        f.cancelWriting();
        throw StoreException(QStringLiteral("io_error"), QStringLiteral("cannot flush to disk: ") + path);
    }
#endif
    if (!f.commit()) throw StoreException(QStringLiteral("io_error"), f.errorString() + QStringLiteral(": ") + path);
    return true;
}

std::optional<QByteArray> readFile(const QString& path) {
    rt::BoundedFile read = rt::readBoundedFile(path, kMaxBlobBytes);
    switch (read.status) {
    case rt::BoundedFile::Status::ok: return std::move(read.bytes);
    case rt::BoundedFile::Status::tooLarge:
        throw StoreException(QStringLiteral("io_error"), QStringLiteral("the blob is larger than the store takes: ") + path);
    case rt::BoundedFile::Status::notAFile:
        throw StoreException(QStringLiteral("io_error"), QStringLiteral("not a regular file: ") + path);
    // Unreadable covers both a missing file and a real failure; the check below separates them, so
    // that a failure is not taken for an absent blob.
    case rt::BoundedFile::Status::unreadable: break;
    }
    // A dangling link reads as absent too: nothing was written through it.
    if (!QFileInfo::exists(path)) return std::nullopt;
    throw StoreException(QStringLiteral("io_error"), QStringLiteral("cannot read ") + path);
}

void checkSize(const QString& key, const QByteArray& bytes) {
    // This is the limit that readFile uses, so a blob accepted here can be read back. One of
    // exactly kMaxBlobBytes passes.
    if (bytes.size() > kMaxBlobBytes)
        throw StoreException(QStringLiteral("io_error"),
                             QStringLiteral("the blob \"%1\" is larger than the store takes").arg(key));
}

}  // namespace blob_store_impl

// --- FileBlobStore ----------------------------------------------------------------

FileBlobStore::FileBlobStore(QString folder) : folder_(std::move(folder)) {}

// Replaces each other UTF-16 unit with an underscore, so "a/b" and "a:b" both become "a_b".
// Slashes are among them, which keeps a name within one folder.
QString FileBlobStore::fileNameOf(const QString& key) {
    QString name = key;
    for (QChar& c : name) {
        const char16_t u = c.unicode();
        const bool kept = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' ||
                          u == '.' || u == '-';
        if (!kept) c = QLatin1Char('_');
    }
    return name;
}

QString FileBlobStore::checkedFileNameOf(const QString& key) {
    QString name = fileNameOf(key);
    // These names survive the replacement but stand for the folder itself or its parent.
    if (name.isEmpty() || name == u"." || name == u"..")
        throw StoreException(QStringLiteral("bad_key"),
                             QStringLiteral("the key \"%1\" names no file inside the blob folder").arg(key));
    return name;
}

QString FileBlobStore::pathOf(const QString& key) const { return folder_ + QLatin1Char('/') + checkedFileNameOf(key); }

rt::Task<std::optional<QByteArray>> FileBlobStore::read(const QString& key) {
    const QString path = pathOf(key);
    // A named awaiter (see write()).
    rt::OnWorker<std::optional<QByteArray>> call;
    // A read takes no turn: a write replaces the file in one step, so a read meets the old blob or
    // the new one, not a mixture.
    call.fn = [path] { return blob_store_impl::readFile(path); };
    std::optional<QByteArray> bytes = co_await call;
    co_return bytes;
}

rt::Task<void> FileBlobStore::write(const QString& key, QByteArray bytes) {
    using namespace blob_store_impl;
    const QString path = pathOf(key);
    checkSize(key, bytes);
    auto& slot = turnsByPath()[path];
    if (!slot) slot = std::make_shared<FileTurns>();
    // The pointer is copied because slot refers into the hash, which other writes may change while
    // this one waits. The copy also keeps the queue alive after its entry is erased.
    const std::shared_ptr<FileTurns> turns = slot;
    TurnAwaiter myTurn{turns};
    co_await myTurn;
    // Made only once the turn is held, as its destructor gives the turn away. It does so too when
    // the write throws.
    TurnGuard guard(path, turns);
    rt::OnWorker<bool> call;
    call.fn = [path, bytes = std::move(bytes)] { return writeFile(path, bytes); };
    co_await call;
}

rt::Task<void> BlobStore::removePrefixed(QString prefix) {
    throw StoreException(QStringLiteral("unsupported"), QStringLiteral("this store cannot remove blobs by name: ") + prefix);
    // Not reached, but it makes this function a coroutine, so the exception is raised within the
    // task.
    co_return;
}

rt::Task<void> FileBlobStore::removePrefixed(QString prefix) {
    using namespace blob_store_impl;
    // The prefix is converted like a key, so "a/b" finds the files of keys such as "a/b1", stored
    // as "a_b1".
    const QString start = fileNameOf(prefix);
    if (start.isEmpty()) co_return;  // never the whole folder
    const QStringList names = QDir(folder_).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!name.startsWith(start)) continue;
        // Turns are looked up by the path's text, so this must be spelled as pathOf spells it, or
        // the removal would not wait for writes.
        const QString path = QDir(folder_).filePath(name);
        // Waits for the writes of this file that are under way.
        auto& slot = turnsByPath()[path];
        if (!slot) slot = std::make_shared<FileTurns>();
        const std::shared_ptr<FileTurns> turns = slot;
        TurnAwaiter myTurn{turns};
        co_await myTurn;
        TurnGuard guard(path, turns);
        // The names were listed before the waits, so a file may be gone by now; that is no error.
        if (QFile::exists(path) && !QFile::remove(path))
            throw StoreException(QStringLiteral("io_error"), QStringLiteral("cannot remove ") + path);
    }
}

rt::Task<std::unique_ptr<FileBlobStore>> openBlobStore(QString appSupport) {
    // An empty argument selects the platform's folder, and only if that is empty too does opening
    // fail.
    const QString base = appSupport.isEmpty() ? rt::appSupportDir() : appSupport;
    if (base.isEmpty())
        throw StoreException(QStringLiteral("io_error"), QStringLiteral("the platform gives no application-support folder"));
    const QString folder = QDir(base).filePath(QStringLiteral("catalog-assets"));
    if (!rt::makePrivateDir(folder)) throw StoreException(QStringLiteral("io_error"), QStringLiteral("cannot create ") + folder);
    co_return std::make_unique<FileBlobStore>(folder);
}

// --- MemoryBlobStore --------------------------------------------------------------

rt::Task<std::optional<QByteArray>> MemoryBlobStore::read(const QString& key) {
    // Same key rules as the files, so tests see what the program would.
    const auto it = blobs_.find(FileBlobStore::checkedFileNameOf(key));
    if (it == blobs_.end()) co_return std::nullopt;
    // A copy: returning the stored bytes as they are would move them out.
    co_return std::optional<QByteArray>(it->second);
}

rt::Task<void> MemoryBlobStore::write(const QString& key, QByteArray bytes) {
    const QString name = FileBlobStore::checkedFileNameOf(key);
    // The size limit of the file store holds here as well, so an oversized blob fails in both.
    blob_store_impl::checkSize(key, bytes);
    blobs_[name] = std::move(bytes);
    co_return;
}

rt::Task<void> MemoryBlobStore::removePrefixed(QString prefix) {
    const QString start = FileBlobStore::fileNameOf(prefix);
    // An empty prefix would match all blobs, so it removes none, as in the file store.
    if (start.isEmpty()) co_return;
    std::erase_if(blobs_, [&](const auto& item) { return item.first.startsWith(start); });
}

}  // namespace mer
