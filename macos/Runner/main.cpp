// The program entry: one application, one main window, the plug-ins.
#include "macos/Runner/host_app.h"
#include "macos/Runner/main_window.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    configureHostApplication(app);
    rt::ChannelPluginRegistry plugins;
    MainWindow window(plugins);
    reportFirstFrameFromEnvironment(app, window);
    window.show();
    scheduleQuitFromEnvironment(app);
    return app.exec();
}
