/*
 * Shows the program's content in one window and keeps the window's frame in an INI file between
 * runs. The constructor centres the window, lets a stored frame replace that, and only then turns
 * tracking on. From there moves and resizes go through saveFrame(), which hands changed values to
 * QSettings, and closing stores the frame once more and syncs the file. The minimum size is worked
 * out twice, at set-up and again when the window is shown.
 */
#include "macos/Runner/main_window.h"

#include "toolkit/qt/renderer.h"
#include "toolkit/tk.h"

#include "lib/ui/app/lifecycle.h"
#include "macos/Runner/generated_plugin_registrant.h"
#include "runtime/app_paths.h"

#include <QCloseEvent>
#include <algorithm>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

namespace main_window_impl {
const QString kFrameKey = QStringLiteral("frame");
const QString kMaximizedKey = QStringLiteral("maximized");

// With no screen the area is a 1280 x 820 rectangle at the origin, which centredRect() then fills
// exactly.
QRect availableArea() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(QPoint(0, 0), MainWindow::kFirstContent);
}

// A partial overlap is enough, so a frame hanging half off a screen still counts.
bool onSomeScreen(const QRect& r) {
    for (QScreen* s : QGuiApplication::screens())
        if (s->availableGeometry().intersects(r)) return true;
    return false;
}
}  // namespace main_window_impl

MainWindow::MainWindow(rt::PluginRegistry& plugins, QWidget* parent) : QMainWindow(parent) {
    frames_ = new QSettings(frameStorePath(), QSettings::IniFormat);
    setWindowTitle(QStringLiteral("Mervane"));
    // The minimum comes first because restoreFrame() grows a small saved frame to it.
    applyMinimumFrame();
    setGeometry(centredRect(kFirstContent, main_window_impl::availableArea()));
    restoreFrame();
    keptFrame_ = geometry();
    keptMaximized_ = isMaximized();
    RegisterGeneratedPlugins(plugins);
    tracking_ = true;
}

MainWindow::~MainWindow() {
    delete frames_;
}

void MainWindow::setVisible(bool visible) {
    // Shown before anything was given to it (a start that takes long), the
    // window shows its placeholder; one shown with its first page never
    // makes it.
    if (visible && !centralWidget()) setContent(nullptr);
    QMainWindow::setVisible(visible);
}

void MainWindow::bringForward() {
    if (!isVisible()) return;
    // Only the minimized bit is cleared, so a maximized window comes back maximized.
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

void MainWindow::setContent(QWidget* content) {
    if (!content) {
        // Until the root screen exists: the product name, drawn by the toolkit.
        tk::qt::installFonts();
        content = new tk::qt::Host(tk::App({.home = tk::Center(tk::Text("Mervane"))}));
    }
    setCentralWidget(content);  // deletes the previous content
}

QRect MainWindow::centredRect(QSize content, const QRect& available) {
    // In a 1920 x 1040 area at the origin, 1280 x 820 content lands at (320, 110); in a 1024 x 768
    // one both offsets clamp to 0.
    const int x = available.left() + std::max(0, (available.width() - content.width()) / 2);
    const int y = available.top() + std::max(0, (available.height() - content.height()) / 2);
    return QRect(QPoint(x, y), content);
}

QString MainWindow::frameStorePath() {
    return rt::appSupportDir() + QStringLiteral("/window-frames.ini");
}

// The minimum counts the title bar and borders; Qt's minimum is the content's.
void MainWindow::applyMinimumFrame() {
    const QSize decoration = frameGeometry().size() - geometry().size();
    // With a 30-pixel title bar and no borders the content's minimum is 900 x 570.
    setMinimumSize((kMinimumFrame - decoration).expandedTo(QSize(0, 0)));
}

bool MainWindow::restoreFrame() {
    frames_->beginGroup(QString::fromLatin1(kFrameName));
    // A missing key reads as an invalid rectangle, so a first run keeps the centred frame.
    const QRect saved = frames_->value(main_window_impl::kFrameKey).toRect();
    const bool maximized = frames_->value(main_window_impl::kMaximizedKey).toBool();
    frames_->endGroup();
    // A frame on a screen that is gone would leave the window out of reach.
    if (!saved.isValid() || !main_window_impl::onSomeScreen(saved)) return false;
    setGeometry(QRect(saved.topLeft(), saved.size().expandedTo(minimumSize())));
    // Set after the geometry, so that un-maximizing returns to the saved rectangle.
    if (maximized) setWindowState(windowState() | Qt::WindowMaximized);
    return true;
}

void MainWindow::saveFrame(bool always) {
    if (!tracking_) return;
    const bool maximized = isMaximized() || isFullScreen();
    // While maximized or full screen the normal geometry is stored, not the screen-filling one; a
    // full-screen window is restored as maximized.
    const QRect frame = maximized ? normalGeometry() : geometry();
    if (!frame.isValid()) return;
    if (!always && frame == keptFrame_ && maximized == keptMaximized_) return;
    keptFrame_ = frame;
    keptMaximized_ = maximized;
    frames_->beginGroup(QString::fromLatin1(kFrameName));
    frames_->setValue(main_window_impl::kFrameKey, frame);
    frames_->setValue(main_window_impl::kMaximizedKey, maximized);
    frames_->endGroup();
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    saveFrame();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    saveFrame();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The decoration is known once the window is on screen.
    applyMinimumFrame();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    saveFrame(true);
    frames_->sync();
    QMainWindow::closeEvent(event);
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::LocaleChange) mer::appLifecycle().localesChanged();
}
