// The fault outlook screen and the any-car screen drawn offscreen in English
// and Arabic to PNG files in this test's build folder (outlook-*.png), to be
// looked at.
#include "lib/core/look/look.h"
#include "lib/ui/app/theme.h"
#include "lib/ui/diagnosis/any_car_faults_screen.h"
#include "lib/ui/diagnosis/outlook_screen.h"
#include "lib/ui/kit/style.h"
#include "tests/ui/outlook/outlook_fixture.h"
#include "toolkit/animation/controller.h"
#include "toolkit/qt/renderer.h"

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
    // A missing key ends the helper here with a fatal failure that names it, so front() below is
    // not called on an empty result.
    const auto found = tk::testing::find::byKey(key).evaluate(root);
    ASSERT_FALSE(found.empty()) << key.toStdString();
    tk::VoidCallback tap;
    // The walk goes depth first and tests an element before its children, so a key set on a whole
    // card still reaches the button inside it. It is held in a std::function because it passes
    // itself to visitChildren; once a tap is found, the elements still to come return at once.
    std::function<void(tk::Element*)> look = [&](tk::Element* e) {
        if (tap) return;
        const tk::TapTarget target = e->widget().tapTarget();
        // A target without a handler is passed over and its children are still searched.
        if (target.isTarget && target.onTap) {
            tap = target.onTap;
            return;
        }
        e->visitChildren(look);
    };
    look(found.front());
    ASSERT_TRUE(bool(tap)) << key.toStdString();
    tap();
}

// The six faults differ in level, urgency, evidence and the optional flags, so one picture holds
// many forms of a card. f-gear has the fullest evidence and is the one the own-car test opens;
// f-rare has no level at all.
Json renderOutlook() {
    return outlookOf(Json::array({
        fault("f-gear", "Gearbox judder when pulling away",
              {{"system", "transmission"}, {"known", true}, {"level", "likely"}, {"urgency", "urgent"},
               {"evidence", {{"owners", 3}, {"lift", 2.26}, {"reports", 40}, {"strength", 9}}}}),
        fault("f-pump", "Water pump leak", {{"system", "cooling"}, {"known", true}, {"level", "watch"}, {"since", 42000},
                                            {"evidence", {{"kmLow", 60000}, {"kmHigh", 95000}, {"strength", 4}}}}),
        fault("f-coil", "Ignition coil", {{"system", "ignition"}, {"level", "likely"}, {"lastUnknown", true}}),
        fault("f-brake", "Brake fluid leak", {{"system", "brakes"}, {"level", "possible"}, {"urgency", "stop_safely"}}),
        fault("f-pads", "Brake pads", {{"system", "brakes"}, {"level", "likely"}, {"routine", true}}),
        fault("f-rare", "Oil leak", {{"system", "engine"}}),
    }));
}

