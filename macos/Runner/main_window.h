#pragma once
// The program's one main window.
#include "runtime/channel.h"

#include <QMainWindow>
#include <QRect>
#include <QSize>
#include <QString>

class QSettings;

class MainWindow : public QMainWindow {
public:
    static constexpr QSize kMinimumFrame{900, 600};   // title bar included
    static constexpr QSize kFirstContent{1280, 820};
    static constexpr const char* kFrameName = "MervaneMain";

    // Sets the window up and registers the plug-ins with `plugins`. The frame
    // saved by an earlier run, if any, replaces the centred first frame.
    explicit MainWindow(rt::PluginRegistry& plugins, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Replaces what the window shows (a plain placeholder until then, made
    // when the window is shown without anything given to it).
    void setContent(QWidget* content);
    void setVisible(bool visible) override;
    // Another start asked for the program: the window comes to the front
    // (once it is shown; the start shows it with its first page).
    void bringForward();

    // The first content rectangle: `content` centred in `available`, moved
    // right and down where needed so its top-left corner stays on screen.
    static QRect centredRect(QSize content, const QRect& available);
    // Where the window's frame is kept between runs.
    static QString frameStorePath();

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // The system's languages changed: the application is told.
    void changeEvent(QEvent* event) override;

private:
    void applyMinimumFrame();
    bool restoreFrame();
    // Keeps the frame; unless `always`, only when it differs from the one kept
    // or set up at start (nothing waits on the disk while the window opens).
    void saveFrame(bool always = false);

    QSettings* frames_ = nullptr;
    QRect keptFrame_;
    bool keptMaximized_ = false;
    bool tracking_ = false;  // saves moves and resizes once set-up is done
};
