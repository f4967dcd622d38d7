// Another program holds the store's database locked (a write transaction of
// its own) while the program writes: the program's writes return at once and
// its thread runs on, the writes commit once the lock is let go however long
// it was held, and what was reported committed survives a kill (SIGKILL) of
// the program. Three processes: this test, a child holding the lock and a
// child writing through the store.
#include "lib/core/storage/kv_store.h"
#include "tests/core/values/store_fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <iostream>
#include <string>

namespace store_lock_test {

constexpr const char* kLockerEnv = "MERVANE_STORE_LOCK_DB";
constexpr const char* kWriterEnv = "MERVANE_STORE_WRITER_DB";

void say(const std::string& line) {
    std::printf("@@ %s\n", line.c_str());
    std::fflush(stdout);
}

// Waits for the line "word" on the standard input (the test's go-ahead).
void awaitWord(const char* word) {
    std::string line;
    while (std::getline(std::cin, line))
        if (line == word) return;
}

std::string valueOf(const mer::KvStore& kv, const char* key) {
    return kv.getString(QString::fromLatin1(key)).value_or(QStringLiteral("(none)")).toStdString();
}

rt::Task<void> sayWhenDone(rt::Task<void> writes) {
    try {
        co_await std::move(writes);
        say("committed");
    } catch (const std::exception& e) {
        say(std::string("failed ") + e.what());
    }
}

rt::Task<void> inTurn(rt::Task<void> a, rt::Task<void> b, rt::Task<void> c, rt::Task<void> d) {
    co_await std::move(a);
    co_await std::move(b);
    co_await std::move(c);
    co_await std::move(d);
}

// Children of the test below: the one that holds the lock, and the writer.
TEST(StoreLock, ChildHoldsTheLock) {
    const QString path = qEnvironmentVariable(kLockerEnv);
    if (path.isEmpty()) GTEST_SKIP() << "runs only as the lock holder of the lock test";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    say("locked");
    awaitWord("release");
    ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    say("released");
}

TEST(StoreLock, ChildWriter) {
    const QString path = qEnvironmentVariable(kWriterEnv);
    if (path.isEmpty()) GTEST_SKIP() << "runs only as the writer of the lock test";
    values_test::PrefsOnDisk prefs(path);
    auto kv = prefs.open();
    say("open " + valueOf(*kv, "prefs.locale"));
    awaitWord("write");
    // Calls made one after the other, none awaited before the next, as the
    // program's screens and services make them.
    auto a = kv->setString("prefs.locale", "en");
    auto b = kv->setAll({{"k", "1"}, {"batch", "whole"}});
    auto c = kv->remove("gone");
    auto d = kv->setString("k", "2");
    say(std::string("returned ") + (a.isReady() || b.isReady() || c.isReady() || d.isReady() ? "done" : "pending") + " " +
        valueOf(*kv, "prefs.locale") + " " + valueOf(*kv, "k") + " " + valueOf(*kv, "gone"));
    // This thread's event loop runs while the writes wait for the lock.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { say("free"); }, Qt::QueuedConnection);
    values_test::wait(sayWhenDone(inTurn(std::move(a), std::move(b), std::move(c), std::move(d))));
    // Until the test kills this process.
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
}

// A child of this test program, run as one of the children above, whose
// "@@" lines are collected.
class Child {
public:
    Child(const char* test, const char* env, const QString& value) {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QString::fromLatin1(env), value);
        process_.setProcessEnvironment(e);
        process_.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=StoreLock.") + test});
    }
    ~Child() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }
    // The next "@@" line, or "" when none came within 30 s or the child ended.
    std::string next() {
        const QDeadlineTimer deadline(30000);
        for (;;) {
            const int nl = pending_.indexOf('\n');
            if (nl >= 0) {
                const QByteArray line = pending_.left(nl);
                pending_.remove(0, nl + 1);
                if (line.startsWith("@@ ")) return line.mid(3).toStdString();
                continue;
            }
            if (deadline.hasExpired() || (process_.state() == QProcess::NotRunning && !process_.bytesAvailable())) return {};
            process_.waitForReadyRead(100);
            pending_ += process_.readAllStandardOutput();
        }
    }
    void tell(const char* word) {
        process_.write(QByteArray(word) + '\n');
        process_.waitForBytesWritten(10000);
    }
    void kill() {
        process_.kill();  // SIGKILL
        process_.waitForFinished(10000);
    }
    std::string errors() { return process_.readAllStandardError().toStdString(); }

private:
    QProcess process_;
    QByteArray pending_;
};

}  // namespace store_lock_test

namespace {

using store_lock_test::Child;

TEST(StoreLock, WritesReturnAtOnceUnderAnotherProgramsLockAndCommitWhenItGoes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("preferences.sqlite");
    {
        values_test::PrefsOnDisk prefs(path);
        auto kv = prefs.open();
        values_test::run(kv->setAll({{"prefs.locale", "ar"}, {"gone", "x"}}));
    }

    Child locker("ChildHoldsTheLock", store_lock_test::kLockerEnv, path);
    ASSERT_EQ(locker.next(), "locked") << locker.errors();
    Child writer("ChildWriter", store_lock_test::kWriterEnv, path);
    ASSERT_EQ(writer.next(), "open ar") << writer.errors();

    writer.tell("write");
    // The calls returned with nothing committed, and a read sees each write.
    EXPECT_EQ(writer.next(), "returned pending en 2 (none)");
    // The writer's thread goes on while the lock is held.
    EXPECT_EQ(writer.next(), "free");
    // Held longer than a lock was once waited for (5 s) before the write failed.
    QThread::sleep(6);
    locker.tell("release");
    EXPECT_EQ(locker.next(), "released");
    ASSERT_EQ(writer.next(), "committed") << writer.errors();
    writer.kill();

    values_test::PrefsOnDisk prefs(path);
    auto kv = prefs.open();
    EXPECT_EQ(kv->getString("prefs.locale"), "en");
    EXPECT_EQ(kv->getString("k"), "2");  // the later write of the key, made after the batch
    EXPECT_EQ(kv->getString("batch"), "whole");
    EXPECT_EQ(kv->getString("gone"), std::nullopt);
}

}  // namespace
