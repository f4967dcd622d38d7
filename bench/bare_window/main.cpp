// The baseline of the start-up benchmark: a bare Qt window of the same size as
// Mervane's first window. With MERVANE_FIRST_FRAME_REPORT=1 it reports its
// first painted frame exactly as the host program does, then quits.
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QWidget>
#include <cstdio>

namespace {

qint64 residentKiB() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

class Window : public QWidget {
protected:
    bool event(QEvent* e) override {
        const bool r = QWidget::event(e);
        if (e->type() == QEvent::Paint && !reported_ && report_) {
            reported_ = true;
            QMetaObject::invokeMethod(
                this,
                [] {
                    std::printf("first-frame rss_kb=%lld\n", static_cast<long long>(residentKiB()));
                    std::fflush(stdout);
                    QApplication::quit();
                },
                Qt::QueuedConnection);
        }
        return r;
    }

private:
    bool reported_ = false;
    bool report_ = qEnvironmentVariable("MERVANE_FIRST_FRAME_REPORT") == u"1";
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Window w;
    w.setWindowTitle(QStringLiteral("bare"));
    w.resize(1280, 820);
    w.show();
    return app.exec();
}
