// Reading a picked file: what is not a regular file is not read, and nothing
// beyond the limit is, whatever the file claims or does.
#include "runtime/bounded_file.h"
#include "tests/support/odd_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace bounded_file_test {

using Status = rt::BoundedFile::Status;

QString written(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) ADD_FAILURE() << "cannot write " << name.toStdString();
    return path;
}

TEST(BoundedFile, ReadsARegularFileUpToItsLimit) {
    QTemporaryDir dir;
    const qint64 limit = 1000;
    struct Case {
        const char* what;
        qint64 size;
        Status status;
    };
    const Case cases[] = {
        {"empty", 0, Status::ok},
        {"small", 10, Status::ok},
        {"at the limit", limit, Status::ok},
        {"one byte over", limit + 1, Status::tooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes(c.size, Qt::Uninitialized);
        for (qint64 i = 0; i < c.size; ++i) bytes[i] = char(i % 251);
        const rt::BoundedFile got = rt::readBoundedFile(written(dir, QString::fromLatin1(c.what), bytes), limit);
        EXPECT_EQ(got.status, c.status);
        EXPECT_EQ(got.bytes, c.status == Status::ok ? bytes : QByteArray());
    }
    // A link to a regular file is read as that file.
    const QString target = written(dir, QStringLiteral("target.csv"), "a,b\n");
    ASSERT_TRUE(QFile::link(target, dir.filePath(QStringLiteral("link.csv"))));
    EXPECT_EQ(rt::readBoundedFile(dir.filePath(QStringLiteral("link.csv")), limit).bytes, "a,b\n");
}

// The bytes this process has read so far (Linux: "rchar" of /proc/self/io),
// or none where the system does not say.
std::optional<qint64> bytesReadSoFar() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) return std::nullopt;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
    return std::nullopt;
}

// A sparse file of 2 GiB costs nothing on disk; read whole it would cost
// 2 GB of memory before it is refused. It is refused without being read.
TEST(BoundedFile, AHugeFileIsRefusedUnread) {
    QTemporaryDir dir;
    const QString path = mtest::sparseFile(QDir(dir.path()), QStringLiteral("huge.csv"), qint64(2) << 30);
    ASSERT_FALSE(path.isEmpty());
    const std::optional<qint64> before = bytesReadSoFar();
    const rt::BoundedFile got = rt::readBoundedFile(path, 4'194'304);
    const std::optional<qint64> after = bytesReadSoFar();
    EXPECT_EQ(got.status, Status::tooLarge);
    EXPECT_TRUE(got.bytes.isEmpty());
    if (before && after) EXPECT_LT(*after - *before, 1 << 20) << "bytes read";
}

// A pipe would make the reader wait for good, a link to /dev/zero would grow
// until memory runs out, a folder has no bytes: none is a file to read.
TEST(BoundedFile, PipesDevicesAndFoldersAreNotFiles) {
    QTemporaryDir dir;
    const QString fifo = mtest::fifoFile(QDir(dir.path()), QStringLiteral("pipe.csv"));
    const QString zero = mtest::linkToZero(QDir(dir.path()), QStringLiteral("zero.jpg"));
    ASSERT_FALSE(fifo.isEmpty());
    ASSERT_FALSE(zero.isEmpty());
    const QString folder = dir.filePath(QStringLiteral("photos.png"));
    ASSERT_TRUE(QDir().mkdir(folder));
    for (const QString& path : {fifo, zero, folder}) {
        SCOPED_TRACE(path.toStdString());
        const rt::BoundedFile got = rt::readBoundedFile(path, 4'194'304);
        EXPECT_EQ(got.status, Status::notAFile);
        EXPECT_TRUE(got.bytes.isEmpty());
    }
}

TEST(BoundedFile, MissingAndForbiddenFilesAreUnreadable) {
    QTemporaryDir dir;
    EXPECT_EQ(rt::readBoundedFile(dir.filePath(QStringLiteral("gone.csv")), 100).status, Status::unreadable);
    EXPECT_EQ(rt::readBoundedFile(QString(), 100).status, Status::unreadable);
    const QString dangling = dir.filePath(QStringLiteral("dangling.csv"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nowhere")), dangling));
    EXPECT_EQ(rt::readBoundedFile(dangling, 100).status, Status::unreadable);
    if (::geteuid() != 0) {  // the superuser reads whatever the mode says
        const QString locked = written(dir, QStringLiteral("locked.csv"), "x");
        ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
        EXPECT_EQ(rt::readBoundedFile(locked, 100).status, Status::unreadable);
    }
}

// Files whose size says 0 but that hold bytes (those of /proc) are still read
// in full, within the limit.
TEST(BoundedFile, AFileThatGivesNoSizeIsStillBounded) {
    const QString status = QStringLiteral("/proc/self/status");
    if (!QFile::exists(status)) GTEST_SKIP() << "no /proc";
    const rt::BoundedFile whole = rt::readBoundedFile(status, 1 << 20);
    ASSERT_EQ(whole.status, Status::ok);
    EXPECT_TRUE(whole.bytes.startsWith("Name:"));
    EXPECT_EQ(rt::readBoundedFile(status, 10).status, Status::tooLarge);
}

}  // namespace bounded_file_test

namespace bounded_file_test {

// A piece from the middle of a large file: the reader moves there without
// reading what comes before, and the limit still counts from the start.
TEST(BoundedReader, ReadsAPieceFromWhereItIsMovedTo) {
    QTemporaryDir dir;
    QByteArray bytes(1000, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i) bytes[i] = char(i % 251);
    const QString path = written(dir, QStringLiteral("clip.mp4"), bytes);
    rt::BoundedReader in;
    ASSERT_EQ(in.open(path, 1000), Status::ok);
    QByteArray piece;
    ASSERT_EQ(in.seek(990), Status::ok);
    ASSERT_EQ(in.readPiece(piece, 100), Status::ok);
    EXPECT_EQ(piece, bytes.mid(990));
    ASSERT_EQ(in.readPiece(piece, 100), Status::ok);
    EXPECT_TRUE(piece.isEmpty());  // the end
    ASSERT_EQ(in.seek(10), Status::ok);  // back again
    ASSERT_EQ(in.readPiece(piece, 5), Status::ok);
    EXPECT_EQ(piece, bytes.mid(10, 5));
    EXPECT_EQ(in.seek(1001), Status::tooLarge);
    EXPECT_EQ(in.seek(-1), Status::unreadable);

    // Held to a smaller size, a move past it is refused.
    ASSERT_EQ(in.open(path, 5000), Status::ok);
    in.holdToSize();
    EXPECT_EQ(in.seek(1000), Status::ok);
    EXPECT_EQ(in.seek(1001), Status::tooLarge);
    rt::BoundedReader closed;
    EXPECT_EQ(closed.seek(0), Status::unreadable);

    // Far into a sparse file of 3 GiB, read at once.
    const QString huge = mtest::sparseFile(QDir(dir.path()), QStringLiteral("huge.mp4"), qint64(3) << 30);
    ASSERT_FALSE(huge.isEmpty());
    ASSERT_EQ(in.open(huge, qint64(3) << 30), Status::ok);
    ASSERT_EQ(in.seek((qint64(3) << 30) - 2), Status::ok);
    ASSERT_EQ(in.readPiece(piece, 100), Status::ok);
    EXPECT_EQ(piece, QByteArray(2, '\0'));
}

}  // namespace bounded_file_test
