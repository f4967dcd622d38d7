// The assistant and centre screens drawn offscreen in English and Arabic at
// the window's minimum size and a large one, to PNG files in this test's
// build folder (assistant-*.png), to be looked at.
#include "lib/core/directory/directory_repo.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/assistant/ai_ask_screen.h"
#include "lib/ui/assistant/assistant_screen.h"
#include "lib/ui/assistant/smart_assistant_screen.h"
#include "lib/ui/assistant/workshops_screen.h"
#include "lib/ui/centers/center_detail_screen.h"
#include "lib/ui/centers/centers_screen.h"
#include "lib/ui/centers/nearest_cards.h"
#include "tests/ui/assistant/assistant_fixture.h"
#include "tests/ui/shell/settled_image.h"
#include "toolkit/animation/controller.h"
#include "toolkit/testing/motion.h"

namespace asst_test {
namespace {

// Fixture for the drawn pages: SetUp fills the stored data and the scripted service, the test body
// then calls start(), and each render() wraps one page and hands it to renderTo with the words
// expected on it. The test changes the stored data itself once, when it adds the consent between
// its two passes.
class AsstRender : public shell_test::RenderTest {
public:
    tk::testing::ReducedMotion still_;  // every animation at its end
    // Runs before the test body, so the car, the directory and the AI data are in the store by the
    // time start() is called.
    void SetUp() override {
        offerMade();
        h.withFeatures = true;
        signIn();
        storeCars(rt::Json::array({shell_test::car("v1", "Toyota", "Camry")}));
        h.run(h.kv.setString(QString::fromLatin1(mer::DirectoryRepo::kJson), rt::toQString(directoryJson().dump())));
        h.storeText(mer::DirectoryRepo::kCity, "baghdad");
        // One object serves as both the stored access and the answer of GET /me/ai, so the two
        // agree. Its provider, Acme AI, is a word the consent page is expected to show.
        const rt::Json access = {{"available", true}, {"granted", true}, {"provider", "Acme AI"}, {"limit", 5}, {"used", 2}};
        h.storeText("ai.access", access.dump().c_str());
        h.service.routes[QStringLiteral("GET /me/ai")] = [access](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, access); };
        // The first finding fills in steps, a case id and evidence; the second has just a
        // priority, a title and an action, so the data covers a full finding and a sparse one. The
        // title "Brakes are due" is expected on the smart page later. dump() gives a temporary
        // string that lives until the storeText call ends, so c_str() can be passed on directly.
        h.storeText("ai.review.v1", rt::Json::parse(R"({
          "review": {"summary": "Two things need a look.",
                     "findings": [
                       {"priority": "high", "title": "Brakes are due", "detail": "Pads were last changed 40,000 km ago.",
                        "steps": ["Have the pads measured", "Replace them when under 3 mm"], "action": {"type": "find_center", "service": "brakes"},
                        "caseId": 31, "evidence": ["Last brake service: 2024-03-01"], "approved": true},
                       {"priority": "low", "title": "Log the oil change", "action": {"type": "log_service", "category": "oil"}}]},
          "generatedAt": "2026-12-01T08:00:00Z", "kind": "ai"})").dump().c_str());
        // Both requests belong to the stored car v1. The first is open with two quotes to compare:
        // 150000 IQD made up of 50000 labor and 100000 parts, and 100 USD with no items or
        // duration. The second is booked, with a completed booking and its invoice.
        h.service.routes[QStringLiteral("GET /service-requests")] = [](const rt::HttpRequest&) {
            return mtest::FakeAnswer::json(200, rt::Json::parse(R"({"data": [
              {"id": 11, "vehicleId": "v1", "title": "Brake noise", "status": "open",
               "quotes": [{"id": 101, "status": "submitted", "currency": "IQD", "totalAmount": 150000,
                           "workshop": {"name": "Hadi Garage", "verified": true},
                           "items": [{"kind": "labor", "name": "Fit pads", "amount": 50000}, {"kind": "part", "name": "Pads", "amount": 100000}],
                           "durationHours": 1.5},
                          {"id": 103, "status": "submitted", "currency": "USD", "totalAmount": 100, "workshop": {"name": "Zagros"}}]},
              {"id": 12, "vehicleId": "v1", "title": "Oil", "status": "booked",
               "booking": {"status": "completed", "invoice": {"number": "INV-7", "total": 30000, "currency": "IQD"}}}]})"));
        };
    }

