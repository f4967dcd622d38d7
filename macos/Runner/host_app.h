#pragma once
// Application-wide settings of the host program.
class QApplication;

// Names the application (which also names its data folder) and makes closing
// the last window quit it.
void configureHostApplication(QApplication& app);

// MERVANE_QUIT_AFTER_MS=<n>: quit after n milliseconds (smoke tests). Ignored
// when unset or not a positive number.
void scheduleQuitFromEnvironment(QApplication& app);
