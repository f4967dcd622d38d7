/*
 * Keeps short secrets under text keys, in the system keychain or in one JSON file, and chooses
 * between the two. The file store reads, changes and replaces its whole object synchronously, so
 * its coroutines never suspend on their own. The keychain store runs one QtKeychain job per
 * request and waits for that job's finished signal, which takes a running Qt event loop. The
 * system store asks the keychain first; an "unavailable" error drops the keychain for good and
 * sends this request and later ones to the file, while other errors reach the caller.
 */
#include "lib/controller/secret_store.h"

#include "lib/core/base/json_read.h"
#include "runtime/app_paths.h"
#include "runtime/bounded_file.h"
#include "runtime/json.h"
#include "runtime/waker.h"

#include <qt6keychain/keychain.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <memory>
#include <utility>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace mer {

// The code stays separate for callers to branch on; the message joins both parts, so "failed" with
// "cannot write the secrets file" reads "failed: cannot write the secrets file".
SecretStoreError::SecretStoreError(QString code, const QString& detail)
    : rt::Error(QStringLiteral("secrets"), code, (code + QStringLiteral(": ") + detail).toStdString()) {}

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// A secrets file holds two short texts; one larger than this is not one.
constexpr qint64 kMaxSecretsBytes = qint64(1) << 20;

rt::Json readObject(const QString& path) {
    rt::BoundedFile read = rt::readBoundedFile(path, kMaxSecretsBytes);
    if (read.status == rt::BoundedFile::Status::notAFile || read.status == rt::BoundedFile::Status::unreadable)
        return rt::Json::object();
    // The file is ours; a wider mode left by someone else is narrowed again.
    constexpr QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Runs before the remaining statuses are sorted out, so a file whose content is refused below
    // is narrowed too. Mode 0644 has the group and other read bits of the mask set and becomes
    // 0600.
    if (QFile::permissions(path) & others) QFile::setPermissions(path, kOwnerOnly);
    if (read.status != rt::BoundedFile::Status::ok) return rt::Json::object();
    auto parsed = rt::tryParseJson(read.bytes);
    if (!parsed || !parsed->is_object()) return rt::Json::object();
    return *parsed;
}

}  // namespace

FileSecretStore::FileSecretStore(QString path) : path_(std::move(path)) {}

QString FileSecretStore::defaultPath() { return rt::appSupportDir() + QStringLiteral("/secrets.json"); }

std::optional<QString> FileSecretStore::readNow(const QString& key) const {
    const rt::Json o = readObject(path_);
    return jText(o, key.toStdString());
}

// A value sets the key and no value erases it. The object is read anew on each call, so the other
// keys in the file are carried over into the replacement.
void FileSecretStore::writeNow(const QString& key, const std::optional<QString>& value) {
    rt::Json o = readObject(path_);
    const std::string k = key.toStdString();
    if (!value) {
        // Nothing to erase: returning here makes the removal of an absent key succeed without
        // creating or rewriting a file.
        if (!o.contains(k)) return;
        o.erase(k);
    } else {
        o[k] = value->toStdString();
    }
    // The folder may not exist yet on a first run. The result is not checked, because a missing
    // folder makes the open below fail.
    QDir().mkpath(QFileInfo(path_).absolutePath());
    // QSaveFile writes to a temporary file that commit() renames over the target. A throw before
    // that leaves the earlier secrets file as it was.
    QSaveFile f(path_);
    // The mode is set on the new file before a secret is written into it.
    if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(kOwnerOnly))
        throw SecretStoreError(QStringLiteral("failed"), QStringLiteral("cannot create the secrets file"));
    const std::string text = rt::dumpJson(o);
    // A short write counts as a failure and skips commit(), so a truncated object never replaces
    // the stored one.
    if (f.write(text.data(), qint64(text.size())) != qint64(text.size()) || !f.commit())
        throw SecretStoreError(QStringLiteral("failed"), QStringLiteral("cannot write the secrets file"));
}

rt::Task<std::optional<QString>> FileSecretStore::read(QString key) { co_return readNow(key); }