    // Takes the widget by value and moves it under a PlatformScope, so callers make a new page for
    // each call. The file name carries the page, language and size: the consent page in English at
    // the small size becomes assistant-consent-en-900x600.png.
    void render(const char* name, tk::WidgetPtr home, const char* lang, QSize size, const QStringList& words) {
        renderTo(QStringLiteral("%1/assistant-%2-%3-%4x%5.png")
                     .arg(QCoreApplication::applicationDirPath(), QString::fromLatin1(name), QString::fromLatin1(lang))
                     .arg(size.width())
                     .arg(size.height()),
                 tk::PlatformScope({.services = fakes->services(), .child = std::move(home)}), lang, size, words);
    }
    std::shared_ptr<tk::testing::FakePlatform> fakes = tk::testing::FakePlatform::make();
};

// The centre's name as the directory gives it in the page's language.
QString hadi(const mer::AppLocalizations& l) {
    return l.language() == mer::l10n::Lang::ar ? QStringLiteral("مركز هادي للفرامل") : QStringLiteral("Hadi Brakes");
}

// Six pages, two languages and two sizes give 24 images before the consent is stored, and two more
// pages give 8 after it. Page names differ between the two lists, so no image overwrites another.
TEST_F(AsstRender, AssistantAndCentreScreens) {
    start();
    // make is a function and not a widget because every language and size draws its own copy of
    // the page; words takes the localizations because the titles and the centre's name change with
    // the language.
    struct Page {
        const char* name;
        std::function<tk::WidgetPtr()> make;
        // A title and a value of the test's data the page shows.
        std::function<QStringList(const mer::AppLocalizations&)> words;
    };
    // Only the id is set, so the name and the SAVE10 expected on the centre page have to come from
    // the test's other data and not from this argument.
    mer::ServiceCenter one;
    one.id = 1;
    const Page pages[] = {
        {"consent", [] { return std::make_shared<mer::SmartAssistantScreen>(); },
         [](const mer::AppLocalizations& l) { return QStringList{l.smartTitle(), QStringLiteral("Acme AI")}; }},
        {"memory", [] { return std::make_shared<mer::AssistantScreen>(); }, [](const mer::AppLocalizations& l) { return QStringList{l.toolAssistant()}; }},
        {"centres", [] { return std::make_shared<mer::CentersScreen>(); },
         [](const mer::AppLocalizations& l) { return QStringList{l.centersTitle(), hadi(l)}; }},
        {"centre", [one] { return std::make_shared<mer::CenterDetailScreen>(mer::CenterDetailArgs{.center = one}); },
         // Titled with the centre's own name.
         [](const mer::AppLocalizations& l) { return QStringList{hadi(l), QStringLiteral("SAVE10")}; }},
        {"nearest", [] {
             return tk::Scaffold({.body = tk::ListView({.padding = tk::EdgeInsets::all(16),
                                                        .children = {mer::NearestCenterCard({.code = QStringLiteral("B1000"), .urgency = QStringLiteral("stop_safely")}),
                                                                     tk::SizedBox({.height = 12}),
                                                                     mer::NearestForService({.services = {QStringLiteral("brakes")}})}})});
         },
         [](const mer::AppLocalizations& l) { return QStringList{l.nearestTitle(), hadi(l)}; }},
        {"workshops", [] { return std::make_shared<mer::WorkshopsScreen>(); }, [](const mer::AppLocalizations& l) { return QStringList{l.toolWorkshops()}; }},
    };
    for (const Page& p : pages)
        for (const char* lang : {"en", "ar"})
            for (const QSize size : {QSize(900, 600), QSize(1920, 1080)})
                render(p.name, p.make(), lang, size, p.words(*mer::lookupAppLocalizations(QString::fromLatin1(lang))));

    // Has to come after the first loop: the consent page there and the smart page below are the
    // same SmartAssistantScreen, expected to show the provider's name without this value and the
    // review's finding with it.
    h.storeText("ai.consent", "1");
    const Page agreed[] = {
        {"smart", [] { return std::make_shared<mer::SmartAssistantScreen>(); },
         [](const mer::AppLocalizations& l) { return QStringList{l.smartTitle(), QStringLiteral("Brakes are due")}; }},
        {"ask", [] { return std::make_shared<mer::AiAskScreen>(); }, [](const mer::AppLocalizations& l) { return QStringList{l.hubAsk()}; }},
    };
    for (const Page& p : agreed)
        for (const char* lang : {"en", "ar"})
            for (const QSize size : {QSize(900, 600), QSize(1920, 1080)})
                render(p.name, p.make(), lang, size, p.words(*mer::lookupAppLocalizations(QString::fromLatin1(lang))));
}

}  // namespace
}  // namespace asst_test
