#pragma once
// Runs the application in the main window: its start-up hands the root of the
// screen tree to the window, and the host tells it when the program comes
// back to the front or the system's languages change.
class QApplication;
class MainWindow;

namespace mer {
class StartedApp;
}

// Starts the application into `app`, which must outlive the window. When the
// start-up fails, the window shows why instead of the root screen.
void startApplication(QApplication& qapp, MainWindow& window, mer::StartedApp& app);
