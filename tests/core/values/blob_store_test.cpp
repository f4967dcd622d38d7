/*
 * Checks a store of byte blobs under string keys, in its version on disk and its version in
 * memory. Keys pass through a mapping to file names before the disk is touched, and writes and
 * reads are tasks that the helpers wait for. Errors arrive as StoreException with a code, while an
 * absent blob is an empty optional. Tests that touch the disk work in a temporary folder of their
 * own. Where both versions must agree, the same steps run against each through the common base
 * type.
 */
#include "runtime/app_paths.h"
#include "lib/core/storage/blob_store.h"
#include "tests/core/values/store_fixture.h"
#include "tests/support/odd_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <initializer_list>

namespace {

using values_test::run;

// Turns an absent blob into a marker text, so it cannot be confused with a blob that is present
// but empty.
QByteArray readBlob(mer::BlobStore& s, const QString& key) {
    auto r = values_test::wait(s.read(key));
    return r ? *r : QByteArray("<none>");
}

TEST(FileBlobStore, ReadsBackWhatWasWritten) {
    QTemporaryDir dir;
    auto s = values_test::wait(mer::openBlobStore(dir.path()));
    EXPECT_EQ(s->folder(), dir.filePath("catalog-assets"));
    EXPECT_EQ(values_test::wait(s->read("never")), std::nullopt);
    run(s->write("cleared", QByteArray()));
    const auto cleared = values_test::wait(s->read("cleared"));
    ASSERT_TRUE(cleared.has_value());  // empty, not absent
    EXPECT_TRUE(cleared->isEmpty());

    QByteArray big(10 << 20, '\0');
    // The cast keeps the low 8 bits, giving a pattern that runs through all 256 byte values, zero
    // included, before it repeats.
    for (int i = 0; i < big.size(); ++i) big[i] = char(i * 7);
    run(s->write("bundle", big));
    run(s->write("small", "one"));
    run(s->write("small", "two"));
    EXPECT_EQ(readBlob(*s, "bundle"), big);
    EXPECT_EQ(readBlob(*s, "small"), "two");

    // A second opening, as on the next start, finds them.
    auto again = values_test::wait(mer::openBlobStore(dir.path()));
    EXPECT_EQ(readBlob(*again, "small"), "two");
    // Hidden entries are listed too, so a leftover temporary file would show under a dotted name.
    // The empty blob has a file of its own.
    EXPECT_EQ(QDir(s->folder()).entryList(QDir::Files | QDir::Hidden), (QStringList{"bundle", "cleared", "small"}));
}

TEST(BlobStores, RemovePrefixedTakesOnlyTheNamesThatBeginSo) {
    QTemporaryDir dir;
    auto file = values_test::wait(mer::openBlobStore(dir.path()));
    mer::MemoryBlobStore memory;
    // One set of expectations for both stores, so they cannot drift apart in what a prefix
    // matches.
    for (mer::BlobStore* s : std::initializer_list<mer::BlobStore*>{file.get(), &memory}) {
        for (const char* key : {"vphoto-aa", "vphoto-bb", "xvphoto-cc", "parking-a-0", "bundle"}) run(s->write(key, "x"));
        run(s->removePrefixed("vphoto-"));
        run(s->removePrefixed(""));  // never everything
        EXPECT_EQ(readBlob(*s, "vphoto-aa"), "<none>");
        EXPECT_EQ(readBlob(*s, "vphoto-bb"), "<none>");
        // Contains the prefix, but not at its beginning, so it must survive.
        EXPECT_EQ(readBlob(*s, "xvphoto-cc"), "x");
        EXPECT_EQ(readBlob(*s, "parking-a-0"), "x");
        EXPECT_EQ(readBlob(*s, "bundle"), "x");
    }
}

TEST(FileBlobStore, MapsKeysToFileNames) {
    const QString hex = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
    const struct {
        QString key, file;
    } cases[] = {
        {"a/b", "a_b"},
        {"a b", "a_b"},
        {"a_b", "a_b"},
        {hex, hex},
        {"vphoto-" + hex, "vphoto-" + hex},
        {"obdrec-3", "obdrec-3"},
        {"x.json", "x.json"},
        {"../up", ".._up"},
        {QString::fromUtf8("é🚗"), "___"},  // per UTF-16 unit
        {"...", "..."},
    };
    // Letters, digits, dot, dash and underscore stay; the other characters here become an
    // underscore each. The car emoji takes two UTF-16 units, so with the accented letter before it
    // the result is three underscores. "../up" loses its slash and with it the step to the parent
    // folder.
    for (const auto& c : cases) EXPECT_EQ(mer::FileBlobStore::fileNameOf(c.key), c.file) << c.key.toStdString();

    QTemporaryDir dir;
    mer::FileBlobStore s(dir.path());
    run(s.write("a/b", "1"));
    run(s.write("a b", "2"));
    // The mapping is not one to one: both keys land in a_b, and the later write wins. Keys that
    // must stay apart have to differ after mapping.
    EXPECT_EQ(readBlob(s, "a_b"), "2");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"a_b"});
}

