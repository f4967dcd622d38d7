// The guides in a real window on an X server (an Xvfb this test starts
// itself): an owner starts the program from its root, opens the warning
// lights from the diagnosis hub, filters them by colour, opens a light,
// photographs the cluster and opens a lamp the assistant found; walks the
// symptom guide to an end card and votes; then the app tour runs over the
// real home shell, with a car and without, and each card stands beside the
// control its step names. A screenshot of each step in English and Arabic.
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/mervane_app.h"
#include "lib/ui/guides/guide_spot.h"
#include "lib/ui/guides/guide_tour.h"
#include "tests/support/app_harness.h"
#include "tests/support/window_driver.h"
#include "tests/support/xvfb.h"
#include "tests/ui/kit/harness_window.h"
#include "tests/ui/guides/guide_content.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/testing/fake_services.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

namespace guides_e2e {
namespace {

int count(const std::vector<QString>& trace, const char* line) {
    int n = 0;
    for (const QString& l : trace) n += l == QString::fromLatin1(line);
    return n;
}

QByteArray clusterPhoto() {
    QImage img(1600, 1200, QImage::Format_RGB32);
    img.fill(QColor(20, 20, 24));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "jpeg");
    return bytes;
}

class Window : public mer::kit_test::HarnessWindow {
public:
    Window(QString dir, QString lang, bool withCar) : HarnessWindow(std::move(dir), std::move(lang), "guides") {
        h_.storeText("prefs.onboarded", "1");
        h_.storeText("prefs.locale", lang_.section(u'-', 0, 0).toLatin1().constData());  // "ar-guest" names the pictures only
        h_.storeText("push.prompt.answered", "1");
        h_.storeText("prefs.phoneReminders", "1");
        h_.storeText("notices.allowed", "1");
        if (withCar) {
            h_.run(h_.secrets->write(QStringLiteral("auth.token"), QStringLiteral("tok-u")));
            h_.storeText("auth.user", R"({"id":"u1","isGuest":false,"email":"owner@example.com"})");
            const rt::Json cars = rt::Json::array({{{"id", "v1"}, {"usageCountry", "IQ"}, {"unknownVariant", {{"makeText", "Toyota"}, {"modelText", "Camry"}}}}});
            h_.storeText("garage.vehicles", cars.dump().c_str());
            h_.storeText("garage.current", "v1");
            h_.service.vehicles = rt::Json{{"data", cars}};
        }
        const rt::Json access = {{"available", true}, {"granted", true}, {"provider", "Acme AI"}, {"limit", 5}, {"used", 1}};
        h_.storeText("ai.access", access.dump().c_str());
        h_.run(h_.kv.setJson(QStringLiteral("guide.json"), guides_test::guideContent()));
        auto& r = h_.service.routes;
        r[QStringLiteral("GET /me/ai")] = [access](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, access); };
        r[QStringLiteral("GET /diagnostics/guide")] = [](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, guides_test::guideContent()); };
        r[QStringLiteral("POST /vehicles/v1/ai/lamps")] = [](const rt::HttpRequest&) {
            return mtest::FakeAnswer::json(200, {{"lights", {"oil_pressure", "check_engine"}}, {"sure", false}, {"used", 2}, {"limit", 5}});
        };
        r[QStringLiteral("POST /vehicles/v1/ai/guide")] = [](const rt::HttpRequest&) {
            return mtest::FakeAnswer::json(200, {{"guide", guides_test::noStartWalk()}, {"caseId", 41}, {"used", 3}, {"limit", 5}});
        };
        r[QStringLiteral("POST /ai/cases/41/vote")] = [](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, rt::Json::object()); };
        h_.withFeatures = true;
        h_.start();
    }
    // The fake platform outlives the window.
    ~Window() { close(); }
    void open() { show(tk::PlatformScope({.services = fakes->services(), .child = std::make_shared<mer::MervaneApp>(*h_.app)})); }
    // Closes the sheet that `key` stands in.
    bool closeSheet(const char* key) {
        tk::Element* e = find(QString::fromLatin1(key));
        if (!e) return false;
        tk::Navigator::pop(*e);
        settle();
        return true;
    }
    std::optional<QRectF> rectOf(tk::Element* e) const { return e ? host_->binding().rectOf(*e) : std::nullopt; }
    std::shared_ptr<tk::testing::FakePlatform> fakes = tk::testing::FakePlatform::make();
};

// Runs the tour from the one-time offer to its end, checking that each card
// stands clear of the control it points at and that the control is on screen.
void tour(Window& w, const QString& lang, bool withCar) {
    const auto table = mer::lookupAppLocalizations(lang);
    const std::vector<mer::GuideStep> steps = mer::guideSteps(*table, withCar);
    ASSERT_TRUE(w.shows("training-offer"));
    ASSERT_TRUE(w.click("offer-guide"));
    int seen = 0;
    for (int guard = 0; guard < 20 && w.shows("guide-title"); ++guard) {
        const QString title = w.text("guide-title");
        const auto step = std::find_if(steps.begin(), steps.end(), [&](const mer::GuideStep& s) { return s.title == title; });
        ASSERT_NE(step, steps.end()) << title.toStdString();
        ++seen;
        if (step->spot) {
            const std::optional<QRectF> target = w.rectOf(mer::GuideSpot::of(*step->spot));
            const std::optional<QRectF> card = w.rectOf(w.find(QStringLiteral("guide-card")));
            ASSERT_TRUE(target && card) << step->spot->toStdString();
            EXPECT_GE(target->top(), 0) << step->spot->toStdString();
            EXPECT_LE(target->bottom(), 760 + 1) << step->spot->toStdString();
            EXPECT_FALSE(card->contains(target->center())) << step->spot->toStdString();  // the card stands beside the hole
        }
        w.shot(QStringLiteral("tour-%1").arg(step->spot.value_or(QStringLiteral("hello"))));
        ASSERT_TRUE(w.click("guide-next"));
    }
    EXPECT_GE(seen, withCar ? 12 : 7);  // a step whose control is empty (the setup card when all is set) is skipped
    EXPECT_FALSE(w.shows("guide-title"));
    EXPECT_TRUE(w.shows(withCar ? "vehicle-switcher" : "guest-cta"));
}

