#pragma once
// Runs the application in the main window: its start-up hands the root of the
// screen tree to the window, and the host tells it when the program comes
// back to the front or the system's languages change.
class QApplication;
class MainWindow;
class QWidget;

namespace mer {
class StartedApp;
}

#include <chrono>

// How long a start may take before the window comes up with its placeholder
// (the product name) to wait for the first page.
inline constexpr std::chrono::milliseconds kPlaceholderAfter{300};

// Starts the application into `app`, which must outlive the window. The
// window is shown (when it is not already) with the root screen, or with why
// the start-up failed; a start that takes longer than kPlaceholderAfter shows
// it with its placeholder meanwhile.
void startApplication(QApplication& qapp, MainWindow& window, mer::StartedApp& app);

// Shows `window` once `after` has passed, unless it is shown before.
void showWindowAfter(QWidget& window, std::chrono::milliseconds after);