TEST(FileBlobStore, RefusesKeysNamingTheFolderOrItsParent) {
    QTemporaryDir dir;
    // Placed one level down, so that anything written to the parent would land in dir, which is
    // checked at the end.
    mer::FileBlobStore s(dir.filePath("blobs"));
    // A store built directly does not create its folder, so without this a write could fail for
    // that reason instead of the key.
    QDir().mkpath(s.folder());
    for (const QString key : {"", ".", ".."}) {
        try {
            run(s.write(key, "x"));
            ADD_FAILURE() << "wrote " << key.toStdString();
        } catch (const mer::StoreException& e) {
            EXPECT_EQ(e.code(), "bad_key");
        }
        EXPECT_THROW(values_test::wait(s.read(key)), mer::StoreException);
    }
    // Lists files only, so the blobs folder itself does not count.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{});
    mer::MemoryBlobStore mem;
    EXPECT_THROW(run(mem.write("..", "x")), mer::StoreException);
}

TEST(FileBlobStore, WritesOfOneKeyTakeTurns) {
    QTemporaryDir dir;
    mer::FileBlobStore s(dir.path());
    // Many overlapping writes of the same key and of other keys: each file
    // ends with the bytes of the last write started for it.
    std::vector<rt::Task<void>> writes;
    for (int i = 0; i < 24; ++i) {
        // Multiples of 3 get a key of their own, other0 to other21, which makes 8; the remaining
        // 16 writes share one key, the last of them with i = 23.
        const QString key = i % 3 == 0 ? QString("other%1").arg(i) : QString("same");
        writes.push_back(s.write(key, QByteArray(1 << 20, char('a' + i))));
    }
    // Waiting starts only after all 24 writes have been created, so they can overlap.
    for (auto& w : writes) run(std::move(w));
    EXPECT_EQ(readBlob(s, "same"), QByteArray(1 << 20, char('a' + 23)));
    EXPECT_EQ(readBlob(s, "other21"), QByteArray(1 << 20, char('a' + 21)));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1 + 8);  // no temporary file left
}

