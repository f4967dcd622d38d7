// The result page of a scan with codes, a verdict, a plan, insights, a freeze
// frame and monitors, drawn offscreen in English and Arabic to PNG files
// beside this test program (obd-result-*.png), to be looked at.
#include "lib/core/catalog/catalog.h"
#include "lib/ui/app/theme.h"
#include "lib/ui/kit/style.h"
#include "lib/ui/obd/obd_result.h"
#include "tests/support/app_harness.h"
#include "tests/support/offscreen_render.h"
#include "tests/ui/obd/obd_result_support.h"
#include "toolkit/animation/controller.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/testing/motion.h"

#include <QCoreApplication>
#include <QSet>
#include <gtest/gtest.h>

namespace obdresult_test {
namespace {

using mer::obd::ObdCodeStatus;

// Builds the path from the program's own folder and not the working directory, so the pictures
// land in the same place wherever the test is started. The name en gives obd-result-en.png. Qt
// knows that folder only while an application object exists.
QString outPath(const QString& name) {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/obd-result-") + name + QStringLiteral(".png");
}

// Takes the default theme of an empty catalog, so the pictures do not depend on stored or fetched
// catalog data.
tk::ThemeData appTheme() {
    const mer::ThemeDef& def = mer::CatalogBundle::empty().defaultTheme();
    return mer::buildTheme(def.light, tk::Brightness::light, mer::MerStyle::from(def));
}

// Taps the element keyed `key` (or the first control inside it).
bool tapKey(tk::qt::Host& host, const QString& key) {
    // Collects matches from the root down, a parent before its children, so front() is the first
    // match in tree order.
    std::vector<tk::Element*> found;
    // A std::function and not a plain lambda, because the walk has to call itself by name.
    std::function<void(tk::Element*)> go = [&](tk::Element* e) {
        if (e->widget().key().value() == key) found.push_back(e);
        e->visitChildren(go);
    };
    go(host.binding().rootElement());
    if (found.empty()) return false;
    // The keyed element may only wrap the control, so the search goes down from it, depth first,
    // until an element has a tap handler. It returns false when there is none.
    std::function<bool(tk::Element*)> tap = [&](tk::Element* e) -> bool {
        if (auto onTap = e->widget().tapTarget().onTap) {
            // Calls the handler directly, without a pointer event, so position and hit testing
            // play no part.
            onTap();
            return true;
        }
        // visitChildren() goes on to the remaining children whatever the callback finds, so this
        // flag skips them after a hit. Without it a row with two controls would fire both.
        bool done = false;
        e->visitChildren([&](tk::Element* c) {
            if (!done) done = tap(c);
        });
        return done;
    };
    return tap(found.front());
}

// Writes the picture and tells whether it looks drawn at all. A failed write is reported here,
// while the return value speaks only of the content.
bool save(const QImage& img, const QString& name) {
    EXPECT_TRUE(img.save(outPath(name))) << name.toStdString();
    QSet<QRgb> colours;
    // Samples every fourth pixel both ways, so a 420 by 3600 picture needs 105 x 900 = 94,500
    // reads. A blank page yields a single colour and stays well below the limit of 12.
    for (int y = 0; y < img.height(); y += 4)
        for (int x = 0; x < img.width(); x += 4) colours.insert(img.pixel(x, y));
    return colours.size() > 12;
}

TEST(ObdResultRenders, ResultPageInEnglishAndArabic) {
    // Works for as long as it lives, so it is declared outside the loop and covers both languages.
    const tk::testing::ReducedMotion still;  // every animation at its end
    // Clock, harness and scan are built anew for each language, so nothing opened or stored in the
    // English round reaches the Arabic one.
    for (const char* lang : {"en", "ar"}) {
        rt::FakeClock clock;
        mtest::AppHarness h(clock);
        h.storeText("garage.vehicles", R"([{"id":"car1","nickname":"Blue Corolla","odometerKm":120000}])");
        h.storeText("garage.current", "car1");
        h.start();
        // The explanations come ready in the map below, so the page can be drawn without an answer
        // from the service.
        h.service.offline = true;

        auto scan = std::make_shared<mer::obd::ObdScan>();
        scan->banner = QStringLiteral("ELM327 v1.5");
        scan->protocol = QStringLiteral("ISO 15765-4 (CAN 11/500)");
        scan->answered = true;
        scan->lampOn = true;
        scan->voltage = 12.04;
        // One code of each status, stored, pending and permanent, so that all three kinds of card
        // are in the picture.
        scan->codes = {code("P0301"), code("P0171", ObdCodeStatus::pending), code("P0420", ObdCodeStatus::permanent, "7E9")};
        scan->freeze = mer::obd::ObdFreezeFrame{.code = QStringLiteral("P0171"),
                                                .rpm = 780,
                                                .speedKmh = 0,
                                                .coolantC = 86,
                                                .loadPercent = 22,
                                                .shortTrim = 4.7,
                                                .longTrim = 14.1};
        scan->monitors = std::vector<mer::obd::ObdMonitor>{{QStringLiteral("misfire"), true},
                                                           {QStringLiteral("catalyst"), false},
                                                           {QStringLiteral("evap"), false},
                                                           {QStringLiteral("o2"), true}};
        // lang is a plain C string, so it is compared through std::string; == on two char pointers
        // would compare addresses, not text.
        mer::Explanation misfire = explanation(QStringLiteral("P0301"), QStringLiteral("urgent"),
                                               lang == std::string("ar") ? QStringLiteral("احتراق ناقص في السلندر 1")
                                                                         : QStringLiteral("Cylinder 1 misfire"));
        misfire.meaning = lang == std::string("ar")
                              ? QStringLiteral("المحرك يحس أن السلندر الأول ما يشتغل زين. غالبًا البوجي أو الكويل.")
                              : QStringLiteral("The engine computer saw cylinder 1 fire unevenly. Most often a plug or a coil.");
        // The lookups are finished from the start. P0420 gets no_reference, so the picture also
        // has a card without an explanation.
        auto map = std::make_shared<mer::ExplainMap>();
        map->emplace(QStringLiteral("P0301"), now(matched(misfire)));
        map->emplace(QStringLiteral("P0171"), now(matched(explanation(QStringLiteral("P0171"), QStringLiteral("check_soon"),
                                                                      lang == std::string("ar") ? QStringLiteral("خليط فقير (البنك 1)")
                                                                                                : QStringLiteral("System too lean (bank 1)")))));
        map->emplace(QStringLiteral("P0420"), now(outcome(QStringLiteral("no_reference"), QStringLiteral("P0420"))));
        const std::vector<mer::ScanInsight> insights{
            {.kind = QStringLiteral("new_code"), .code = QStringLiteral("P0301")},
            {.kind = QStringLiteral("voltage_falling"), .numbers = {12.61, 12.44, 12.3}}};

        const mer::ObdResultArgs args{.mode = mer::ObdMode::scan, .scan = scan, .explanations = map, .insights = insights};
        // The builder runs again in later frames, so it holds its own copy of args. It also gives
        // obdResult() a context below the app, where theme and language are set.
        tk::WidgetPtr page = tk::Scaffold({.body = tk::Builder([args](tk::BuildContext& ctx) -> tk::WidgetPtr {
            return tk::ListView({.padding = tk::EdgeInsets::all(12), .children = mer::obdResult(ctx, args)});
        })});
        tk::WidgetPtr root = h.wrap(tk::App({.home = page,
                                             .theme = appTheme(),
                                             .themeMode = tk::ThemeMode::light,
                                             .locale = tk::Locale{lang},
                                             .localizationsDelegates = mer::appDelegates(),
                                             .assets = std::make_shared<tk::MemoryAssetBundle>()}));
        // Far taller than a screen, so that the long list fits without scrolling and one grab
        // takes in the whole page. At 3600 high it is later cut into four parts of 900.
        mtest::offscreen::Page window(root, {420, 3600}, clock, 6);
        // The monitors and the first code start closed. Both taps have to land before the grab, or
        // the picture would lack the parts they open, so a miss ends the test.
        ASSERT_TRUE(tapKey(window.host, QStringLiteral("obd-monitors"))) << lang;
        ASSERT_TRUE(tapKey(window.host, QStringLiteral("obd-code-P0301-stored"))) << lang;
        // The taps change the page, so it has to settle again before it is grabbed.
        window.settle(6);
        const QImage shot = window.grabbed();
        EXPECT_TRUE(save(shot, QString::fromLatin1(lang)));
        // The opened code explains itself; the code without a reference is listed too.
        mtest::offscreen::expectShows(window.host, {misfire.title, misfire.meaning, QStringLiteral("P0420")}, QString::fromLatin1(lang));
        // The page in screen-high parts, for looking at closely.
        for (int part = 0; part * 900 < shot.height(); ++part)
            save(shot.copy(0, part * 900, shot.width(), 900), QStringLiteral("%1-%2").arg(QString::fromLatin1(lang)).arg(part + 1));
    }
}

}  // namespace
}  // namespace obdresult_test
