// The secrets store: the file form (owner-only, survives a restart, shrugs off
// a damaged file) and the choice between the keychain and the file.
#include "lib/controller/secret_store.h"
#include "tests/support/elm_sim_link.h"
#include "tests/support/odd_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <sys/stat.h>

namespace {

using mer::FileSecretStore;
using mer::SecretStoreError;
using mer::SystemSecretStore;
using mer::sim::runLive;

unsigned modeOf(const QString& path) {
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return unsigned(st.st_mode & 0777);
}

TEST(FileSecretStore, KeepsSecretsOwnerOnlyAcrossRestarts) {
    QTemporaryDir dir;
    const QString path = dir.filePath("deep/home/secrets.json");
    {
        FileSecretStore store(path);
        EXPECT_EQ(rt::waitFor(store.read("auth.token")), std::nullopt);
        rt::waitFor(store.write("auth.token", "tok-1"));
        rt::waitFor(store.write("device.secret", "00ff"));
        rt::waitFor(store.write("auth.token", "tok-2"));
    }
    EXPECT_EQ(modeOf(path), 0600u);
    FileSecretStore again(path);
    EXPECT_EQ(rt::waitFor(again.read("auth.token")), QString("tok-2"));
    EXPECT_EQ(rt::waitFor(again.read("device.secret")), QString("00ff"));
    rt::waitFor(again.remove("auth.token"));
    rt::waitFor(again.remove("never.there"));
    EXPECT_EQ(rt::waitFor(again.read("auth.token")), std::nullopt);
    EXPECT_EQ(rt::waitFor(again.read("device.secret")), QString("00ff"));
    EXPECT_EQ(modeOf(path), 0600u);
}

TEST(FileSecretStore, DamagedOrWideOpenFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("secrets.json");
    for (const char* text : {"not json", "[1,2]", "{\"auth.token\":5}"}) {
        SCOPED_TRACE(text);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        FileSecretStore store(path);
        EXPECT_EQ(rt::waitFor(store.read("auth.token")), std::nullopt);
    }
    // A file others may read is narrowed to the owner on the next read.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                    QFileDevice::ReadOther);
    FileSecretStore store(path);
    (void)rt::waitFor(store.read("auth.token"));
    EXPECT_EQ(modeOf(path), 0600u);
    rt::waitFor(store.write("auth.token", "t"));
    EXPECT_EQ(rt::waitFor(store.read("auth.token")), QString("t"));
    EXPECT_EQ(modeOf(path), 0600u);
}

// What stands in the secrets file's place and is no secrets file (a folder,
// a pipe nobody writes to, a device without end, a huge file) holds no
// secrets: it is read as none at once, never waited on or held whole.
TEST(FileSecretStore, WhatIsNoSecretsFileHoldsNoSecrets) {
    QTemporaryDir dir;
    const QDir folder(dir.path());
    ASSERT_TRUE(folder.mkdir("folder.json"));
    const QString made[] = {folder.filePath("folder.json"), mtest::fifoFile(folder, "pipe.json"),
                            mtest::linkToZero(folder, "zero.json"),
                            mtest::sparseFile(folder, "huge.json", qint64(2) << 30)};
    for (const QString& path : made) {
        SCOPED_TRACE(path.toStdString());
        ASSERT_FALSE(path.isEmpty());
        FileSecretStore store(path);
        EXPECT_EQ(rt::waitFor(store.read("auth.token")), std::nullopt);
    }
    // A huge file is a damaged one: the next secret written replaces it.
    FileSecretStore huge(folder.filePath("huge.json"));
    rt::waitFor(huge.write("auth.token", "t"));
    EXPECT_EQ(rt::waitFor(huge.read("auth.token")), QString("t"));
    EXPECT_LT(QFileInfo(folder.filePath("huge.json")).size(), 100);
    EXPECT_EQ(modeOf(folder.filePath("huge.json")), 0600u);
    // Over a folder nothing can be written, and that is said.
    FileSecretStore taken(folder.filePath("folder.json"));
    EXPECT_THROW(rt::waitFor(taken.write("auth.token", "t")), SecretStoreError);
}

// A keychain in memory that can stop answering.
class FakeKeychain : public mer::SecretStore {
public:
    std::map<QString, QString> values;
    bool answers = true;
    int calls = 0;

