#include "macos/Runner/host_app.h"

#include "runtime/bounded_file.h"
#include "runtime/clock.h"
#include "runtime/numbers.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <cstdio>

void configureHostApplication(QApplication& app) {
    QApplication::setApplicationName(QStringLiteral("Mervane"));
    QApplication::setOrganizationName(QStringLiteral("Mervane"));
    QApplication::setApplicationVersion(QStringLiteral(MER_VERSION));
    app.setQuitOnLastWindowClosed(true);
}

void scheduleQuitFromEnvironment(QApplication& app) {
    const std::optional<qint64> ms = rt::parseInt(QStringView(qEnvironmentVariable("MERVANE_QUIT_AFTER_MS").trimmed()));
    if (!ms || *ms <= 0) return;
    rt::Clock::system().startTimer(std::chrono::milliseconds(*ms), [&app] { app.quit(); });
}

namespace host_app_impl {

qint64 residentKiB() {
    const rt::BoundedFile status = rt::readBoundedFile(QStringLiteral("/proc/self/status"), 1 << 20);
    if (status.status != rt::BoundedFile::Status::ok) return -1;
    for (const QByteArray& line : status.bytes.split('\n'))
        if (line.startsWith("VmRSS:")) {  // "VmRSS:    123456 kB"
            const QByteArray kib = line.mid(6).trimmed().split(' ').value(0);
            return rt::parseInt(std::string_view(kib.constData(), std::size_t(kib.size()))).value_or(-1);
        }
    return -1;
}

// Waits for the first paint of the widget or of one inside it; the report runs after
// the paint pass has put the frame on screen.
class FirstFrame : public QObject {
public:
    FirstFrame(QApplication& app, QWidget& window) : QObject(&app), app_(app), window_(&window) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (done_ || e->type() != QEvent::Paint || !o->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(o);
        if (!window_ || (w != window_ && !window_->isAncestorOf(w))) return false;
        done_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                std::printf("first-frame rss_kb=%lld\n", static_cast<long long>(residentKiB()));
                std::fflush(stdout);
                app_.quit();
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    QApplication& app_;
    QPointer<QWidget> window_;
    bool done_ = false;
};

}  // namespace host_app_impl

void reportFirstFrameFromEnvironment(QApplication& app, QWidget& window) {
    if (qEnvironmentVariable("MERVANE_FIRST_FRAME_REPORT") != u"1") return;
    app.installEventFilter(new host_app_impl::FirstFrame(app, window));
}