void walk(const QString& lang) {
    SCOPED_TRACE(lang.toStdString());
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/guides-walk");
    QDir().mkpath(dir);
    Window w(dir, lang, true);
    w.open();
    const auto& trace = w.harness().trace;

    // The tour over the home shell with a car, from the one-time offer.
    tour(w, lang, true);

    // The lights: filter, a light's sheet.
    ASSERT_TRUE(w.click("tool-main-diagnosis"));
    ASSERT_TRUE(w.click("hub-lights"));
    ASSERT_TRUE(w.shows("light-check_engine"));
    w.shot(QStringLiteral("lights"));
    ASSERT_TRUE(w.click("light-filter-red"));
    EXPECT_TRUE(w.shows("light-oil_pressure"));
    EXPECT_FALSE(w.shows("light-check_engine"));
    w.shot(QStringLiteral("lights-red"));
    ASSERT_TRUE(w.click("light-oil_pressure"));
    ASSERT_TRUE(w.shows("light-action"));
    w.shot(QStringLiteral("light-sheet"));
    ASSERT_TRUE(w.closeSheet("light-action"));
    ASSERT_TRUE(w.click("light-filter-red"));
    EXPECT_TRUE(w.shows("light-check_engine"));

    // The cluster photo: the lamps found open their sheet.
    ASSERT_TRUE(w.click("lamp-open"));
    ASSERT_TRUE(w.shows("lamp-note"));
    w.fakes->pictures->nextBytes = clusterPhoto();
    ASSERT_TRUE(w.click("lamp-camera"));
    EXPECT_EQ(count(trace, "POST /vehicles/v1/ai/lamps"), 1);
    ASSERT_TRUE(w.shows("lamp-found-oil_pressure"));
    ASSERT_TRUE(w.shows("lamp-found-check_engine"));
    EXPECT_TRUE(w.shows("lamp-unsure"));
    w.shot(QStringLiteral("lamps-found"));
    ASSERT_TRUE(w.click("lamp-found-check_engine"));
    ASSERT_TRUE(w.shows("light-action"));
    w.shot(QStringLiteral("lamp-sheet"));
    ASSERT_TRUE(w.closeSheet("light-action"));
    ASSERT_TRUE(w.back());

    // The symptom guide walked to an end card, and a vote.
    ASSERT_TRUE(w.click("hub-symptoms"));
    ASSERT_TRUE(w.click("sym-area-start"));
    ASSERT_TRUE(w.click("sym-no_start"));
    ASSERT_TRUE(w.shows("walk-no_start"));
    w.shot(QStringLiteral("symptom"));
    ASSERT_TRUE(w.click("walk-no_start"));
    ASSERT_TRUE(w.shows("ai-consent"));
    EXPECT_EQ(count(trace, "POST /vehicles/v1/ai/guide"), 0);
    ASSERT_TRUE(w.click("ai-consent"));
    ASSERT_TRUE(w.shows("walk-question"));
    EXPECT_EQ(count(trace, "POST /vehicles/v1/ai/guide"), 1);
    w.shot(QStringLiteral("walk-question"));
    ASSERT_TRUE(w.click("walk-option-0"));
    ASSERT_TRUE(w.click("walk-option-0"));
    ASSERT_TRUE(w.shows("walk-end"));
    EXPECT_EQ(w.text("walk-end-title"), QStringLiteral("Most likely the battery"));
    w.shot(QStringLiteral("walk-end"));
    ASSERT_TRUE(w.click("ai-vote-41-yes"));
    EXPECT_EQ(count(trace, "POST /ai/cases/41/vote"), 1);
    w.shot(QStringLiteral("voted"));
}

void guestTour(const QString& lang) {
    SCOPED_TRACE(lang.toStdString());
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/guides-walk");
    QDir().mkpath(dir);
    Window w(dir, lang + QStringLiteral("-guest"), false);
    w.open();
    tour(w, lang, false);
}

TEST(GuidesOnX, LightsLampPhotoSymptomWalkAndTheTourInARealWindow) {
    if (QGuiApplication::platformName() == u"xcb") {
        for (const QString& lang : {QStringLiteral("en"), QStringLiteral("ar")}) {
            walk(lang);
            guestTour(lang);
        }
        return;
    }
    const mtest::ChildRun run = mtest::runOnPrivateX(QStringLiteral("GuidesOnX.LightsLampPhotoSymptomWalkAndTheTourInARealWindow"));
    if (!run.started) GTEST_SKIP() << "no X server could be started (Xvfb missing or failing)";
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

}  // namespace
}  // namespace guides_e2e
