// The fault outlook screen and the any-car screen drawn offscreen in English
// and Arabic to PNG files in this test's build folder (outlook-*.png), to be
// looked at.
#include "lib/controller/feature_wiring.h"
#include "lib/core/diagnosis/diag_guide.h"
#include "lib/core/look/look.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/theme.h"
#include "lib/ui/diagnosis/any_car_faults_screen.h"
#include "lib/ui/diagnosis/fault_extras.h"
#include "lib/ui/diagnosis/outlook_cards.h"
#include "lib/ui/diagnosis/outlook_screen.h"
#include "lib/ui/kit/style.h"
#include "tests/support/offscreen_render.h"
#include "tests/ui/diagnosis/outlook_fixture.h"
#include "toolkit/animation/controller.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/testing/motion.h"

#include <QCoreApplication>
#include <QImage>
#include <QLayout>
#include <QSet>
#include <functional>

namespace outlook_test {
namespace {

using Step = std::function<void(tk::Element* root)>;

// Taps the first control at or below the element keyed `key`.
void tapKey(tk::Element* root, const QString& key) {
    // A failed ASSERT returns from this helper alone, so the caller goes on drawing. The failure
    // is still recorded, with the key as its message.
    const auto found = tk::testing::find::byKey(key).evaluate(root);
    ASSERT_FALSE(found.empty()) << key.toStdString();
    tk::VoidCallback tap;
    // Walks the tree depth first and stops looking once a handler is held. A target without an
    // onTap is passed over and its children are searched, so a key on a plain wrapper still leads
    // to the button inside it.
    std::function<void(tk::Element*)> look = [&](tk::Element* e) {
        if (tap) return;
        const tk::TapTarget target = e->widget().tapTarget();
        if (target.isTarget && target.onTap) {
            tap = target.onTap;
            return;
        }
        e->visitChildren(look);
    };
    look(found.front());
    ASSERT_TRUE(bool(tap)) << key.toStdString();
    // Runs after the walk has ended, because a tap may rebuild the very tree that visitChildren
    // goes through.
    tap();
}

// Seven faults that differ in level, urgency, evidence and the known and routine marks, so one
// drawing can hold many kinds of card. Two of them carry the oil lamp that the cards test asks
// for.
Json renderOutlook() {
    return outlookOf(Json::array({
        fault("f-gear", "Gearbox judder when pulling away",
              {{"system", "transmission"}, {"known", true}, {"level", "likely"}, {"urgency", "urgent"},
               {"signs", "A shudder when pulling away in first gear"}, {"steps", {"Check the gearbox oil", "Ask for the clutch software update"}},
               {"evidence", {{"owners", 3}, {"lift", 2.26}, {"reports", 40}, {"strength", 9}}}}),
        fault("f-pump", "Water pump leak", {{"system", "cooling"}, {"known", true}, {"level", "watch"}, {"since", 42000},
                                            {"evidence", {{"kmLow", 60000}, {"kmHigh", 95000}, {"strength", 4}}}}),
        fault("f-coil", "Ignition coil", {{"system", "ignition"}, {"level", "likely"}, {"lastUnknown", true}}),
        fault("f-brake", "Brake fluid leak", {{"system", "brakes"}, {"level", "possible"}, {"urgency", "stop_safely"}}),
        fault("f-pads", "Brake pads", {{"system", "brakes"}, {"level", "likely"}, {"routine", true}}),
        fault("f-rare", "Oil leak", {{"system", "engine"}, {"lamps", {"oil"}}, {"chance", 0.2}}),
        fault("f-oilp", "Oil pump wear", {{"system", "engine"}, {"lamps", {"oil"}}, {"chance", 0.05}, {"level", "possible"}}),
    }));
}

class OutlookRender : public OutlookTest {
public:
    tk::testing::ReducedMotion still_;  // every animation at its end
    void SetUp() override {
        keepCatalog();
        keepCar();
        keepOutlook(renderOutlook());
        // Answers for any car with the same faults as the kept outlook, so both screens can be
        // checked for the same texts.
        h.service.routes["GET /faults/outlook"] = [](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, renderOutlook()); };
        start();
    }

