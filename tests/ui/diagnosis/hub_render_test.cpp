// The diagnosis hub, the code lookup tab (with an explained code and with an
// ambiguous one) and the car log tab drawn offscreen in English and Arabic to
// PNG files beside this test program (hub-*.png, code-tab-*.png,
// log-tab-*.png), to be looked at.
#include "lib/core/catalog/catalog.h"
#include "lib/core/carlog/log_repo.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/theme.h"
#include "lib/ui/carlog/log_tab.h"
#include "lib/ui/diagnosis/code_tab.h"
#include "lib/ui/diagnosis/diagnosis_hub.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/style.h"
#include "lib/ui/obd/obd_screen.h"
#include "tests/support/app_harness.h"
#include "tests/support/offscreen_render.h"
#include "tests/support/window_driver.h"
#include "toolkit/animation/controller.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/testing/motion.h"

#include <QCoreApplication>
#include <QImage>
#include <QStringList>
#include <gtest/gtest.h>

namespace hub_test {
namespace {

using namespace tk::testing;

// Builds the same app around any page, so the language is the only thing that differs between two
// pictures of one page. The theme comes from the default of an empty catalog bundle, with the
// light definition, light brightness and light mode all set together, so the drawing depends
// neither on a stored catalog nor on the desktop's own dark setting.
tk::WidgetPtr appFrame(tk::WidgetPtr home, const char* lang) {
    const mer::ThemeDef& def = mer::CatalogBundle::empty().defaultTheme();
    return tk::App({.home = std::move(home),
                    .theme = mer::buildTheme(def.light, tk::Brightness::light, mer::MerStyle::from(def)),
                    .themeMode = tk::ThemeMode::light,
                    .locale = tk::Locale{QString::fromLatin1(lang)},
                    .localizationsDelegates = mer::appDelegates()});
}

// Taps the control at or inside the element keyed `key`.
bool tapKey(tk::qt::Host& host, const QString& key) {
    // Matches are gathered parent before child over the whole tree, so found.front() is the
    // outermost or earliest element with the key. A missing key ends in false, which the caller
    // turns into a test failure.
    std::vector<tk::Element*> found;
    std::function<void(tk::Element*)> go = [&](tk::Element* e) {
        if (e->widget().key().value() == key) found.push_back(e);
        e->visitChildren(go);
    };
    go(host.binding().rootElement());
    if (found.empty()) return false;
    // Depth first, starting with the keyed element itself: its own handler wins, otherwise the
    // first one below it. The handler is called directly, with no hit test, so a control that lies
    // outside the visible area is still tapped.
    std::function<bool(tk::Element*)> tap = [&](tk::Element* e) {
        if (auto on = e->widget().tapTarget().onTap) {
            on();
            return true;
        }
        // visitChildren goes on to the next child whatever happened in the last one, so this flag
        // keeps a second control in a later sibling from being tapped as well.
        bool done = false;
        e->visitChildren([&](tk::Element* c) {
            if (!done) done = tap(c);
        });
        return done;
    };
    return tap(found.front());
}

class HubRender : public ::testing::Test {
public:
    // As a member it is in force before SetUp runs and until the test body has ended, which covers
    // every page a test draws.
    tk::testing::ReducedMotion still_;  // every animation at its end
    void SetUp() override {
        tk::qt::installFonts();
    }

