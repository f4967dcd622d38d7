/*
 * Points the two environment variables into a temporary folder and checks the paths that come
 * back. Two parents of the home folder are missing too, so creating it takes more than one level.
 */
#include "runtime/app_paths.h"
#include "tests/support/qt_printers.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(AppPaths, EnvironmentChoosesTheFoldersAndTheSupportFolderIsCreated) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString home = tmp.filePath("a/b/mervane home");
    qputenv("MERVANE_HOME", home.toUtf8());
    qputenv("MERVANE_ASSETS", tmp.filePath("assets/").toUtf8());
    EXPECT_EQ(rt::appSupportDir(), QDir::cleanPath(home));
    EXPECT_TRUE(QFileInfo(home).isDir());
    EXPECT_EQ(rt::assetsDir(), tmp.filePath("assets"));
    // The environment belongs to the whole process, so later tests would see these values.
    qunsetenv("MERVANE_HOME");
    qunsetenv("MERVANE_ASSETS");
}

}  // namespace