    rt::Task<std::optional<QString>> read(QString key) override {
        check();
        auto it = values.find(key);
        co_return it == values.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    rt::Task<void> write(QString key, QString value) override {
        check();
        values[key] = value;
        co_return;
    }
    rt::Task<void> remove(QString key) override {
        check();
        values.erase(key);
        co_return;
    }

private:
    void check() {
        ++calls;
        if (!answers) throw SecretStoreError("unavailable", "no keychain service");
    }
};

TEST(SystemSecretStore, UsesTheKeychainWhileItAnswersAndMovesFileSecretsIntoIt) {
    QTemporaryDir dir;
    const QString path = dir.filePath("secrets.json");
    FileSecretStore(path).writeNow("auth.token", QString("from-file"));
    auto keychain = std::make_unique<FakeKeychain>();
    FakeKeychain* kc = keychain.get();
    SystemSecretStore store(std::move(keychain), std::make_unique<FileSecretStore>(path));

    // Kept in the file on a run without a keychain: still found.
    EXPECT_EQ(runLive(store.read("auth.token")), QString("from-file"));
    runLive(store.write("auth.token", "fresh"));
    EXPECT_EQ(kc->values["auth.token"], "fresh");
    EXPECT_EQ(FileSecretStore(path).readNow("auth.token"), std::nullopt);
    runLive(store.write("device.secret", "abc"));
    EXPECT_EQ(FileSecretStore(path).readNow("device.secret"), std::nullopt);
    EXPECT_TRUE(store.usingKeychain());
    runLive(store.remove("auth.token"));
    EXPECT_FALSE(kc->values.count("auth.token"));
}

TEST(SystemSecretStore, FallsBackToTheFileWhenNoKeychainAnswers) {
    QTemporaryDir dir;
    const QString path = dir.filePath("secrets.json");
    auto keychain = std::make_unique<FakeKeychain>();
    keychain->answers = false;
    SystemSecretStore store(std::move(keychain), std::make_unique<FileSecretStore>(path));
    runLive(store.write("device.secret", "0123"));
    EXPECT_FALSE(store.usingKeychain());
    EXPECT_EQ(FileSecretStore(path).readNow("device.secret"), QString("0123"));
    EXPECT_EQ(runLive(store.read("device.secret")), QString("0123"));
    EXPECT_EQ(modeOf(path), 0600u);
    runLive(store.remove("device.secret"));
    EXPECT_EQ(FileSecretStore(path).readNow("device.secret"), std::nullopt);
}

TEST(SystemSecretStore, WithoutAKeychainKeepsToTheFileFromTheStart) {
    QTemporaryDir dir;
    const QString path = dir.filePath("secrets.json");
    FileSecretStore(path).writeNow("auth.token", QString("kept"));
    SystemSecretStore store(nullptr, std::make_unique<FileSecretStore>(path));
    EXPECT_FALSE(store.usingKeychain());
    EXPECT_EQ(runLive(store.read("auth.token")), QString("kept"));
    runLive(store.write("device.secret", "0123"));
    EXPECT_EQ(FileSecretStore(path).readNow("device.secret"), QString("0123"));
    EXPECT_EQ(modeOf(path), 0600u);
    runLive(store.remove("auth.token"));
    EXPECT_EQ(FileSecretStore(path).readNow("auth.token"), std::nullopt);
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
// The keychain is skipped only where no session bus can be reached.
TEST(SystemSecretStore, KeychainReachableOnlyWithASessionBus) {
    QTemporaryDir dir;
    mer::SessionBusHints none;
    none.runtimeDir = dir.path();
    EXPECT_FALSE(mer::keychainReachable(none));

    mer::SessionBusHints address = none;
    address.busAddress = "unix:path=/nowhere/bus";
    EXPECT_TRUE(mer::keychainReachable(address));

    // A socket (or anything) at the runtime folder's bus.
    QFile bus(dir.filePath("bus"));
    ASSERT_TRUE(bus.open(QIODevice::WriteOnly));
    bus.close();
    EXPECT_TRUE(mer::keychainReachable(none));
    QFile::remove(dir.filePath("bus"));

    mer::SessionBusHints display = none;
    display.display = ":99";
    EXPECT_FALSE(mer::keychainReachable(display));
    display.canAutolaunch = true;
    EXPECT_TRUE(mer::keychainReachable(display));
}
#endif

// The real keychain, where the test runs in a desktop session with one.
TEST(KeychainSecretStore, RoundTripWhereAKeychainAnswers) {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus";
    mer::KeychainSecretStore store(QStringLiteral("MervaneTest"));
    try {
        runLive(store.write("test.secret", "v1"));
    } catch (const SecretStoreError& e) {
        GTEST_SKIP() << "no keychain service: " << e.what();
    }
    EXPECT_EQ(runLive(store.read("test.secret")), QString("v1"));
    runLive(store.remove("test.secret"));
    EXPECT_EQ(runLive(store.read("test.secret")), std::nullopt);
}

}  // namespace