class OutlookRender : public OutlookTest {
public:
    void SetUp() override {
        // The switch belongs to tk::Motion and not to one host, so it outlasts the test body;
        // TearDown sets it back for the tests that run after.
        tk::Motion::setReduced(true);
        keepCatalog();
        keepCar();
        keepOutlook(renderOutlook());
        // The service answers with the same faults that were just kept, so a refresh during the
        // drawing does not change the picture. Both have to be in place before start().
        h.service.routes["GET /faults/outlook"] = [](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, renderOutlook()); };
        start();
    }
    void TearDown() override { tk::Motion::setReduced(false); }

    // Builds the app around `home`, runs it in an undisplayed Qt host on the fake clock, performs
    // the steps with frames after each, and saves what is then drawn. The language goes into both
    // the locale and the file name, so the two languages do not overwrite each other.
    void render(const char* name, tk::WidgetPtr home, const char* lang, std::vector<Step> steps = {}, QSize size = {420, 1500}) {
        const mer::MerStyle style;
        const tk::ThemeData theme = mer::buildTheme(mer::builtInLightPalette(), tk::Brightness::light, style);
        tk::WidgetPtr root = h.wrap(tk::App({.home = std::move(home),
                                             .theme = theme,
                                             .themeMode = tk::ThemeMode::light,
                                             .locale = tk::Locale{QString::fromLatin1(lang)},
                                             .localizationsDelegates = mer::appDelegates()}));
        tk::qt::installFonts();
        rt::FakeClock& clock = t.clock();
        // The host is sized, shown and drawn once with an empty root, so the screen under test is
        // first built in a host that already has its final size.
        tk::qt::Host host(tk::SizedBox::shrink(), clock);
        // With this attribute Qt treats the widget as shown but puts no window on the screen.
        host.setAttribute(Qt::WA_DontShowOnScreen);
        host.resize(size);
        host.show();
        QCoreApplication::processEvents();
        host.drawFrame();
        host.setRoot(std::move(root));
        // One round delivers the waiting Qt events, moves the clock 50 ms and draws, so ten rounds
        // are 500 ms of fake time. With a single step the picture is taken after 10 + 10 + 20
        // rounds, which is 2000 ms.
        const auto frames = [&](int n) {
            for (int i = 0; i < n; ++i) {
                QCoreApplication::processEvents();
                clock.advance(rt::milliseconds(50));
                host.drawFrame();
                if (host.layout()) host.layout()->activate();
            }
        };
        frames(10);
        for (const Step& step : steps) {
            // The root is fetched again for each step, because the step before may have changed
            // the tree.
            step(host.binding().rootElement());
            frames(10);
        }
        frames(20);
        QImage img(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has uninitialised pixels. Without the fill, places the host does not paint
        // would hold random values and could pass the colour count below.
        img.fill(Qt::white);
        host.render(&img);
        // The screen is taken down while the host and clock still exist, and three more turns let
        // the work it left behind finish.
        host.setRoot(tk::SizedBox::shrink());
        host.drawFrame();
        for (int i = 0; i < 3; ++i) {
            clock.advance(rt::milliseconds(50));
            QCoreApplication::processEvents();
        }
        const QString path = QStringLiteral("%1/outlook-%2-%3.png").arg(QCoreApplication::applicationDirPath(), QString::fromLatin1(name), QString::fromLatin1(lang));
        ASSERT_TRUE(img.save(path)) << path.toStdString();
        // Guards against an empty picture: every sixth pixel both ways is sampled, 70 x 250 =
        // 17500 points at 420 x 1500, and at least 21 different colours must turn up. A plain
        // white image has one.
        QSet<QRgb> colours;
        for (int y = 0; y < img.height(); y += 6)
            for (int x = 0; x < img.width(); x += 6) colours.insert(img.pixel(x, y));
        EXPECT_GT(colours.size(), 20) << path.toStdString();
    }
};

TEST_F(OutlookRender, OwnCarOutlookWithAnOpenCard) {
    for (const char* lang : {"en", "ar"})
        render("screen", mer::OutlookScreen(), lang, {[](tk::Element* root) { tapKey(root, "out-known-f-gear"); }});
}

TEST_F(OutlookRender, AnyCarSearchAndAModelWithItsFaults) {
    for (const char* lang : {"en", "ar"}) {
        render("anycar-search", mer::AnyCarFaultsScreen(), lang, {}, {420, 900});
        // The taps depend on their order: the make leads to the model, and the year list must be
        // open before its item can be tapped. This render mounts a new screen, so it starts again
        // from the make.
        render("anycar", mer::AnyCarFaultsScreen(), lang,
               {[](tk::Element* root) { tapKey(root, "any-make-toyota"); }, [](tk::Element* root) { tapKey(root, "any-corolla"); },
                [](tk::Element* root) { tapKey(root, "any-year"); }, [](tk::Element* root) { tapKey(root, "dropdown-item-1"); },
                [](tk::Element* root) { tapKey(root, "any-show"); }});
    }
}

}  // namespace
}  // namespace outlook_test
