// A car-log store's writer is killed (SIGKILL) in the middle of a stream of
// saves to a long store. Read again, the store holds every save it reported
// done, and no older state written late over a newer one.
#include "lib/core/carlog/expenses.h"
#include "tests/core/values/store_fixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

namespace carlog_kill_test {

using namespace Qt::Literals::StringLiterals;

constexpr const char* kChildEnv = "MERVANE_CARLOG_KILL_DIR";
constexpr int kSeed = 3000;
const QString kCar = u"v1"_s;

mer::Expense expense(const QString& id, int amount) {
    mer::Expense e;
    e.id = id;
    e.vehicleId = kCar;
    e.spentOn = QString::asprintf("2025-%02d-%02d", 1 + amount % 12, 1 + amount % 28);
    e.category = u"fuel"_s;
    e.amount = mer::Num(qint64(amount));
    e.currency = u"IQD"_s;
    e.note = u"a note long enough to make the stored text take a while to join"_s;
    return e;
}

rt::Task<void> saveForever(mer::ExpenseRepo& repo) {
    std::vector<mer::Expense> seed;
    for (int i = 0; i < kSeed; ++i) seed.push_back(expense(QString::asprintf("s%05d", i), i));
    co_await repo.saveAll(kCar, std::move(seed));
    for (int i = 1; i < 100000; ++i) {
        // A new entry each time, and one entry edited over and over: its
        // amount tells which write was the last to land.
        co_await repo.save(expense(QString::asprintf("n%05d", i), i));
        co_await repo.save(expense(u"last"_s, i));
        std::printf("@@ %d\n", i);
        std::fflush(stdout);
    }
}

// The writer, run in a child process by the test below.
TEST(CarlogKill, ChildWriter) {
    const QString dir = qEnvironmentVariable(kChildEnv);
    if (dir.isEmpty()) GTEST_SKIP() << "runs only as the writer process of the kill test";
    values_test::PrefsOnDisk prefs(dir + "/preferences.sqlite");
    auto kv = prefs.open();
    mer::ExpenseRepo repo(*kv);
    values_test::wait(saveForever(repo));
}

TEST(CarlogKill, ReportedSavesSurviveAKillInOrder) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        QTemporaryDir dir;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildEnv, dir.path());
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=CarlogKill.ChildWriter"_s});
        ASSERT_TRUE(child.waitForStarted(10000));
        int reported = 0;
        const int killAfter = 5 + QRandomGenerator::global()->bounded(20);
        QByteArray pending;
        const auto take = [&](const QByteArray& bytes) {
            pending += bytes;
            int nl;
            while ((nl = int(pending.indexOf('\n'))) >= 0) {
                const QByteArray line = pending.left(nl);
                pending.remove(0, nl + 1);
                if (line.startsWith("@@ ")) reported = line.mid(3).toInt();
            }
        };
        while (reported < killAfter && child.state() == QProcess::Running) {
            child.waitForReadyRead(200);
            take(child.readAllStandardOutput());
        }
        ASSERT_GE(reported, killAfter) << child.readAllStandardError().toStdString();
        QThread::usleep(QRandomGenerator::global()->bounded(3000));
        child.kill();  // SIGKILL
        ASSERT_TRUE(child.waitForFinished(10000));
        take(child.readAllStandardOutput());

        values_test::PrefsOnDisk prefs(dir.filePath(u"preferences.sqlite"_s));
        auto kv = prefs.open();
        mer::ExpenseRepo repo(*kv);
        values_test::wait(repo.whenLoaded(kCar));
        for (int i = 1; i <= reported; ++i)
            ASSERT_TRUE(repo.byId(kCar, QString::asprintf("n%05d", i))) << "saved " << i << " is gone";
        ASSERT_TRUE(repo.byId(kCar, QString::asprintf("s%05d", kSeed - 1)));
        const std::optional<mer::Expense> last = repo.byId(kCar, u"last"_s);
        ASSERT_TRUE(last);
        EXPECT_GE(last->amount.toWhole(), reported);
        // The queue was stored with the entries it names.
        EXPECT_TRUE(repo.isPending(kCar, u"last"_s));
    }
}

}  // namespace carlog_kill_test