TEST(FileBlobStore, AFailedWriteReportsAndKeepsTheOldContent) {
    QTemporaryDir dir;
    mer::FileBlobStore s(dir.path());
    run(s.write("kept", "old"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken"));  // a folder where the file would go
    try {
        run(s.write("taken", "x"));
        FAIL();
    } catch (const mer::StoreException& e) {
        EXPECT_EQ(e.code(), "io_error");
    }
    // Reading a folder is an error too, not an absent blob.
    EXPECT_THROW(values_test::wait(s.read("taken")), mer::StoreException);

    // Writing does not create a missing folder; openBlobStore does that.
    mer::FileBlobStore gone(dir.filePath("missing-folder"));
    EXPECT_THROW(run(gone.write("kept", "new")), mer::StoreException);
    EXPECT_EQ(readBlob(s, "kept"), "old");
}

// What stands in a key's file is read only when it is a regular file within
// the store's limit: anything else is the store's own error, never a hang on
// a pipe, a read without end from a device, nor a huge file held in memory.
TEST(FileBlobStore, AFileThatIsNoBlobIsTheStoresError) {
    QTemporaryDir dir;
    const QDir folder(dir.path());
    mer::FileBlobStore s(dir.path());
    ASSERT_TRUE(folder.mkdir("folder"));
    ASSERT_FALSE(mtest::fifoFile(folder, "pipe").isEmpty());
    ASSERT_FALSE(mtest::linkToZero(folder, "zero").isEmpty());
    // One byte over the limit, and sparse, so it has the size without taking up the disk space.
    ASSERT_FALSE(mtest::sparseFile(folder, "huge", mer::kMaxBlobBytes + 1).isEmpty());
    ASSERT_TRUE(QFile::link(folder.filePath("nowhere"), folder.filePath("dangling")));
    for (const char* key : {"folder", "pipe", "zero", "huge"}) {
        SCOPED_TRACE(key);
        try {
            (void)values_test::wait(s.read(key));
            ADD_FAILURE() << "read";
        } catch (const mer::StoreException& e) {
            EXPECT_EQ(e.code(), "io_error");
            // The message ends with the full path, so the file in the way can be found from the
            // error alone.
            EXPECT_TRUE(e.message().endsWith(folder.filePath(key))) << e.message().toStdString();
        }
    }
    // A link to nothing is as absent as no file.
    EXPECT_EQ(values_test::wait(s.read("dangling")), std::nullopt);
    EXPECT_EQ(values_test::wait(s.read("never")), std::nullopt);
}

// A blob larger than the store reads back is refused when written, by both
// stores, so nothing is stored that cannot be read again.
TEST(BlobStores, ABlobOverTheLimitIsNotWritten) {
    QTemporaryDir dir;
    mer::FileBlobStore file(dir.path());
    mer::MemoryBlobStore memory;
    // Left unfilled because only its size matters: one byte past the limit.
    const QByteArray over(mer::kMaxBlobBytes + 1, Qt::Uninitialized);
    for (mer::BlobStore* s : std::initializer_list<mer::BlobStore*>{&file, &memory}) {
        run(s->write("kept", "old"));
        try {
            run(s->write("kept", over));
            ADD_FAILURE() << "written";
        } catch (const mer::StoreException& e) {
            EXPECT_EQ(e.code(), "io_error");
        }
        // The refusal comes without harm to the earlier blob under the same key.
        EXPECT_EQ(readBlob(*s, "kept"), "old");
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept"});
}

TEST(FileBlobStore, OpensUnderTheApplicationSupportFolder) {
    QTemporaryDir dir;
    // The variable belongs to the whole process, so its value is kept here and put back below for
    // the tests that follow.
    const QByteArray old = qgetenv("MERVANE_HOME");
    qputenv("MERVANE_HOME", dir.filePath("deep/home").toUtf8());
    EXPECT_EQ(rt::appSupportDir(), dir.filePath("deep/home"));
    auto s = values_test::wait(mer::openBlobStore());
    EXPECT_EQ(s->folder(), dir.filePath("deep/home/catalog-assets"));
    // Neither deep nor home existed before, so opening creates the missing parents as well.
    EXPECT_TRUE(QDir(s->folder()).exists());
    if (old.isEmpty())
        qunsetenv("MERVANE_HOME");
    else
        qputenv("MERVANE_HOME", old);

    // A regular file where the folder should go makes it impossible to create the store's folder
    // beneath it, and opening must report that.
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(values_test::wait(mer::openBlobStore(dir.filePath("file"))), mer::StoreException);
}

}  // namespace

TEST(MemoryBlobStore, ReadingKeepsTheBlob) {
    mer::MemoryBlobStore mem;
    run(mem.write("a", "bytes"));
    EXPECT_EQ(values_test::wait(mem.read("a")), std::optional<QByteArray>("bytes"));
    // The second read would come back empty if the first had moved the bytes out instead of
    // copying them.
    EXPECT_EQ(values_test::wait(mem.read("a")), std::optional<QByteArray>("bytes"));
}