    // The page must show each of `words`.
    void render(const char* name, tk::WidgetPtr home, const char* lang, const QStringList& words, std::vector<Step> steps = {}, QSize size = {420, 1500}) {
        const mer::MerStyle style;
        const tk::ThemeData theme = mer::buildTheme(mer::builtInLightPalette(), tk::Brightness::light, style);
        // `home` is moved into the app and the tree is built anew on each call, so a caller makes
        // a new widget for each language.
        tk::WidgetPtr root = h.wrap(tk::App({.home = std::move(home),
                                             .theme = theme,
                                             .themeMode = tk::ThemeMode::light,
                                             .locale = tk::Locale{QString::fromLatin1(lang)},
                                             .localizationsDelegates = mer::appDelegates()}));
        tk::qt::installFonts();
        rt::FakeClock& clock = t.clock();
        tk::qt::Host host(tk::SizedBox::shrink(), clock);
        // Qt then treats the widget as shown, with its layout and events, but puts no window on
        // the desktop. It has to be set before show().
        host.setAttribute(Qt::WA_DontShowOnScreen);
        host.resize(size);
        host.show();
        QCoreApplication::processEvents();
        host.drawFrame();
        // The page goes in after the first frame, when the host already has its size and has been
        // shown.
        host.setRoot(std::move(root));
        const auto frames = [&](int n) { mtest::offscreen::settle(host, clock, n); };
        frames(10);
        for (const Step& step : steps) {
            // The root is asked for again at each step, since the frames before may have replaced
            // elements. The ten frames after a step let a menu or a new page come up before the
            // next key is looked for.
            step(host.binding().rootElement());
            frames(10);
        }
        frames(20);
        QImage img(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels, so it is filled before the host paints on it.
        img.fill(Qt::white);
        host.render(&img);
        // Has to come before the page is taken out of the host, or the words would be looked for
        // in an empty box.
        const QStringList missing = mtest::missingWords(host, words);
        // The page is taken down while the host and the clock still exist. Then 3 x 50 ms of clock
        // time and the waiting events let work it left behind run out.
        host.setRoot(tk::SizedBox::shrink());
        host.drawFrame();
        for (int i = 0; i < 3; ++i) {
            clock.advance(rt::milliseconds(50));
            QCoreApplication::processEvents();
        }
        // The values go in with one call, so a percent sign in the folder's path is not taken for
        // a placeholder. The any-car search in Arabic becomes outlook-anycar-search-ar.png.
        const QString path = QStringLiteral("%1/outlook-%2-%3.png").arg(QCoreApplication::applicationDirPath(), QString::fromLatin1(name), QString::fromLatin1(lang));
        mtest::offscreen::saveNotBlank(img, path);
        // With no words to look for nothing could be missing, and the next check would pass on any
        // page.
        EXPECT_FALSE(words.isEmpty()) << name;
        EXPECT_TRUE(missing.isEmpty()) << path.toStdString() << ": not shown: " << missing.join(QStringLiteral(", ")).toStdString();
    }
};

// The signs belong to the opened card, so finding them proves the tap worked. The title comes from
// the language's table, while the fault's texts are data and are expected in English in the Arabic
// drawing too.
TEST_F(OutlookRender, OwnCarOutlookWithAnOpenCard) {
    for (const char* lang : {"en", "ar"})
        render("screen", mer::OutlookScreen(), lang,
               {mer::lookupAppLocalizations(QString::fromLatin1(lang))->outTitle(), QStringLiteral("Gearbox judder when pulling away"),
                QStringLiteral("A shudder when pulling away in first gear")},
               {[](tk::Element* root) { tapKey(root, "out-known-f-gear"); }});
}

TEST_F(OutlookRender, AnyCarSearchAndAModelWithItsFaults) {
    for (const char* lang : {"en", "ar"}) {
        const auto l = mer::lookupAppLocalizations(QString::fromLatin1(lang));
        render("anycar-search", mer::AnyCarFaultsScreen(), lang, {l->outAnyTitle()}, {}, {420, 900});
        // The steps go from make to model, open the year list, take its second entry (the index
        // starts at 0) and ask for the faults. The pump leak comes from the route's answer, so its
        // text shows that the last step got through.
        render("anycar", mer::AnyCarFaultsScreen(), lang, {l->outAnyTitle(), l->outKnown(), QStringLiteral("Water pump leak")},
               {[](tk::Element* root) { tapKey(root, "any-make-toyota"); }, [](tk::Element* root) { tapKey(root, "any-corolla"); },
                [](tk::Element* root) { tapKey(root, "any-year"); }, [](tk::Element* root) { tapKey(root, "dropdown-item-1"); },
                [](tk::Element* root) { tapKey(root, "any-show"); }});
    }
}

TEST_F(OutlookRender, CardsAndTheExtrasOfACode) {
    mer::AppFeatures& features = *h.app->features();
    // The hint and the video go by the code P0420, the fix counts by the definition id. The two
    // counts add up to the total: 10 + 30 = 40.
    const Json guide = {
        {"historyHints", Json::array({{{"codes", {"P0420"}}, {"category", "o2"}, {"km", 60000},
                                       {"text", {{"en", {{"never", "No oxygen sensor change is recorded for this car."}}},
                                                 {"ar", {{"never", "ما مسجّل تبديل حسّاس أوكسجين لهالسيارة."}}}}}}})},
        {"fixStats", Json::array({{{"definitionId", "def-p0420"}, {"total", 40}, {"causes", {{"0", 10}, {"1", 30}}}}})},
        {"videos", {{"P0420", Json::array({{{"url", "https://www.youtube.com/watch?v=a1"}, {"title", "Catalyst check"}, {"locale", "en"}}})}}},
    };
    // The app already runs since SetUp, so the guide is written to the store first and then loaded
    // by hand.
    h.run(h.kv.setJson(QString::fromLatin1(mer::GuideRepo::kJsonKey), guide));
    features.guideRepo().load();
    mer::Explanation ex;
    ex.code = "P0420";
    ex.urgency = "check_soon";
    ex.definitionId = "def-p0420";
    ex.causes = {"Catalyst", "Oxygen sensor"};
    // Copied after the definition and the causes are set, so the second explanation shares them
    // and differs in its code and urgency.
    mer::Explanation urgent = ex;
    urgent.code = "P0301";
    urgent.urgency = "urgent";
    // If both extras hold a "fixed-ask" control, tapKey takes the first one it finds, so one of
    // them is drawn opened.
    for (const char* lang : {"en", "ar"})
        render("cards", tk::Scaffold({.body = tk::ListView({.padding = tk::EdgeInsets::all(16),
                                                           .children = {mer::OutlookHomeCard(),
                                                                        mer::LikelyFaultsCard({.lamps = {"oil"}}),
                                                                        mer::FaultExtras({.explanation = ex}),
                                                                        mer::FaultExtras({.explanation = urgent})}})}),
               lang, {mer::lookupAppLocalizations(QString::fromLatin1(lang))->outTitle(), QStringLiteral("Catalyst check"), QStringLiteral("Oxygen sensor")},
               {[](tk::Element* root) { tapKey(root, "fixed-ask"); }}, {420, 1300});
}

}  // namespace
}  // namespace outlook_test
