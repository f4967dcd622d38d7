// The workshop app drawn offscreen in English and Arabic, at the window's
// minimum and at a large size, to PNG files in this test's build folder
// (workshop-*.png), to be looked at: the home tab, the jobs tab, the more
// tab, the job page in its light form with the tell sheet, and the
// registration. Each render also checks that it is not blank and shows
// words of its page.
#include "lib/core/look/look.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/theme.h"
#include "lib/ui/kit/style.h"
#include "lib/ui/workshop/job_screen.h"
#include "lib/ui/workshop/place_shell.h"
#include "lib/ui/workshop/register_screen.h"
#include "tests/support/offscreen_render.h"
#include "tests/ui/workshop/place_rig.h"
#include "toolkit/animation/controller.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/testing/motion.h"

#include <QCoreApplication>
#include <QImage>
#include <QLayout>
#include <QSet>
#include <functional>
#include <gtest/gtest.h>

namespace workshop_renders {

using placetest::js;

// Taps the element keyed `key`, or the first tappable one inside it.
bool tapKey(tk::Element* root, const QString& key) {
    // Goes depth first and calls the handler directly, without a pointer event. Position and size
    // therefore play no part, and a target that is scrolled out of view can still be tapped.
    std::function<bool(tk::Element*)> tapIn = [&](tk::Element* e) {
        if (const auto target = e->widget().tapTarget(); target.onTap) {
            target.onTap();
            return true;
        }
        bool done = false;
        // Visiting children cannot be stopped midway, so the flag keeps later siblings from being
        // tapped as well.
        e->visitChildren([&](tk::Element* c) {
            if (!done) done = tapIn(c);
        });
        return done;
    };
    bool done = false;
    std::function<void(tk::Element*)> walk = [&](tk::Element* e) {
        if (done || !e) return;
        // If the keyed element holds nothing tappable, its children are not searched again but the
        // walk goes on. Another element with the same key, such as a copy in a different tab,
        // still gets its turn.
        if (e->widget().key().value() == key) {
            done = tapIn(e);
            return;
        }
        e->visitChildren(walk);
    };
    walk(root);
    return done;
}

// The page must show each of `words`.
void draw(const QString& name, placetest::Rig& r, const char* lang, tk::WidgetPtr page, QSize size, const QStringList& words,
          const std::vector<QString>& taps = {}) {
    // Palette, brightness and style are fixed here, so the pictures do not depend on a look chosen
    // in the app.
    const mer::MerStyle style;
    const tk::ThemeData theme = mer::buildTheme(mer::builtInLightPalette(), tk::Brightness::light, style);
    // The fake platform services lie outermost, then the controller's wrapping, then the app with
    // its page. The locale is set on the app separately from the rig, so callers must give both
    // the same language.
    tk::WidgetPtr root = tk::PlatformScope({.services = r.fakes->services(),
                                            .child = r.h.wrap(tk::App({.home = std::move(page),
                                                                       .theme = theme,
                                                                       .themeMode = tk::ThemeMode::light,
                                                                       .locale = tk::Locale{QString::fromLatin1(lang)},
                                                                       .localizationsDelegates = mer::appDelegates()}))});
    // Runs on the rig's clock, so the page and the controller share one time.
    mtest::offscreen::Page window(std::move(root), size, r.t.clock());
    // The taps run in order and the page settles after each, so a later key may belong to
    // something an earlier tap opened.
    for (const QString& key : taps) {
        EXPECT_TRUE(tapKey(window.host.binding().rootElement(), key)) << key.toStdString();
        window.settle(40);
    }
    // Size and language are part of the path, so drawing one name at two sizes in two languages
    // leaves four files.
    mtest::offscreen::saveShowing(window.host, window.picture(), mtest::offscreen::sizedPath(name, size, lang), words);
}

// Arabic and Latin names are mixed on purpose of layout in both directions. Case 11 is listed
// under "booked" and again under "cases", and "asks":1 is what makes the home tab fetch the
// claims.
const char* kHome = R"({"counts":{"asks":1,"inShop":4,"ready":1,"late":2},"today":[],
  "booked":[{"id":11,"kind":"ask","status":"booked","title":"Service before travel","name":"سارة","car":{"name":"Hyundai Elantra","plate":"44521 B"},"bookedAt":"2026-12-18T09:30:00Z"}],
  "cases":[{"id":12,"kind":"fault","status":"new","unread":true,"title":"Engine light and rough idle","name":"Ali Hassan","car":{"name":"Kia Rio 2019"}},
           {"id":11,"kind":"ask","status":"booked","title":"Service before travel"}]})";
const char* kAsks = R"({"data":[{"id":4,"card":"Card 12","name":"علي حسن","phone":"07701234567"}]})";
// Filled unevenly: job 1 has nearly every field, while job 2 has neither a name nor a complaint.
// Full and sparse rows are thus drawn side by side.
const char* kJobs = R"({"data":[
  {"id":1,"no":"J-101","status":"working","car":"Kia Rio 2019","name":"Ali Hassan","phone":"07701234567","complaint":"P0301 misfire, P0171","technician":"Omar"},
  {"id":2,"no":"J-102","status":"ready","car":"تويوتا كامري","late":true,"mine":true,"promisedAt":"2026-12-16T15:00:00Z"},
  {"id":5,"no":"J-105","status":"waiting","car":"Hyundai Elantra","name":"سارة","complaint":"Brake noise"}]})";

// The fixture holds the setting for the whole test, so no picture is taken halfway through a
// transition.
class WorkshopRenders : public ::testing::Test {
protected:
    tk::testing::ReducedMotion still_;  // every animation at its end
};

