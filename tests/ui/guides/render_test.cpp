// The guide screens drawn offscreen in English and Arabic at the window's
// minimum size and a large one, to PNG files in this test's build folder
// (guides-*.png), to be looked at: the lights grid, a light's sheet, the
// symptom areas, the walk's first question and the tour's first card over
// the home shell.
#include "lib/controller/feature_wiring.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/guides/guide_walk_screen.h"
#include "lib/ui/guides/lights_screen.h"
#include "lib/ui/guides/symptom_screen.h"
#include "lib/ui/shell/home_shell.h"
#include "tests/ui/guides/guides_fixture.h"
#include "tests/ui/shell/settled_image.h"
#include "toolkit/animation/controller.h"
#include "toolkit/scaffold.h"
#include "toolkit/testing/motion.h"

namespace guides_test {
namespace {

// The home shell with the tour started once its first frame is drawn.
class TourOverShell : public tk::StatefulWidget {
public:
    TourOverShell() : tk::StatefulWidget(tk::Key("tour-over-shell")) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};
class TourOverShellState : public tk::State<TourOverShell> {
public:
    void initState() override {
        addPostFrameCallback([this] {
            if (const auto found = tk::testing::find::byType<mer::HomeShell>().evaluate(&tk::detail::elementOf(context())); !found.empty())
                run(mer::HomeShell::startGuide(found.front()->ref()));
        });
    }
    tk::WidgetPtr build(tk::BuildContext&) override { return mer::HomeShell(); }
};
std::unique_ptr<tk::StateBase> TourOverShell::createState() const { return std::make_unique<TourOverShellState>(); }

class GuideRender : public shell_test::RenderTest {
public:
    tk::testing::ReducedMotion still_;  // every animation at its end
    void SetUp() override {
        offerMade();
        h.withFeatures = true;
        signIn();
        storeCars(rt::Json::array({shell_test::car("v1", "Toyota", "Camry")}));
        const rt::Json access = aiAccess(true);
        h.storeText("ai.access", access.dump().c_str());
        h.storeText("ai.consent", "1");
        h.service.routes[QStringLiteral("GET /me/ai")] = [access](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, access); };
        h.service.routes[QStringLiteral("POST /vehicles/v1/ai/guide")] = [](const rt::HttpRequest&) {
            return mtest::FakeAnswer::json(200, {{"guide", noStartWalk()}, {"caseId", 41}});
        };
    }
    void begin() {
        start();
        h.run(h.kv.setJson(QString::fromLatin1(mer::GuideRepo::kJsonKey), guideContent()));
        h.features->guideRepo().load();
    }
    void render(const char* name, tk::WidgetPtr home, const char* lang, QSize size, const QStringList& words) {
        renderTo(QStringLiteral("%1/guides-%2-%3-%4x%5.png")
                     .arg(QCoreApplication::applicationDirPath(), QString::fromLatin1(name), QString::fromLatin1(lang))
                     .arg(size.width())
                     .arg(size.height()),
                 tk::PlatformScope({.services = fakes->services(), .child = std::move(home)}), lang, size, words);
    }
    std::shared_ptr<tk::testing::FakePlatform> fakes = tk::testing::FakePlatform::make();
};

TEST_F(GuideRender, LightsSymptomsWalkAndTour) {
    begin();
    const mer::DiagGuide guide = mer::DiagGuide::fromJson(guideContent());
    struct Page {
        const char* name;
        std::function<tk::WidgetPtr()> make;
        // A title and a value of the guide content the page shows; the
        // content names lights and areas in the page's language, and asks
        // the walk's questions in English only.
        std::function<QStringList(const mer::AppLocalizations&, bool arabic)> words;
    };
    const Page pages[] = {
        {"lights", [] { return std::make_shared<mer::LightsScreen>(); }, [](const mer::AppLocalizations& l, bool arabic) { return QStringList{l.hubLights(), arabic ? QStringLiteral("ضغط الدهن") : QStringLiteral("Oil pressure")}; }},
        {"light-sheet", [&guide] { return tk::Scaffold({.body = std::make_shared<mer::LightSheet>(guide.lights.front())}); }, [](const mer::AppLocalizations& l, bool arabic) { return QStringList{arabic ? QStringLiteral("ضغط الدهن") : QStringLiteral("Oil pressure"), l.urgencyStopSafely()}; }},
        {"symptoms", [] { return std::make_shared<mer::SymptomScreen>(); }, [](const mer::AppLocalizations& l, bool arabic) { return QStringList{l.hubSymptoms(), arabic ? QStringLiteral("التشغيل") : QStringLiteral("Starting")}; }},
        {"walk", [&guide] { return std::make_shared<mer::GuideWalkScreen>(guide.symptoms.front()); },
         [](const mer::AppLocalizations&, bool) { return QStringList{QStringLiteral("What happens when you turn the key?"), QStringLiteral("Clicking or nothing")}; }},
        {"tour", [] { return std::make_shared<TourOverShell>(); }, [](const mer::AppLocalizations& l, bool) { return QStringList{l.gdHi(), QStringLiteral("Toyota Camry")}; }},
    };
    for (const Page& p : pages)
        for (const char* lang : {"en", "ar"})
            for (const QSize size : {QSize(900, 600), QSize(1920, 1080)})
                render(p.name, p.make(), lang, size, p.words(*mer::lookupAppLocalizations(QString::fromLatin1(lang)), lang == std::string_view("ar")));
}

}  // namespace
}  // namespace guides_test
