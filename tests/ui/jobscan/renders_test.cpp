// The add and review screens of a job scan and the owner's scan visit drawn
// offscreen in English and Arabic to PNG files in this test's build folder
// (job-scan-*.png, scan-visit-*.png), to be looked at. Each render also
// checks that it is not blank.
#include "lib/core/diagnosis/job_scans.h"
#include "lib/core/look/look.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/theme.h"
#include "lib/ui/jobscan/add_job_scan_screen.h"
#include "lib/ui/jobscan/job_scan_screen.h"
#include "lib/ui/jobscan/job_scans_card.h"
#include "lib/ui/jobscan/scan_visit_screen.h"
#include "lib/ui/kit/style.h"
#include "tests/support/offscreen_render.h"
#include "tests/ui/jobscan/jobscan_rig.h"
#include "toolkit/animation/controller.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/testing/motion.h"

#include <QCoreApplication>
#include <QImage>
#include <QLayout>
#include <QSet>
#include <functional>
#include <gtest/gtest.h>

namespace {

using jstest::js;

// Taps the control with `key` in the host's tree.
bool press(tk::qt::Host& host, const QString& key) {
    // Both the result and the stop sign of the walk: once it is set, the remaining calls return at
    // once, so one handler runs at most. It stays false when no element with the key can be
    // tapped.
    bool pressed = false;
    // A std::function, because the lambda has to call itself by name for the children.
    std::function<void(tk::Element*)> walk = [&](tk::Element* e) {
        if (pressed || !e) return;
        if (e->widget().key().value() == key) {
            // A matching key without a tap handler does not end the search; the walk goes on into
            // that element's children.
            if (const auto target = e->widget().tapTarget(); target.onTap) {
                target.onTap();
                pressed = true;
                return;
            }
        }
        e->visitChildren(walk);
    };
    walk(host.binding().rootElement());
    return pressed;
}

// Draws the page in its own offscreen window instead of the rig's tester, so Rig::show() is not
// used. The rig gives the controller, the scripted service and the clock. `act`, when given, works
// on the live page before the picture is taken, and `words` are the texts handed on with the
// picture.
void render(const QString& name, jstest::Rig& r, const char* lang, tk::WidgetPtr page, QSize size, const QStringList& words,
            const std::function<void(tk::qt::Host&)>& act = {}) {
    const mer::MerStyle style;
    const tk::ThemeData theme = mer::buildTheme(mer::builtInLightPalette(), tk::Brightness::light, style);
    // The controller's scope stands above the app, as in Rig::show(), so that pages opened by
    // `act` can read it too.
    tk::WidgetPtr root = r.h.wrap(tk::App({.home = std::move(page),
                                           .theme = theme,
                                           .themeMode = tk::ThemeMode::light,
                                           .locale = tk::Locale{QString::fromLatin1(lang)},
                                           .localizationsDelegates = mer::appDelegates()}));
    // The window must run on the tester's clock, because the harness was built on that same clock;
    // with another one the page and the service would live in different times.
    mtest::offscreen::Page window(std::move(root), size, r.t.clock());
    if (act) {
        act(window.host);
        // The tap only starts the change; settling lets the page show its result before the
        // picture is taken.
        window.settle(100);
    }
    QCoreApplication::processEvents();
    // For example "job-scan-card" in "ar" becomes job-scan-card-ar.png beside the test program.
    // All parts go into one arg() call, which fills the places in a single pass, so a percent sign
    // in the folder's path is not taken for a place.
    mtest::offscreen::saveShowing(window.host, window.picture(), QStringLiteral("%1/%2-%3.png").arg(QCoreApplication::applicationDirPath(), name, QString::fromLatin1(lang)), words);
}

// A draft that brings many looks of the review into one picture: a code with status, tool text and
// explanation, an unsure code with another reading, a typed code with a suffix in a module without
// a name, and one measured value.
mer::JobScan reviewScan() {
    return mer::JobScan::fromJson(js(R"({
        "id": 41, "state": "draft", "source": "tool_report", "moment": "received", "tool": "Scanmate S7", "hasFile": true,
        "vehicle": {"make": "Toyota", "model": "Camry", "year": 2019, "vin": "4T1BF1FK5CU123456", "odometer": 84200, "odometerUnit": "km"},
        "modules": [
          {"name": "Engine", "state": "ok", "codes": [
            {"code": "P0171", "status": "permanent", "statusText": "Permanent", "toolText": "System too lean, bank 1",
             "mervane": {"title": "Lean mixture", "urgency": "check_soon", "reviewed": true}},
            {"code": "1A2B", "sure": false, "readAs": "1A28"}]},
          {"key": "typed", "codes": [{"code": "U0100", "suffix": "87", "origin": "typed", "status": "pending"}]}],
        "data": [{"name": "Battery", "value": 12.4, "unit": "V"}]})"));
}

class JobScanRenders : public ::testing::Test {
protected:
    // A member of the fixture, so it is in force before the test body builds a page and until the
    // body has ended.
    tk::testing::ReducedMotion still_;  // every animation at its end
};

TEST_F(JobScanRenders, AddAndReviewScreens) {
    for (const char* lang : {"en", "ar"}) {
        jstest::Rig r(lang);
        r.start();
        // The expected words are looked up in the language being drawn; English words would not be
        // found in the Arabic picture.
        const auto l = mer::lookupAppLocalizations(QString::fromLatin1(lang));
        render("job-scan-add", r, lang, mer::AddJobScanScreen({.job = 7, .moment = "after"}), {420, 900}, {l->jsAdd()});
        render("job-scan-typed", r, lang, mer::AddJobScanScreen({.job = 7}), {420, 900}, {l->jsAdd(), l->jsTyped()},
               [](tk::qt::Host& host) { EXPECT_TRUE(press(host, "js-how-typed")); });
        // The scan is handed to the screen directly, so no answer has been routed up to this
        // point.
        render("job-scan-review", r, lang,
               mer::JobScanScreen({.job = 7, .scan = reviewScan(), .open = true, .message = QStringLiteral("Read by the AI reader.")}),
               {420, 2000}, {l->jsDraft(), QStringLiteral("Read by the AI reader."), QStringLiteral("Scanmate S7")});
        // The card loads its list by itself, so the route must stand before the render. The
        // comparison agrees with the two scans: P0171 and P0300 on arrival, only P0300 afterwards,
        // so P0171 is gone and P0300 remains.
        r.route("GET /shop/jobs/7/scans",
                mtest::FakeAnswer::json(200, js(R"({"data": [
                    {"id": 1, "source": "tool_report", "moment": "received", "tool": "Scanmate S7", "modules": [{"codes": [{"code": "P0171"}, {"code": "P0300"}]}]},
                    {"id": 2, "source": "typed", "moment": "after", "state": "draft", "simulated": true, "modules": [{"codes": [{"code": "P0300"}]}]}],
                    "compare": {"arrival": true, "after": true, "before": [{"code": "P0171"}, {"code": "P0300"}],
                                "gone": [{"code": "P0171", "mervane": {"title": "Lean mixture", "urgency": "check_soon"}}],
                                "remain": [{"code": "P0300"}]},
                    "open": true, "moment": "delivery"})")));
        render("job-scan-card", r, lang,
               tk::Scaffold({.body = tk::ListView({.padding = tk::EdgeInsets::all(12), .children = {mer::JobScansCard({.job = 7})}})}), {420, 1500},
               {l->jsTitle(), l->jsCompare(), QStringLiteral("Scanmate S7")});
    }
}

TEST_F(JobScanRenders, ScanVisitScreen) {
    for (const char* lang : {"en", "ar"}) {
        jstest::Rig r(lang);
        r.h.service.user = {{"id", "u1"}, {"isGuest", false}};
        r.h.service.vehicles = rt::Json{{"data", rt::Json::array({{{"id", "v1"}, {"usageCountry", "IQ"}}})}};
        r.start();
        // Signing in comes first, then the sync that brings car v1. The visit is opened for that
        // car, so its id must match the path routed below.
        r.h.run(r.h.app->session().ensureAuth());
        r.h.run(r.h.app->syncAll());
        r.route("POST /vehicles/v1/scan-visits",
                mtest::FakeAnswer::json(200, js(R"({"id": "sv1", "state": "waiting", "code": "K7QM-29XD", "url": "mervane://visit?code=K7QM29XD"})")));
        // The poll's answer adds a scan that the opening's answer does not have.
        r.route("GET /scan-visits/sv1",
                mtest::FakeAnswer::json(200, js(R"({"id": "sv1", "state": "waiting", "code": "K7QM-29XD", "url": "mervane://visit?code=K7QM29XD",
                    "scans": [{"id": "s1", "centerName": "Karrada Garage", "scannedAt": "2026-12-16T10:00:00Z",
                               "codes": [{"code": "P0171"}, {"code": "P0300", "status": "pending"}]}]})")));
        // "Karrada Garage" stands only in the poll's answer, so this word belongs to a page that
        // has opened its visit and polled at least once.
        render("scan-visit", r, lang, mer::ScanVisitScreen(), {420, 1300},
               {mer::lookupAppLocalizations(QString::fromLatin1(lang))->visitTitle(), QStringLiteral("K7QM-29XD"), QStringLiteral("Karrada Garage")},
               [](tk::qt::Host& host) { EXPECT_TRUE(press(host, "visit-open")); });
    }
}

}  // namespace