    // A signed-in owner with one car, a few scans and log entries.
    void owner(mtest::AppHarness& h) {
        // Goes through run() because the write is asynchronous; the token has to be kept before
        // the test calls h.start().
        h.run(h.secrets->write(QStringLiteral("auth.token"), QStringLiteral("tok-u")));
        h.storeText("auth.user", R"({"id": "u1", "isGuest": false})");
        h.storeText("garage.vehicles",
                    R"([{"id": "v1", "usageCountry": "IQ", "unknownVariant": {"makeText": "Toyota", "modelText": "Camry"}}])");
        // The id ties the kept pieces together: this value, the vehicle's id, the suffix of
        // scans.v1 and log.v1, and each entry's vehicleId must all be v1.
        h.storeText("garage.current", "v1");
        h.storeText("ai.access", R"({"available": true, "granted": true})");
        h.storeText("scans.v1", R"([{"at": "2024-11-02T08:30:00Z", "stored": ["P0301"], "pending": [], "permanent": []},
                                   {"at": "2024-12-20T17:05:00Z", "stored": ["P0301", "P0420"], "pending": ["P0171"], "permanent": []}])");
        // Entry e3 has no rev and is listed in pendingPut, so the log also holds one entry still
        // waiting to be sent, next to two that carry a revision.
        h.storeText("log.v1", R"({"entries": [
            {"id": "e1", "vehicleId": "v1", "type": "code_explanation", "occurredAt": "2024-12-20T17:10:00Z",
             "title": "Cylinder 1 misfire detected by the engine computer", "code": "P0301", "origin": "manual", "rev": 1},
            {"id": "e2", "vehicleId": "v1", "type": "maintenance", "occurredAt": "2024-11-15T09:00:00Z",
             "title": "Oil and filter changed", "origin": "manual", "rev": 1},
            {"id": "e3", "vehicleId": "v1", "type": "note", "occurredAt": "2024-10-01T09:00:00Z",
             "title": "Noise from the front left wheel", "origin": "manual", "simulated": true}],
            "cursor": 0, "pendingPut": ["e3"], "pendingDelete": [], "refused": []})");
        // The fake service chooses its answer by the code in the request body: U0100 gets the
        // ambiguous result with three options, and any other code gets the full P0301 explanation,
        // whatever was asked.
        h.service.routes[QStringLiteral("POST /codes/explain")] = [](const rt::HttpRequest& r) {
            const rt::Json body = rt::Json::parse(r.body.toStdString());
            if (body["code"] == "U0100")
                return mtest::FakeAnswer::json(200, {{"result", "ambiguous"}, {"normalizedCode", "U0100"}, {"needsField", "ecu"},
                                                     {"options", {"ECM", "TCM", "ABS"}}});
            return mtest::FakeAnswer::json(
                200, {{"result", "matched"},
                      {"normalizedCode", "P0301"},
                      {"explanation",
                       {{"code", "P0301"}, {"kind", "dtc_standard"}, {"urgency", "check_soon"}, {"locale", "en"},
                        {"translationStatus", "reviewed"}, {"matchLevel", "standard"},
                        {"title", "Cylinder 1 misfire detected"},
                        {"meaning", "The engine computer saw cylinder 1 fire unevenly."},
                        {"causes", {"Worn spark plug", "Faulty ignition coil"}},
                        {"steps", {"Check the spark plug", "Swap the coil with cylinder 2"}}}}});
        };
    }

    // Draws `page` to NAME-LANG.png, after a tap on `tap` when given; the
    // page must show each of `words`.
    void render(mtest::AppHarness& h, rt::FakeClock& clock, tk::WidgetPtr page, const char* lang, const QString& name,
                const QStringList& words, const char* tap = nullptr, QSize size = {420, 1500}) {
        // A new window is made for each picture, so nothing tapped or scrolled in one page reaches
        // the next.
        mtest::offscreen::Page window(h.wrap(appFrame(std::move(page), lang)), size, clock, kFrames);
        if (tap) {
            // A failed ASSERT leaves only this helper, not the calling test, so the remaining
            // pictures are still drawn.
            ASSERT_TRUE(tapKey(window.host, QString::fromLatin1(tap))) << tap;
            // The tap starts a request; without these further frames the picture would be taken
            // before the answer is on the page.
            window.settle(kFrames);
        }
        // For example, name hub and language ar give hub-ar.png. Names must differ between calls
        // of one language, or the later picture replaces the earlier.
        const QString path = QCoreApplication::applicationDirPath() + u'/' + name + u'-' + QString::fromLatin1(lang) + QStringLiteral(".png");
        mtest::offscreen::saveShowing(window.host, window.grabbed(), path, words, 12);
    }

    // Used both for the first layout and after a tap, so each picture is taken after the same
    // number of frames.
    static constexpr int kFrames = 8;
};