rt::Task<void> FileSecretStore::write(QString key, QString value) {
    writeNow(key, value);
    co_return;
}

rt::Task<void> FileSecretStore::remove(QString key) {
    writeNow(key, std::nullopt);
    co_return;
}

// ---- keychain ----

namespace {

// Deletes the job after the signal that finished it has returned.
struct JobDeleter {
    void operator()(QKeychain::Job* job) const { job->deleteLater(); }
};
// Owns a job across the suspension in runJob and releases it on co_return as well as when raiseFor
// throws.
template <typename J>
using JobPtr = std::unique_ptr<J, JobDeleter>;

// Raises for a failed job: "unavailable" when no keychain service answered.
void raiseFor(const QKeychain::Job& job) {
    const QKeychain::Error e = job.error();
    // A general error or a refusal by the user also counts as "unavailable", which makes
    // SystemSecretStore turn to the file. An error outside these four, such as AccessDenied,
    // becomes "failed" and is passed on.
    const bool unavailable = e == QKeychain::NoBackendAvailable || e == QKeychain::NotImplemented ||
                             e == QKeychain::OtherError || e == QKeychain::AccessDeniedByUser;
    // errorString() names the service or the D-Bus failure, never the secret.
    throw SecretStoreError(unavailable ? QStringLiteral("unavailable") : QStringLiteral("failed"), job.errorString());
}

// Starts the job and waits for its finished signal; the coroutine goes on
// from the event loop, after the signal has returned.
rt::Task<void> runJob(QKeychain::Job* job) {
    // Awaiter over the two locals below. They live in the coroutine frame, so its references stay
    // valid while the coroutine is suspended.
    struct Finished {
        rt::Waker& waker;
        const bool& done;
        // A job that has already finished inside start() is seen here, and the coroutine goes on
        // without suspending.
        bool await_ready() const noexcept { return done; }
        void await_suspend(std::coroutine_handle<> h) { waker.arm(h); }
        void await_resume() const noexcept {}
    };
    rt::Waker waker;
    // Shared with the signal handler, which holds its own reference and so can still set the flag
    // if this frame is gone.
    const auto done = std::make_shared<bool>(false);
    // Connected before start(), since a signal emitted during start() would otherwise be missed
    // and the wait would not end.
    const QMetaObject::Connection told =
        QObject::connect(job, &QKeychain::Job::finished, job, [done, wake = waker.trigger()] {
            *done = true;
            wake();
        });
    job->start();
    Finished finished{waker, *done};
    co_await finished;
    QObject::disconnect(told);
}

}  // namespace

KeychainSecretStore::KeychainSecretStore(QString service) : service_(std::move(service)) {}

rt::Task<std::optional<QString>> KeychainSecretStore::read(QString key) {
    JobPtr<QKeychain::ReadPasswordJob> job(new QKeychain::ReadPasswordJob(service_));
    // By default a job deletes itself once finished; here error() and textData() are still read
    // afterwards, and JobPtr does the deleting.
    job->setAutoDelete(false);
    job->setKey(key);
    co_await runJob(job.get());
    // An absent entry is an answer, not a failure: SystemSecretStore then looks in the file and
    // keeps the keychain.
    if (job->error() == QKeychain::EntryNotFound) co_return std::nullopt;
    if (job->error() != QKeychain::NoError) raiseFor(*job);
    co_return job->textData();
}

rt::Task<void> KeychainSecretStore::write(QString key, QString value) {
    JobPtr<QKeychain::WritePasswordJob> job(new QKeychain::WritePasswordJob(service_));
    job->setAutoDelete(false);
    job->setKey(key);
    job->setTextData(value);
    co_await runJob(job.get());
    if (job->error() != QKeychain::NoError) raiseFor(*job);
}

rt::Task<void> KeychainSecretStore::remove(QString key) {
    JobPtr<QKeychain::DeletePasswordJob> job(new QKeychain::DeletePasswordJob(service_));
    job->setAutoDelete(false);
    job->setKey(key);
    co_await runJob(job.get());
    // EntryNotFound is let through because the key is already absent, which is what the caller
    // asked for.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) raiseFor(*job);
}

