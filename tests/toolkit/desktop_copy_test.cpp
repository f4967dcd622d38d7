// "Save as" copies a local file through the bounded reader: as large as the
// file was when the copy began, even when it gives more bytes meanwhile.
#include "toolkit/qt/desktop_services.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
}

}  // namespace

TEST(DesktopCopy, CopiesWhatTheFileHeldWhenTheCopyBegan) {
    using tk::qt::desktop_impl::copyFile;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    // A file of several pieces, copied whole with its permissions.
    QByteArray clip(3 * 1024 * 1024 + 17, '\0');
    for (qsizetype i = 0; i < clip.size(); ++i) clip[i] = char('a' + i % 23);
    const QString from = dir.filePath("clip.mp4");
    ASSERT_TRUE(writeAll(from, clip));
    ASSERT_TRUE(QFile::setPermissions(from, QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_TRUE(copyFile(from, dir.filePath("copy.mp4")));
    EXPECT_EQ(readAll(dir.filePath("copy.mp4")), clip);
    EXPECT_EQ(QFile::permissions(dir.filePath("copy.mp4")), QFile::permissions(from));

    // A file that gives more than the size it had when opened (a file of
    // /proc is 0 bytes long and still holds its text): the copy stops at
    // that size instead of failing.
    EXPECT_TRUE(copyFile(QStringLiteral("/proc/self/status"), dir.filePath("status")));
    EXPECT_EQ(QFile(dir.filePath("status")).size(), 0);

    // A clip still being written: what it held when the copy began, whole.
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        QFile f(from);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
        while (!stop) {
            f.write(QByteArray(4096, 'z'));
            f.flush();
        }
    });
    const bool copied = copyFile(from, dir.filePath("growing.mp4"));
    stop = true;
    writer.join();
    EXPECT_TRUE(copied);
    const QByteArray got = readAll(dir.filePath("growing.mp4"));
    EXPECT_GE(got.size(), clip.size());
    EXPECT_TRUE(readAll(from).startsWith(got));

    // What is no regular file is not copied.
    EXPECT_FALSE(copyFile(dir.path(), dir.filePath("folder")));
    EXPECT_FALSE(copyFile(dir.filePath("missing"), dir.filePath("none")));
}
