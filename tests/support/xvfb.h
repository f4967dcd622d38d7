#pragma once
// A private X server for tests that need a real window: starts Xvfb on a
// free display (local socket only) and stops it again. Tests run themselves
// again in a child process on that display (runOnPrivateX).
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QThread>

namespace mtest {

class Xvfb {
public:
    bool start() {
        const QString exe = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (exe.isEmpty()) return false;
        for (int n = 90 + int(QCoreApplication::applicationPid() % 50); n < 200; ++n) {
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) || QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))) continue;
            proc_.start(exe, {QStringLiteral(":%1").arg(n), QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                              QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            if (!proc_.waitForStarted(5000)) return false;
            for (int i = 0; i < 100 && proc_.state() == QProcess::Running; ++i) {
                if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))) {
                    display_ = QStringLiteral(":%1").arg(n);
                    return true;
                }
                QThread::msleep(50);
            }
            stop();
        }
        return false;
    }
    void stop() {
        if (proc_.state() == QProcess::NotRunning) return;
        proc_.terminate();
        if (!proc_.waitForFinished(5000)) {
            proc_.kill();
            proc_.waitForFinished(2000);
        }
    }
    ~Xvfb() { stop(); }
    const QString& display() const { return display_; }

private:
    QProcess proc_;
    QString display_;
};

// What one test of this program gave when run again in a child process.
struct ChildRun {
    bool started = false;  // false: no X server could be started
    bool finished = false;
    bool normalExit = false;
    int exitCode = -1;
    QString output;

    bool passed() const { return finished && normalExit && exitCode == 0 && output.contains(QStringLiteral("[  PASSED  ] 1 test")); }
};

// Runs the test named by `filter` ("Suite.Name") of this program again in a
// child on a private Xvfb, with the xcb platform.
inline ChildRun runOnPrivateX(const QString& filter, int timeoutMs = 300000) {
    ChildRun run;
    Xvfb x;
    if (!x.start()) return run;
    run.started = true;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // The display is named on the command line, not in DISPLAY: Qt's
    // accessibility asks for the session bus, and where there is none the
    // bus library, seeing DISPLAY, tries to start dbus-launch; where that
    // cannot run it loses the text of its failure, which the sanitized run
    // reports as a leak.
    env.remove(QStringLiteral("DISPLAY"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("-display"), x.display(), QStringLiteral("--gtest_filter=") + filter});
    run.finished = child.waitForFinished(timeoutMs);
    if (!run.finished) child.kill();
    run.output = QString::fromUtf8(child.readAll());
    run.normalExit = child.exitStatus() == QProcess::NormalExit;
    run.exitCode = child.exitCode();
    return run;
}

}  // namespace mtest
