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

namespace tk::qt {
class Host;
}

// MERVANE_KEY_REPORT=<key>,<key>,...: whenever a control keyed so comes on
// screen (shown and not covered by its parents), print "key <key> <x> <y>
// <width> <height>" on stdout, its visible part in the window's own pixels,
// and again when it moves, once it stays put (the real-window benchmarks
// click there, and wait for the keys that say a page has filled in). Looked
// for after each paint of the window. Ignored when unset.
void reportKeysFromEnvironment(tk::qt::Host& host);