// ---- the program's store ----

SystemSecretStore::SystemSecretStore(std::unique_ptr<SecretStore> keychain, std::unique_ptr<FileSecretStore> file)
    : keychain_(std::move(keychain)), file_(std::move(file)) {}

SessionBusHints sessionBusHints() {
    SessionBusHints h;
    // An unset variable reads as an empty string, so unset and empty are treated alike from here
    // on.
    h.busAddress = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    h.runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    h.display = qEnvironmentVariable("DISPLAY");
    // Only looked for where it would matter.
    if (!h.display.isEmpty() && h.busAddress.isEmpty())
        h.canAutolaunch = !QStandardPaths::findExecutable(QStringLiteral("dbus-launch")).isEmpty();
    return h;
}

bool keychainReachable(const SessionBusHints& h) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
    if (!h.busAddress.trimmed().isEmpty()) return true;
    // For user id 1000 without a runtime folder set, the path tested below is /run/user/1000/bus.
    const QString runtime =
        h.runtimeDir.isEmpty() ? QStringLiteral("/run/user/%1").arg(::getuid()) : h.runtimeDir;
    struct stat st{};
    // Existence is enough here; no connection is tried, so a true result means a keychain may
    // answer, not that it will.
    if (::stat(QFile::encodeName(runtime + QStringLiteral("/bus")).constData(), &st) == 0) return true;
    return !h.display.isEmpty() && h.canAutolaunch;
#else
    (void)h;
    return true;
#endif
}

std::unique_ptr<SystemSecretStore> SystemSecretStore::open() {
    auto file = std::make_unique<FileSecretStore>(FileSecretStore::defaultPath());
    // Without a bus the keychain would only fail, at a cost, on the first
    // request: the file from the start, as after that failure.
    if (!keychainReachable(sessionBusHints())) return std::make_unique<SystemSecretStore>(nullptr, std::move(file));
    return std::make_unique<SystemSecretStore>(std::make_unique<KeychainSecretStore>(), std::move(file));
}

namespace {
bool isUnavailable(const SecretStoreError& e) { return e.code() == QLatin1String("unavailable"); }
}  // namespace

rt::Task<std::optional<QString>> SystemSecretStore::read(QString key) {
    co_await rt::ownedBy(live_.token());
    if (keychain_) {
        bool answered = true;
        std::optional<QString> v;
        try {
            v = co_await keychain_->read(key);
        } catch (const SecretStoreError& e) {
            // A "failed" error leaves the keychain in use and the file unread.
            if (!isUnavailable(e)) throw;
            answered = false;
        }
        // Reached without a value when the keychain answered but has no entry; the file may still
        // hold one from an earlier run.
        if (answered && v) co_return v;
        if (!answered) keychain_.reset();
    }
    co_return file_->readNow(key);
}

rt::Task<void> SystemSecretStore::write(QString key, QString value) {
    co_await rt::ownedBy(live_.token());
    if (keychain_) {
        bool answered = true;
        try {
            co_await keychain_->write(key, value);
        } catch (const SecretStoreError& e) {
            if (!isUnavailable(e)) throw;
            answered = false;
        }
        if (answered) {
            // The file copy goes only after the keychain has taken the new value. In the other
            // order, a failed keychain write would lose the secret from both.
            file_->writeNow(key, std::nullopt);
            co_return;
        }
        keychain_.reset();
    }
    file_->writeNow(key, value);
}

rt::Task<void> SystemSecretStore::remove(QString key) {
    co_await rt::ownedBy(live_.token());
    if (keychain_) {
        bool answered = true;
        try {
            co_await keychain_->remove(key);
        } catch (const SecretStoreError& e) {
            if (!isUnavailable(e)) throw;
            answered = false;
        }
        if (!answered) keychain_.reset();
    }
    // The file is cleared whether or not the keychain answered, because read() would otherwise
    // find the leftover copy there.
    file_->writeNow(key, std::nullopt);
}

}  // namespace mer
