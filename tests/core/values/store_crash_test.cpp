// A writer process is killed (SIGKILL) in the middle of a stream of key-value
// and blob writes. After reopening, every write it reported complete is
// there, batches are whole, and no value or file is half-written.
#include "lib/core/storage/blob_store.h"
#include "lib/core/storage/kv_store.h"
#include "tests/core/values/store_fixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QTemporaryDir>
#include <cstdio>
#include <map>

namespace {

// Carries the directory from the test to its child process; being set is also what turns
// ChildWriter from a skipped test into the writer.
constexpr const char* kChildEnv = "MERVANE_STORE_CRASH_DIR";
// Few slots, so that the writer soon overwrites keys that already hold a value and a kill can land
// on a replacement as well as on a first write.
constexpr int kKvKeys = 5;
constexpr int kBlobKeys = 4;
const QStringList kBatchKeys{"batch.a", "batch.b", "batch.c", "batch.d"};

// Values carry their version and length, and a body that follows from them,
// so a torn or mixed value is recognised.
QString kvValue(int v) {
    static const int sizes[] = {40, 9000, 300000, 1 << 20};
    // Version 5, for example, is "v5:", then 9000 times 'f', then "#end".
    return QString("v%1:").arg(v) + QString(sizes[v % 4], QChar(u'a' + v % 26)) + QStringLiteral("#end");
}
QByteArray blobValue(int v) {
    QByteArray head = QByteArray("v") + QByteArray::number(v) + ":";
    // Version 6 has 700001 bytes of 'G' between head and end; version 5 has a single one.
    return head + QByteArray((v % 5) * 700000 + 1, char('A' + v % 26)) + "#end";
}
// Takes the digits between the leading letter and the colon, so "v12:" gives 12. Unreadable digits
// give 0, and the comparison with the rebuilt value then fails.
int versionOf(const QString& text) { return text.mid(1, text.indexOf(':') - 1).toInt(); }
int versionOf(const QByteArray& bytes) { return bytes.mid(1, bytes.indexOf(':') - 1).toInt(); }

void report(const char* kind, int slot, int version) {
    std::printf("@@ %s %d %d\n", kind, slot, version);
    // Output to a pipe is buffered, and a killed process loses its buffer. Without the flush the
    // parent would learn of a write late or not at all.
    std::fflush(stdout);
}

// A completion is reported only after the awaited write has returned, which is what lets the
// parent demand that version later. Both stores are held by reference and must outlive the task.
rt::Task<void> writeForever(mer::KvStore& kv, mer::BlobStore& blobs) {
    for (int i = 0; i < 100000; ++i) {
        const int slot = i % kKvKeys;
        report("begin-kv", slot, i);
        co_await kv.setString(QString("kv.%1").arg(slot), kvValue(i));
        report("kv", slot, i);
        if (i % 3 == 0) {
            mer::KvEntries batch;
            // All four keys get the same version, so a batch applied in part shows up as differing
            // values.
            for (const QString& k : kBatchKeys) batch.emplace_back(k, kvValue(i));
            report("begin-batch", 0, i);
            co_await kv.setAll(std::move(batch));
            report("batch", 0, i);
        }
        if (i % 2 == 0) {
            // Halving i first reaches all four slots; i is even here, so i % 4 would give only 0
            // and 2. At i = 6 the loop writes kv slot 1, a batch and blob 3.
            const int b = (i / 2) % kBlobKeys;
            report("begin-blob", b, i);
            co_await blobs.write(QString("blob-%1").arg(b), blobValue(i));
            report("blob", b, i);
        }
    }
}

// The writer, run in a child process by the test below.
TEST(StoreCrash, ChildWriter) {
    const QString dir = qEnvironmentVariable(kChildEnv);
    if (dir.isEmpty()) GTEST_SKIP() << "runs only as the writer process of the crash test";
    values_test::PrefsOnDisk prefs(dir + "/preferences.sqlite");
    auto kv = prefs.open();
    auto blobs = values_test::wait(mer::openBlobStore(dir));
    values_test::wait(writeForever(*kv, *blobs));
}

TEST(StoreCrash, CompletedWritesSurviveAKill) {
    // Each round kills the writer shortly after it has begun one kind of write.
    const char* const targets[] = {"kv", "batch", "blob", "kv", "batch", "blob"};
    for (int round = 0; round < 6; ++round) {
        const QString target = QString("begin-") + targets[round];
        SCOPED_TRACE(targets[round]);
        QTemporaryDir dir;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildEnv, dir.path());
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        // Starts this same test program again, filtered down to the writer.
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=StoreCrash.ChildWriter"});
        ASSERT_TRUE(child.waitForStarted(10000));

        // Reports: kind -> slot -> last version the child saw completed.
        std::map<QString, std::map<int, int>> done;
        int reports = 0;
        // Between 15 and 44 completed writes come first, so there is something to lose when the
        // kill arrives.
        const int killAfter = 15 + QRandomGenerator::global()->bounded(30);
        QByteArray pending;
        bool targetBegun = false;
        // Output arrives in arbitrary pieces, so an unfinished line stays in pending until its
        // newline comes. Lines without the "@@" mark, such as the test framework's own, are passed
        // over.
        const auto take = [&](const QByteArray& bytes) {
            pending += bytes;
            int nl;
            while ((nl = pending.indexOf('\n')) >= 0) {
                const QList<QByteArray> parts = pending.left(nl).split(' ');
                pending.remove(0, nl + 1);
                if (parts.size() != 4 || parts[0] != "@@") continue;
                if (parts[1].startsWith("begin-")) {
                    // Assigned anew at each begin line: if the same read also brings the start of
                    // a later write of another kind, the target is already over and the loop waits
                    // for the next one.
                    targetBegun = reports >= killAfter && QString::fromLatin1(parts[1]) == target;
                    continue;
                }
                done[QString::fromLatin1(parts[1])][parts[2].toInt()] = parts[3].toInt();
                ++reports;
            }
        };
        // Also ends if the child stops by itself, and the assertion below then shows its error
        // output.
        while (!targetBegun && child.state() == QProcess::Running) {
            child.waitForReadyRead(200);
            take(child.readAllStandardOutput());
        }
        ASSERT_TRUE(targetBegun) << child.readAllStandardError().toStdString();
        // Kill at some point inside that write.
        QThread::usleep(QRandomGenerator::global()->bounded(3000));
        child.kill();  // SIGKILL
        ASSERT_TRUE(child.waitForFinished(10000));
        // Reports sent before the kill may still sit in the pipe, and they are promises the stores
        // have to keep too.
        take(child.readAllStandardOutput());

        values_test::PrefsOnDisk prefs(dir.filePath("preferences.sqlite"));
        auto kv = prefs.open();
        for (int slot = 0; slot < kKvKeys; ++slot) {
            const auto value = kv->getString(QString("kv.%1").arg(slot));
            // A slot with no completed write promises nothing, so it may be absent.
            if (!done["kv"].count(slot)) continue;
            ASSERT_TRUE(value.has_value()) << "kv." << slot;
            const int v = versionOf(*value);
            // A newer version than the reported one is fine, since the kill can fall between the
            // commit and its report: slot 2 may be reported at 7 and hold 12. An older one means a
            // completed write was lost.
            EXPECT_GE(v, done["kv"][slot]) << "kv." << slot;
            EXPECT_EQ(*value, kvValue(v)) << "kv." << slot << " is torn";
        }
        if (done.count("batch")) {
            const auto first = kv->getString(kBatchKeys[0]);
            ASSERT_TRUE(first.has_value());
            const int v = versionOf(*first);
            EXPECT_GE(v, done["batch"][0]);
            // The first key names the version, and the others must match the value rebuilt from
            // it.
            for (const QString& k : kBatchKeys) EXPECT_EQ(kv->getString(k), kvValue(v)) << k.toStdString() << " not from one batch";
        }
        auto blobs = values_test::wait(mer::openBlobStore(dir.path()));
        for (int b = 0; b < kBlobKeys; ++b) {
            const auto bytes = values_test::wait(blobs->read(QString("blob-%1").arg(b)));
            if (!done["blob"].count(b)) continue;
            ASSERT_TRUE(bytes.has_value()) << "blob-" << b;
            const int v = versionOf(*bytes);
            EXPECT_GE(v, done["blob"][b]) << "blob-" << b;
            EXPECT_EQ(*bytes, blobValue(v)) << "blob-" << b << " is torn";
        }
    }
}

}  // namespace
