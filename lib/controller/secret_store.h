#pragma once
// Where the program keeps its secrets: the sign-in token ("auth.token") and
// the device secret ("device.secret"). They live in the system keychain while
// one answers, else in a file that only the user may read or write (mode
// 0600) in the application folder; never in the preferences store. Nothing
// here logs or shows a value, and no failure carries one.
#include "runtime/error.h"
#include "runtime/task.h"

#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

namespace mer {

inline constexpr char kSecretToken[] = "auth.token";
inline constexpr char kSecretDevice[] = "device.secret";

// A secret could not be read, written or removed. `code` is "unavailable"
// when no keychain service answers (the caller may use another store), else
// "failed".
// Domain "secrets".
class SecretStoreError : public rt::Error {
public:
    SecretStoreError(QString code, const QString& detail);
};

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // The secret under `key`, or none.
    virtual rt::Task<std::optional<QString>> read(QString key) = 0;
    virtual rt::Task<void> write(QString key, QString value) = 0;
    // Removing an absent key succeeds.
    virtual rt::Task<void> remove(QString key) = 0;
};

// The file form: one JSON object of key and value, replaced whole on every
// change, created with mode 0600 before anything is written to it. A file
// that cannot be read as such an object holds no secrets: nor does a folder
// or a pipe in its place, or a file far larger than two secrets.
class FileSecretStore final : public SecretStore {
public:
    explicit FileSecretStore(QString path);
    // "secrets.json" in the application-support folder.
    static QString defaultPath();
    const QString& path() const { return path_; }

    rt::Task<std::optional<QString>> read(QString key) override;
    rt::Task<void> write(QString key, QString value) override;
    rt::Task<void> remove(QString key) override;

    // Synchronous forms of the above (the file is small and local).
    std::optional<QString> readNow(const QString& key) const;
    void writeNow(const QString& key, const std::optional<QString>& value);

private:
    QString path_;
};

// The system keychain through QtKeychain, under the service name given.
// Raises SecretStoreError("unavailable") when no keychain service answers.
class KeychainSecretStore final : public SecretStore {
public:
    explicit KeychainSecretStore(QString service = QStringLiteral("Mervane"));
    rt::Task<std::optional<QString>> read(QString key) override;
    rt::Task<void> write(QString key, QString value) override;
    rt::Task<void> remove(QString key) override;

private:
    QString service_;
};

// Where the keychain services are reached through the desktop session bus
// (Linux and the other Unix desktops), whether one could be: the bus address
// is set, the bus socket of the user's runtime folder ($XDG_RUNTIME_DIR/bus,
// else /run/user/<uid>/bus) exists, or a display is set and `dbus-launch`
// can start a bus for it. Without any of them every keychain request fails as
// "unavailable" (after several library look-ups). Always true elsewhere.
struct SessionBusHints {
    QString busAddress;   // DBUS_SESSION_BUS_ADDRESS
    QString runtimeDir;   // XDG_RUNTIME_DIR
    QString display;      // DISPLAY
    bool canAutolaunch = false;  // dbus-launch is on the PATH
};
SessionBusHints sessionBusHints();
bool keychainReachable(const SessionBusHints& hints);

// The program's store: the keychain until it fails to answer, then the file
// for the rest of the run. While the keychain answers, a secret found only in
// the file (kept there on an earlier run without a keychain) is still read,
// and a write moves it into the keychain and out of the file.
class SystemSecretStore final : public SecretStore {
public:
    // No keychain (null): the file alone from the start.
    SystemSecretStore(std::unique_ptr<SecretStore> keychain, std::unique_ptr<FileSecretStore> file);
    // The keychain of this platform with the file at its default path; the
    // file alone where no keychain service can answer (keychainReachable).
    static std::unique_ptr<SystemSecretStore> open();

    // False once the keychain has failed to answer.
    bool usingKeychain() const { return keychain_ != nullptr; }

    rt::Task<std::optional<QString>> read(QString key) override;
    rt::Task<void> write(QString key, QString value) override;
    rt::Task<void> remove(QString key) override;

private:
    std::unique_ptr<SecretStore> keychain_;
    std::unique_ptr<FileSecretStore> file_;
    rt::Liveness live_;
};

}  // namespace mer