TEST_F(WorkshopRenders, ShellTabs) {
    for (const char* lang : {"en", "ar"}) {
        placetest::Rig r(lang);
        // Without "money" the home tab shows the member's work, which is why a job's complaint can
        // be expected there next to the claimed card.
        r.signIn(placetest::member({"jobs", "sell", "work", "stock"}, "workshop", "technician"));
        r.route("GET /shop", mtest::FakeAnswer::json(200, js(kHome)));
        r.route("GET /shop/asks", mtest::FakeAnswer::json(200, js(kAsks)));
        r.route("GET /shop/jobs", mtest::FakeAnswer::json(200, js(kJobs)));
        // Makes a new shell for each draw, as every draw builds its own window and must start from
        // the home tab.
        auto shell = [] { return std::make_shared<mer::PlaceShell>(); };
        // These words are data in Latin script that no translation touches, so one list serves
        // both languages.
        const QStringList home{QStringLiteral("Card 12"), QStringLiteral("P0301 misfire, P0171")}, jobs{QStringLiteral("J-101"), QStringLiteral("Brake noise")};
        draw("workshop-home", r, lang, shell(), {900, 600}, home);
        draw("workshop-home", r, lang, shell(), {1600, 1000}, home);
        draw("workshop-jobs", r, lang, shell(), {900, 600}, jobs, {QStringLiteral("nav-place-jobs")});
        draw("workshop-jobs", r, lang, shell(), {1600, 1000}, jobs, {QStringLiteral("nav-place-jobs")});
        // The more tab shows no such data, so its title is looked up in the language being drawn.
        draw("workshop-more", r, lang, shell(), {900, 600}, {mer::lookupAppLocalizations(QString::fromLatin1(lang))->gwMoreTab()},
             {QStringLiteral("nav-place-more")});
    }
}

TEST_F(WorkshopRenders, ManagersHomeAndCases) {
    for (const char* lang : {"en", "ar"}) {
        placetest::Rig r(lang);
        r.signIn(placetest::member({"money", "jobs", "sell", "work", "stock", "reports", "setup"}));
        // Whole and fractional amounts in two currencies: 1250000 must appear grouped as
        // "1,250,000", in Arabic with the same digits, and 140.5 brings a decimal part into the
        // picture.
        r.route("GET /shop", mtest::FakeAnswer::json(200, js(R"({"counts":{"inShop":4,"ready":1,"late":0},"today":[{"currency":"IQD","n":3,"total":1250000},{"currency":"USD","n":1,"total":140.5}],"cases":[]})")));
        r.route("GET /shop/cases", mtest::FakeAnswer::json(200, js(R"({"data":[{"id":12,"kind":"fault","status":"offered","title":"Engine light","name":"Ali Hassan","car":{"name":"Kia Rio 2019","plate":"12345 B"},"simulated":true}]})")));
        auto shell = [] { return std::make_shared<mer::PlaceShell>(); };
        draw("workshop-home-money", r, lang, shell(), {900, 600}, {QStringLiteral("1,250,000")});
        draw("workshop-cases", r, lang, shell(), {1600, 1000}, {QStringLiteral("Engine light"), QStringLiteral("Kia Rio 2019")},
             {QStringLiteral("nav-place-cases")});
    }
}

TEST_F(WorkshopRenders, JobPageAndTellSheet) {
    for (const char* lang : {"en", "ar"}) {
        placetest::Rig r(lang);
        r.signIn(placetest::member({"jobs", "money"}));
        // The card is answered with 404, so the number and name expected on the page have to come
        // from the job list.
        r.route("GET /shop/jobs/1/card", mtest::FakeAnswer::json(404, js(R"({"error":{"code":"not_found"}})")));
        r.route("GET /shop/jobs", mtest::FakeAnswer::json(200, js(kJobs)));
        r.route("GET /shop/jobs/1/scans", mtest::FakeAnswer::json(200, js(R"({"data":[]})")));
        // The tap on "to-ready" sends this change, and the answer returns job 1 as ready with its
        // phone number. The picture after it is the one with the tell sheet.
        r.route("POST /shop/jobs/1/status", mtest::FakeAnswer::json(200, js(R"({"id":1,"no":"J-101","status":"ready","car":"Kia Rio 2019","name":"Ali Hassan","phone":"07701234567"})")));
        auto page = [] { return std::make_shared<mer::PlaceJobScreen>(mer::PlaceJobScreenArgs{.id = 1}); };
        const QStringList job{QStringLiteral("J-101"), QStringLiteral("Ali Hassan")};
        draw("workshop-job-light", r, lang, page(), {900, 600}, job);
        draw("workshop-job-light", r, lang, page(), {1600, 1000}, job);
        draw("workshop-job-tell", r, lang, page(), {900, 600}, job, {QStringLiteral("to-ready")});
    }
}

TEST_F(WorkshopRenders, Registration) {
    for (const char* lang : {"en", "ar"}) {
        placetest::Rig r(lang);
        // Nobody is signed in here, so the controller is started directly instead of through
        // signIn().
        r.h.start();
        const auto l = mer::lookupAppLocalizations(QString::fromLatin1(lang));
        draw("workshop-register", r, lang, std::make_shared<mer::RegisterPlaceScreen>(), {900, 600}, {l->gwIRun(), l->gwIRunHint()});
        draw("workshop-register", r, lang, std::make_shared<mer::RegisterPlaceScreen>(), {1600, 1000}, {l->gwIRun(), l->gwIRunHint()});
    }
}

}  // namespace workshop_renders
