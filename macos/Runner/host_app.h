#pragma once
// Application-wide settings of the host program.
class QApplication;

// Names the application (which also names its data folder) and makes closing
// the last window quit it.
void configureHostApplication(QApplication& app);

// MERVANE_QUIT_AFTER_MS=<n>: quit after n milliseconds (smoke tests). Ignored
// when unset or not a positive number.
void scheduleQuitFromEnvironment(QApplication& app);

class QWidget;

// MERVANE_FIRST_FRAME_REPORT=1: once `content` (or a widget inside it) has
// painted its first frame, print "first-frame rss_kb=<resident memory in
// KiB>" on stdout and quit (the start-up benchmark). Ignored when unset.
void reportFirstFrameFromEnvironment(QApplication& app, QWidget& content);
