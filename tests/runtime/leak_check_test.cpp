// The leak check at the end of a test program (tests/support/main): a block
// leaked on purpose fails the program with the leak's report, and a program
// that leaks nothing ends with the code its tests gave.
#include "tests/support/main/last_thread.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

char* volatile held = nullptr;

struct ProgramRun {
    int code = -1;
    QString output;
};

[[maybe_unused]] ProgramRun runOnly(const QString& test) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=LeakCheckAtExit.") + test});
    if (!p.waitForFinished(120000)) p.kill();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

TEST(LeakCheckAtExit, ALeakFailsTheProgramAndNothingLeakedKeepsItsCode) {
#ifndef MER_TEST_LEAK_CHECK
    GTEST_SKIP() << "built without the leak check";
#else
    const ProgramRun leaked = runOnly(QStringLiteral("DISABLED_LeaksABlock"));
    EXPECT_NE(leaked.code, 0) << leaked.output.toStdString();
    EXPECT_TRUE(leaked.output.contains(QStringLiteral("detected memory leaks"))) << leaked.output.toStdString();
    const ProgramRun clean = runOnly(QStringLiteral("DISABLED_LeaksNothing"));
    EXPECT_EQ(clean.code, 0) << clean.output.toStdString();
    const ProgramRun failed = runOnly(QStringLiteral("DISABLED_FailsWithoutALeak"));
    EXPECT_EQ(failed.code, 1) << failed.output.toStdString();
    EXPECT_FALSE(failed.output.contains(QStringLiteral("detected memory leaks"))) << failed.output.toStdString();
#endif
}

TEST(LeakCheckAtExit, DISABLED_LeaksABlock) {
    held = new char[64];
    held = nullptr;
}

TEST(LeakCheckAtExit, DISABLED_LeaksNothing) {
    held = new char[64];
    delete[] held;
    held = nullptr;
}

TEST(LeakCheckAtExit, DISABLED_FailsWithoutALeak) {
    ADD_FAILURE() << "on purpose";
}

}  // namespace
