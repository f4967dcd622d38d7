/*
 * Checks which names an asset source answers and which read as missing, both by a direct load and
 * by one awaited off the calling thread. The folder tests lay out real files in a temporary folder
 * first, then open a FolderAssetSource on it; MemoryAssetSource gets its entries directly.
 */
#include "runtime/assets.h"
#include "tests/support/odd_files.h"
#include "tests/support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Makes the parent folders first, as opening a file does not create them. A failed ASSERT leaves
// only this helper, and the calling test goes on.
void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(Assets, NamesStayInsideTheFolder) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    write(tmp.filePath("assets/obd/table.json"), "{}");
    // This file really exists beside the assets folder, so a missing result shows that the name
    // was refused.
    write(tmp.filePath("secret.txt"), "no");
    const rt::FolderAssetSource source(tmp.filePath("assets"));
    struct Case {
        const char* name;
        std::optional<QByteArray> bytes;
    };
    // Dots alone do not rule a name out: "obd/../obd/table.json" ends inside the folder and loads,
    // while "obd/../../secret.txt" ends one level above it.
    const Case cases[] = {
        {"obd/table.json", QByteArray("{}")},
        {"assets/obd/table.json", QByteArray("{}")},  // the folder's own name may lead
        {"obd/../obd/table.json", QByteArray("{}")},
        {"obd/missing.json", std::nullopt},
        {"", std::nullopt},
        {"../secret.txt", std::nullopt},
        {"obd/../../secret.txt", std::nullopt},
        {"assets/../secret.txt", std::nullopt},
        {"..", std::nullopt},
        {"obd\\..\\..\\secret.txt", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(source.load(QString::fromUtf8(c.name)), c.bytes);
    }
    EXPECT_FALSE(source.load(tmp.filePath("secret.txt")));  // absolute
    EXPECT_EQ(source.filePath("obd"), QDir(tmp.filePath("assets")).filePath("obd"));
}

// An asset is a regular file within the limit: a folder, a pipe, a device or
// a huge file of the assets folder reads as missing, at once.
TEST(Assets, WhatIsNoAssetFileReadsAsMissing) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QDir folder(tmp.path());
    // Makes a folder whose name looks like a file's.
    ASSERT_TRUE(folder.mkpath("obd/tables.json"));
    ASSERT_FALSE(mtest::fifoFile(folder, "pipe.json").isEmpty());
    ASSERT_FALSE(mtest::linkToZero(folder, "zero.png").isEmpty());
    // One byte over the limit is the smallest size to be refused.
    ASSERT_FALSE(mtest::sparseFile(folder, "huge.json", rt::kMaxAssetBytes + 1).isEmpty());
    const rt::FolderAssetSource source(tmp.path());
    for (const char* name : {"obd/tables.json", "pipe.json", "zero.png", "huge.json"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(source.load(QString::fromUtf8(name)), std::nullopt);
        EXPECT_EQ(rt::waitFor(source.loadOffThread(QString::fromUtf8(name))), std::nullopt);
    }
}

TEST(Assets, LargeBooksAreReadOffTheCallingThread) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // 4 MiB of 'x', compared whole.
    const QByteArray book(4 << 20, 'x');
    write(tmp.filePath("book.json"), book);
    const rt::FolderAssetSource source(tmp.path());
    EXPECT_EQ(rt::waitFor(source.loadOffThread("book.json")), book);
    EXPECT_EQ(rt::waitFor(source.loadOffThread("../book.json")), std::nullopt);

    // Entries in memory also accept a leading "assets/".
    const rt::MemoryAssetSource memory({{"brand/mark.svg", "<svg/>"}});
    EXPECT_EQ(memory.load("assets/brand/mark.svg"), QByteArray("<svg/>"));
    EXPECT_EQ(rt::waitFor(memory.loadOffThread("brand/mark.svg")), QByteArray("<svg/>"));
}

}  // namespace
