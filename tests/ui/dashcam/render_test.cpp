// The dashcam, drive watch, drive mode and car-ways pages drawn offscreen in
// English and Arabic to PNG files in this test's build folder (incar-*.png),
// to be looked at.
#include "lib/core/dashcam/dashcam.h"
#include "lib/core/drive/car_ways.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/dashcam/dashcam_screen.h"
#include "lib/ui/drive/car_ways_screen.h"
#include "lib/ui/drive/drive_mode_screen.h"
#include "lib/ui/drive/monitor_screen.h"
#include "runtime/time.h"
#include "tests/ui/shell/settled_image.h"
#include "toolkit/animation/controller.h"
#include "toolkit/testing/fake_services.h"
#include "toolkit/testing/motion.h"

#include <QDir>
#include <gtest/gtest.h>

namespace incar_render {
namespace {

struct Shots {
    rt::FakeClock clock{rt::localTime(2026, 3, 2, 8, 30, 0)};
    mtest::AppHarness h{clock};
    std::shared_ptr<tk::testing::FakePlatform> platform = tk::testing::FakePlatform::make();

    tk::testing::ReducedMotion still_;  // every animation at its end
    Shots() {
        h.withFeatures = true;
        h.storeText("training.offered", "1");
        h.start();
        h.service.vehicles = rt::Json{{"data", rt::Json::array({{{"id", "v1"}, {"usageCountry", "IQ"}, {"nickname", "Taxi"}, {"odometerKm", 61250}}})}};
        h.run(h.app->syncAll());
    }

    // Draws `page` in `lang`, the app's language set as the language setting
    // sets it: the page's texts and what the controller words (the in-car
    // feed) are in the same language.
    void render(const char* name, tk::WidgetPtr page, const char* lang, QSize size, const QStringList& words) {
        h.run(h.app->setLocaleChoice(QString::fromLatin1(lang)));
        const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/incar");
        QDir().mkpath(dir);
        const QString path = QStringLiteral("%1/incar-%2-%3-%4x%5.png").arg(dir, QString::fromLatin1(name), QString::fromLatin1(lang)).arg(size.width()).arg(size.height());
        const mer::MerStyle style;
        tk::WidgetPtr root = tk::PlatformScope({.services = platform->services(),
                                                .child = h.wrap(tk::App({.home = std::move(page),
                                                                         .theme = mer::buildTheme(mer::builtInLightPalette(), tk::Brightness::light, style),
                                                                         .themeMode = tk::ThemeMode::light,
                                                                         .locale = tk::Locale{QString::fromLatin1(lang)},
                                                                         .localizationsDelegates = mer::appDelegates()}))});
        shell_test::saveSettled(std::move(root), size, path, words);
    }
};

TEST(InCarRender, DashcamPage) {
    Shots s;
    mer::DcItem a;
    a.id = QStringLiteral("a.mp4");
    a.name = QStringLiteral("20260301_081500_NF.mp4");
    a.taken = rt::localTime(2026, 3, 1, 8, 15, 0);
    a.have = 52LL << 20;
    a.ready = true;
    a.keep = true;
    mer::DcItem b = a;
    b.id = QStringLiteral("b.mp4");
    b.name = QStringLiteral("20260301_081600_EF.mp4");
    b.locked = true;
    b.keep = false;
    mer::DcRun run;
    run.at = rt::localTime(2026, 3, 1, 8, 20, 0);
    run.cam = QStringLiteral("ok");
    run.pulled = 2;
    s.h.run(s.h.kv.setJson(QStringLiteral("dashcam.queue"), rt::Json::array({a.toJson(), b.toJson()})));
    s.h.run(s.h.kv.setJson(QStringLiteral("dashcam.last"), run.toJson()));
    mer::DashCfg cfg;
    cfg.driver = QStringLiteral("novatek");
    s.h.run(s.h.app->dashcam().setCfg(cfg));
    for (const char* lang : {"en", "ar"}) {
        const auto l = mer::lookupAppLocalizations(QString::fromLatin1(lang));
        s.render("dashcam", std::make_shared<mer::DashCamScreen>(), lang, {900, 3000}, {l->dcTitle(), a.name, b.name});
        // The window's smallest size shows the intro and where things stand,
        // with the way to copy from the camera.
        s.render("dashcam", std::make_shared<mer::DashCamScreen>(), lang, {900, 600},
                 {l->dcTitle(), l->dcIntroTitle(), l->dcStatus(), l->dcSyncNow()});
    }
    // A large window reaches the camera's card: its test and the file pick.
    const auto en = mer::lookupAppLocalizations(QStringLiteral("en"));
    s.render("dashcam", std::make_shared<mer::DashCamScreen>(), "en", {1920, 1080},
             {en->dcTitle(), en->dcStatus(), en->dcSyncNow(), en->dcTest(), en->dcPick()});
}

TEST(InCarRender, MonitorDriveModeAndCarWays) {
    Shots s;
    mer::CarWaysGuide::forget();
    s.h.run(mer::CarWaysGuide::load());
    for (const char* lang : {"en", "ar"}) {
        const auto l = mer::lookupAppLocalizations(QString::fromLatin1(lang));
        s.render("monitor", std::make_shared<mer::MonitorScreen>(), lang, {900, 1200}, {l->monTitle(), l->monStart()});
        // The car's nickname from the account, the way to the drive watch and
        // the in-car feed's tiles in the page's language.
        const QStringList drive{QStringLiteral("Taxi"), l->monTitle(), l->carFeedAlerts(), l->carFeedPapers()};
        s.render("drive", std::make_shared<mer::DriveModeScreen>(), lang, {900, 600}, drive);
        s.render("drive", std::make_shared<mer::DriveModeScreen>(), lang, {420, 900}, drive);
        s.render("ways", std::make_shared<mer::CarWaysScreen>(), lang, {900, 1600}, {l->waysTitle()});
    }
    const auto en = mer::lookupAppLocalizations(QStringLiteral("en"));
    s.render("drive", std::make_shared<mer::DriveModeScreen>(), "en", {1920, 1080}, {QStringLiteral("Taxi"), en->monTitle(), en->tripTitle()});
}

}  // namespace
}  // namespace incar_render