TEST_F(HubRender, HubCodeTabAndLogTab) {
    for (const char* lang : {"en", "ar"}) {
        // Clock and harness are made anew for each language, so nothing kept in the English round
        // shows in the Arabic one. The clock comes first because the harness is built on it and
        // must be destroyed before it.
        rt::FakeClock clock;
        mtest::AppHarness h(clock);
        owner(h);
        h.start();
        // The words looked for come from the table of the language being drawn, so they follow a
        // changed translation.
        const auto l = mer::lookupAppLocalizations(QString::fromLatin1(lang));
        render(h, clock, mer::DiagnosisHub(), lang, QStringLiteral("hub"), {l->toolObd(), l->hubGroupScanner()}, nullptr, {420, 3000});
        // The service explains in English whatever the language.
        render(h, clock, tk::Scaffold({.body = mer::CodeTab({.code = QStringLiteral("P0301")})}), lang, QStringLiteral("code-tab"),
               {QStringLiteral("Cylinder 1 misfire detected"), QStringLiteral("Faulty ignition coil")}, "code-explain", {420, 1900});
        // U0100 takes the ambiguous branch of the fake service. TCM is one of its options and not
        // part of the code typed in, so finding it shows that the answer reached the page.
        render(h, clock, tk::Scaffold({.body = mer::CodeTab({.code = QStringLiteral("U0100")})}), lang, QStringLiteral("code-tab-ambiguous"),
               {QStringLiteral("TCM")}, "code-explain", {420, 1100});
        h.run(h.app->log().whenLoaded(QStringLiteral("v1")));  // the tab once the log is in
        render(h, clock, tk::Scaffold({.body = mer::LogTab()}), lang, QStringLiteral("log-tab"),
               {QStringLiteral("Oil and filter changed"), QStringLiteral("Noise from the front left wheel")}, nullptr, {420, 860});
        render(h, clock, mer::LogEntryForm(), lang, QStringLiteral("log-form"), {l->logAdd(), l->logFieldDate()}, nullptr, {420, 700});
    }
}

TEST_F(HubRender, HubWithoutACarAndTheGuestLog) {
    for (const char* lang : {"en", "ar"}) {
        rt::FakeClock clock;
        mtest::AppHarness h(clock);
        // owner() is left out on purpose here: with no token, user or vehicle kept, the hub has no
        // car and the log tab shows its guest text.
        h.start();
        const auto l = mer::lookupAppLocalizations(QString::fromLatin1(lang));
        // The names hub-nocar and log-tab-guest keep these pictures apart from those of the test
        // above.
        render(h, clock, mer::DiagnosisHub(), lang, QStringLiteral("hub-nocar"), {l->toolObd(), l->hubSymptoms()}, nullptr, {420, 2400});
        render(h, clock, tk::Scaffold({.body = mer::LogTab()}), lang, QStringLiteral("log-tab-guest"), {l->guestLog()}, nullptr, {420, 600});
    }
}

// In a real window a click on the big orb of the scan panel opens the
// OBD screen, as a click beside it does.
TEST_F(HubRender, TheScanOrbTakesAClick) {
    rt::FakeClock clock;
    mtest::AppHarness h(clock);
    h.start();
    mtest::offscreen::Page window(h.wrap(appFrame(mer::DiagnosisHub(), "en")), {420, 1500}, clock, kFrames);
    tk::qt::Host& host = window.host;
    tk::Element* panel = mtest::window::byKey(host, QStringLiteral("hub-scan"));
    ASSERT_TRUE(panel);
    // The orb's press feedback, the first shape with one under the panel.
    tk::Element* orb = mtest::window::first(host, find::descendant(find::byKey(QStringLiteral("hub-scan")), find::byType<tk::ShapedInk>()));
    ASSERT_TRUE(orb);
    // The press goes to the Qt widget that shows the orb, unlike tapKey, which calls the handler
    // itself. So this also covers the way a mouse event takes from the widget to the panel's
    // handler.
    QWidget* view = host.viewOf(orb);
    ASSERT_TRUE(view);
    mtest::window::pressMiddle(view);
    // The new page is built in the frames after the click, so the search below needs them.
    window.settle(kFrames);
    EXPECT_TRUE(mtest::window::first(host, find::byType<mer::ObdScreen>()));
}

}  // namespace
}  // namespace hub_test
