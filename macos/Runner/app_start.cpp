#include "macos/Runner/app_start.h"

#include "lib/controller/app_controller.h"
#include "lib/ui/app/lifecycle.h"
#include "lib/ui/app/mervane_app.h"
#include "lib/ui/app/startup.h"
#include "lib/ui/owner/reports/monthly_summary_screen.h"
#include "macos/Runner/host_app.h"
#include "macos/Runner/main_window.h"
#include "toolkit/platform/services.h"
#include "toolkit/qt/desktop_services.h"
#include "toolkit/qt/renderer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <exception>

namespace app_start_impl {

mer::AppLifeState lifeStateOf(Qt::ApplicationState s) {
    switch (s) {
    case Qt::ApplicationActive: return mer::AppLifeState::resumed;
    case Qt::ApplicationInactive: return mer::AppLifeState::inactive;
    case Qt::ApplicationHidden: return mer::AppLifeState::hidden;
    case Qt::ApplicationSuspended: return mer::AppLifeState::paused;
    }
    return mer::AppLifeState::inactive;
}

// Shows `root` as the window's content, under the desktop's platform services.
tk::qt::Host* show(QApplication& qapp, MainWindow& window, const tk::PlatformServices& services, tk::WidgetPtr root) {
    auto* host = new tk::qt::Host(tk::PlatformScope({.services = services, .child = std::move(root)}));
    reportFirstFrameFromEnvironment(qapp, *host);
    reportKeysFromEnvironment(*host);
    window.setContent(host);
    // The first frame the window shows is the page's: the placeholder is
    // neither laid out nor drawn on a start that is quick.
    if (!window.isVisible()) window.show();
    // Showing the window leaves the layouts above the page to settle later,
    // after its first frame is drawn: that frame would lack what they place
    // (a scroll bar), drawn again a moment later, and placing it then waits on
    // the display, still taking in the frame, to say where the pointer is.
    // They settle now, so the first frame is the settled one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The faces the first page did not need load after its frame, before a
    // click opens a page that does.
    host->binding().addPostFrameCallback([view = QPointer<tk::qt::Host>(host)] {
        if (view) view->warmFontsWhileIdle();
    });
    return host;
}

// The window's side of the start-up: the root screen goes into the window,
// and work after a frame waits for a frame of its content.
class WindowHost final : public mer::StartupHost {
public:
    WindowHost(QApplication& qapp, MainWindow& window, tk::PlatformServices services)
        : qapp_(qapp), window_(window), services_(std::move(services)) {}
    void showRoot(tk::WidgetPtr root) override { host_ = show(qapp_, window_, services_, std::move(root)); }
    void afterFrame(std::function<void()> fn) override {
        if (host_) host_->binding().addPostFrameCallback(std::move(fn));
    }

private:
    QApplication& qapp_;
    MainWindow& window_;
    tk::PlatformServices services_;
    QPointer<tk::qt::Host> host_;
};

// What the start-up is given, kept until it ends.
struct ProgramStart {
    ProgramStart(QApplication& qapp, MainWindow& window, const tk::PlatformServices& services)
        : platform(services.files, rt::Clock::system()), host(qapp, window, services) {}
    mer::ProgramPlatform platform;
    WindowHost host;
};

rt::Task<void> run(QApplication* qapp, QPointer<MainWindow> window, std::shared_ptr<ProgramStart> program,
                   mer::StartedApp* app, tk::PlatformServices services) {
    try {
        auto start = mer::startApp(mer::programParts(program->platform, program->host), *app);
        co_await std::move(start);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Mervane could not start: %s\n", e.what());
        // In the language the user chose, when the start read it.
        std::optional<QString> lang;
        if (app->started()) lang = app->controller().localeCode();
        if (window) show(*qapp, *window, services, mer::startFailedRoot(std::current_exception(), lang));
    }
}

// Cards shared as pictures (the monthly summary) are drawn offscreen by the
// window layer, at their own height.
std::optional<QByteArray> drawCard(const mer::CardToDraw& card) {
    constexpr int kTallest = 4096;
    QByteArray png = tk::qt::renderSubtreeToPng(mer::cardToDrawFrame(card), mer::kCardToDrawKey,
                                                QSize(int(std::ceil(card.width)), kTallest), card.ratio);
    if (png.isEmpty()) return std::nullopt;
    return png;
}

}  // namespace app_start_impl

void showWindowAfter(QWidget& window, std::chrono::milliseconds after) {
    QTimer::singleShot(after, &window, [w = &window] {
        if (!w->isVisible()) w->show();
    });
}

void startApplication(QApplication& qapp, MainWindow& window, mer::StartedApp& app) {
    using namespace app_start_impl;
    mer::setCardPicture(drawCard);
    const tk::PlatformServices services = tk::qt::desktopServices(&window);
    auto program = std::make_shared<ProgramStart>(qapp, window, services);

    // The window coming to the front and going away.
    mer::appLifecycle().setState(lifeStateOf(QGuiApplication::applicationState()));
    QObject::connect(&qapp, &QGuiApplication::applicationStateChanged, &window,
                     [](Qt::ApplicationState s) { mer::appLifecycle().setState(lifeStateOf(s)); });

    showWindowAfter(window, kPlaceholderAfter);
    rt::spawn(run(&qapp, QPointer<MainWindow>(&window), std::move(program), &app, services));
}
