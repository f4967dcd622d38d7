// The program entry: one application, one main window, the plug-ins, and the
// application started in the window.
#include "lib/ui/app/startup.h"
#include "macos/Runner/app_start.h"
#include "macos/Runner/home_claim.h"
#include "macos/Runner/host_app.h"
#include "macos/Runner/main_window.h"
#include "toolkit/qt/renderer.h"
#include "runtime/app_paths.h"
#include "runtime/modules.h"
#include "runtime/worker.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    configureHostApplication(app);
    // Without its network module the program could neither sign in nor sync
    // for as long as it ran: it says so and does not start.
    if (!rt::moduleInstalled("net")) {
        std::fprintf(stderr, "Mervane cannot start: its network module (libmer_net.so) is missing from %s.\n",
                     qPrintable(QCoreApplication::applicationDirPath()));
        return 1;
    }
    // One copy per home folder: a second start hands over to the first.
    HomeClaim claim(rt::appSupportDir());
    if (claim.status() == HomeClaim::Status::inUse) return leaveToFirstCopy(claim);
    // The font database is read from the program's own fonts before anything
    // draws text.
    tk::qt::installOwnFonts();
    int code = 0;
    {
        // Ends after what the start made, and the plug-ins' threads with it.
        rt::ChannelPluginRegistry plugins;
        // Outlives the window, whose screen tree uses it.
        mer::StartedApp started;
        MainWindow window(plugins);
        claim.onAskedForward([&window] { window.bringForward(); });
        // Shown by the start with its first page.
        startApplication(app, window, started);
        scheduleQuitFromEnvironment(app);
        code = app.exec();
        claim.onAskedForward({});
    }
    // The work still running off the main thread ends, and its threads with
    // it, before the application goes.
    rt::endWorkerThreads();
    return code;
}
