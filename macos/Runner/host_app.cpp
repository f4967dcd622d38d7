#include "macos/Runner/host_app.h"

#include "runtime/clock.h"

#include <QApplication>

void configureHostApplication(QApplication& app) {
    QApplication::setApplicationName(QStringLiteral("Mervane"));
    QApplication::setOrganizationName(QStringLiteral("Mervane"));
    QApplication::setApplicationVersion(QStringLiteral(MER_VERSION));
    app.setQuitOnLastWindowClosed(true);
}

void scheduleQuitFromEnvironment(QApplication& app) {
    bool ok = false;
    const qint64 ms = qEnvironmentVariable("MERVANE_QUIT_AFTER_MS").toLongLong(&ok);
    if (!ok || ms <= 0) return;
    rt::Clock::system().startTimer(std::chrono::milliseconds(ms), [&app] { app.quit(); });
}
