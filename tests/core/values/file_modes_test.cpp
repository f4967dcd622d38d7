// The application folder and the files the program keeps in it are the
// user's alone, whatever the process's umask.
#include "lib/core/storage/blob_store.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/app_paths.h"
#include "tests/core/values/store_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The permission bits of a path, as octal digits ("700"); "" when it is missing.
QString modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    // st_mode holds the file type too: a folder's 040700 is cut to 0700 by the mask and written as
    // "700", with no leading zero.
    return QString::number(st.st_mode & 0777, 8);
}

// Gives each test a home folder that does not exist yet. The environment variable and the umask
// belong to the whole process, so TearDown has to put them back before other tests run.
class FirstStartFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        oldMask = ::umask(022);  // the usual one: 0644 files, 0755 folders
        // Neither "not yet" nor the folder inside it exists, so the program has to make both
        // levels itself.
        home = tmp.filePath(QStringLiteral("not yet/mervane"));
        qputenv("MERVANE_HOME", home.toUtf8());
    }
    void TearDown() override {
        qunsetenv("MERVANE_HOME");
        ::umask(oldMask);
    }
    QTemporaryDir tmp;
    QString home;
    // TearDown runs even when SetUp stops at its first assertion, so this needs a value before
    // umask() has returned the real one.
    mode_t oldMask = 022;
};

}  // namespace

TEST_F(FirstStartFiles, TheFolderAndItsFilesAreTheUsersAlone) {
    const QString support = rt::appSupportDir();
    EXPECT_EQ(support, QDir::cleanPath(home));
    EXPECT_EQ(modeOf(support), QStringLiteral("700"));

    {
        values_test::PrefsOnDisk prefs(QDir(support).filePath(QStringLiteral("preferences.sqlite")));
        auto store = prefs.open();
        values_test::run(store->setString(QStringLiteral("auth.token"), QStringLiteral("secret")));
        // SQLite's -wal and -shm files exist while a database in WAL mode is open, so they are
        // looked at before the store closes, and only if present.
        for (const char* name : {"preferences.sqlite", "preferences.sqlite-wal", "preferences.sqlite-shm"}) {
            const QString path = QDir(support).filePath(QString::fromLatin1(name));
            if (QFileInfo::exists(path)) EXPECT_EQ(modeOf(path), QStringLiteral("600")) << name;
        }
    }
    EXPECT_EQ(modeOf(QDir(support).filePath(QStringLiteral("preferences.sqlite"))), QStringLiteral("600"));

    auto blobs = values_test::wait(mer::openBlobStore(QString()));
    values_test::wait(blobs->write(QStringLiteral("theme.png"), QByteArray("png")));
    const QString folder = QDir(support).filePath(QStringLiteral("catalog-assets"));
    EXPECT_EQ(modeOf(folder), QStringLiteral("700"));
    EXPECT_EQ(modeOf(QDir(folder).filePath(QStringLiteral("theme.png"))), QStringLiteral("600"));
    // A rewrite keeps it so.
    values_test::wait(blobs->write(QStringLiteral("theme.png"), QByteArray("png2")));
    // A write that puts a new file in place of the old would get its mode afresh, so the mode is
    // checked after the second write as well.
    EXPECT_EQ(modeOf(QDir(folder).filePath(QStringLiteral("theme.png"))), QStringLiteral("600"));
}

TEST_F(FirstStartFiles, AFolderTheUserNamedAndMadeKeepsItsMode) {
    ASSERT_TRUE(QDir().mkpath(home));
    // 0750 is neither the private 0700 nor the 0755 that the umask would give, so a change in
    // either direction shows.
    ASSERT_TRUE(QFile::setPermissions(home, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                QFileDevice::ReadGroup | QFileDevice::ExeGroup));
    EXPECT_EQ(rt::appSupportDir(), QDir::cleanPath(home));
    EXPECT_EQ(modeOf(home), QStringLiteral("750"));
    // The program's own folders inside it are private all the same.
    EXPECT_TRUE(rt::makePrivateDir(QDir(home).filePath(QStringLiteral("inner"))));
    EXPECT_EQ(modeOf(QDir(home).filePath(QStringLiteral("inner"))), QStringLiteral("700"));
}
