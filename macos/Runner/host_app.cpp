#include "macos/Runner/host_app.h"

#include "runtime/bounded_file.h"
#include "runtime/clock.h"
#include "runtime/numbers.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/qt/views.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <cstdio>
#include <functional>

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

// Looks for the keys after each paint of the host (or of a widget inside it),
// once the paint pass is over. A key is told when it comes on screen (the
// look after the paint that showed it), and again when it moves, once it
// stands in its new place on two looks (a page sliding in moves its controls
// on the way): a look that finds a key moved looks again a tenth of a second
// later.
class KeyReport : public QObject {
public:
    KeyReport(tk::qt::Host& host, const QStringList& keys) : QObject(&host), host_(&host) {
        for (const QString& k : keys) keys_.insert(k, {});
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (looking_ || e->type() != QEvent::Paint || !o->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(o);
        if (!host_ || (w != host_ && !host_->isAncestorOf(w))) return false;
        looking_ = true;
        QMetaObject::invokeMethod(this, [this] { look(); }, Qt::QueuedConnection);
        return false;
    }

private:
    struct Place {
        QRect told;    // where it was told to be; empty while it is not on screen
        QRect seen;    // where the last look found it
    };

    // The Qt widget that shows `e`, or the first one below it.
    QWidget* viewAtOrBelow(const tk::Element* e) const {
        if (QWidget* v = host_->viewOf(e)) return v;
        QWidget* found = nullptr;
        e->visitChildren([&](tk::Element* c) {
            if (!found) found = viewAtOrBelow(c);
        });
        return found;
    }
    // The part of the control keyed `e` on screen, in the window; empty when none.
    QRect shown(const tk::Element* e) const {
        QWidget* v = viewAtOrBelow(e);
        if (!v || !v->isVisible() || tk::qt::isParked(v)) return {};
        return v->visibleRegion().boundingRect().translated(v->mapTo(v->window(), QPoint(0, 0)));
    }
    void look() {
        looking_ = false;
        if (!host_) return;
        QHash<QString, QRect> found;
        std::function<void(tk::Element*)> walk = [&](tk::Element* e) {
            if (!e) return;
            if (const QString k = e->widget().key().value(); !k.isEmpty() && keys_.contains(k) && !found.contains(k))
                if (const QRect r = shown(e); !r.isEmpty()) found.insert(k, r);
            e->visitChildren(walk);
        };
        walk(host_->binding().rootElement());
        bool moved = false;
        for (auto it = keys_.begin(); it != keys_.end(); ++it) {
            Place& p = it.value();
            const QRect r = found.value(it.key());
            if (r == p.told) {
                p.seen = r;
            } else if (r.isEmpty()) {
                p = {};
            } else if (p.told.isEmpty() || r == p.seen) {
                p.told = p.seen = r;
                std::printf("key %s %d %d %d %d\n", qPrintable(it.key()), r.x(), r.y(), r.width(), r.height());
                std::fflush(stdout);
            } else {
                p.seen = r;
                moved = true;
            }
        }
        again_ = moved ? rt::Timer(rt::Clock::system(), std::chrono::milliseconds(100), [this] { look(); }) : rt::Timer();
    }

    QPointer<tk::qt::Host> host_;
    QHash<QString, Place> keys_;
    rt::Timer again_;
    bool looking_ = false;
};

}  // namespace host_app_impl

void reportFirstFrameFromEnvironment(QApplication& app, QWidget& window) {
    if (qEnvironmentVariable("MERVANE_FIRST_FRAME_REPORT") != u"1") return;
    app.installEventFilter(new host_app_impl::FirstFrame(app, window));
}

void reportKeysFromEnvironment(tk::qt::Host& host) {
    const QStringList keys = qEnvironmentVariable("MERVANE_KEY_REPORT").split(u',', Qt::SkipEmptyParts);
    if (keys.isEmpty()) return;
    QCoreApplication::instance()->installEventFilter(new host_app_impl::KeyReport(host, keys));
}
