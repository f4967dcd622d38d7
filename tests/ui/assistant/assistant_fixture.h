#pragma once
// A real controller over the scripted service, a signed-in owner with one
// car, a small directory of service centres kept on the device, and fake
// platform services (links, clipboard, speech) above the screens.
#include "lib/core/directory/directory_repo.h"
#include "lib/l10n/app_localizations.h"
#include "tests/ui/shell/shell_fixture.h"
#include "toolkit/testing/fake_services.h"

#include <QUrlQuery>

namespace asst_test {

// Baghdad and Erbil; four centres: 1 brakes (Baghdad, verified, rated, an
// offer with a code), 2 tyres and more (Erbil, no point, a number that
// cannot be dialled), 3 diagnostics only (Baghdad), 4 towing (Baghdad).
inline rt::Json directoryJson() {
    return rt::Json::parse(R"({
      "cities": [
        {"key": "baghdad", "names": {"en": "Baghdad", "ar": "بغداد"}, "lat": 33.31, "lng": 44.36},
        {"key": "erbil", "names": {"en": "Erbil", "ar": "أربيل"}, "lat": 36.19, "lng": 44.01},
        {"key": "basra", "names": {"en": "Basra"}, "lat": 30.5, "lng": 47.8}
      ],
      "services": ["diagnostics", "brakes", "tires", "oil", "wash", "body", "towing", "glass"],
      "faultRouting": [{"prefix": "P03", "services": ["engine", "electrical"]}, {"prefix": "U", "services": []}],
      "centers": [
        {"id": 1, "names": {"en": "Hadi Brakes", "ar": "مركز هادي للفرامل"}, "city": "baghdad", "lat": 33.32, "lng": 44.37,
         "phone": "+964 770 123 4567", "whatsapp": "+964 770-123-4567", "services": ["brakes", "diagnostics"], "verified": true,
         "rating": {"average": 4.5, "count": 12}, "hours": {"en": "Sat-Thu 9:00-18:00"}, "addresses": {"en": "Karrada, Baghdad"},
         "descriptions": {"en": "Brakes and computer checks."}, "repairs": {"held": 9, "returned": 1},
         "offers": [{"id": 5, "titles": {"en": "10% off pads", "ar": "خصم 10% على الفحمات"}, "bodies": {"en": "On brake pads."}, "code": "SAVE10", "endsOn": "2026-12-31"}]},
        {"id": 2, "names": {"en": "Zagros Tyres"}, "city": "erbil", "phone": "call us",
         "services": ["tires", "oil", "brakes", "wash", "body"]},
        {"id": 3, "names": {"en": "Quick Scan"}, "city": "baghdad", "lat": 33.30, "lng": 44.35, "services": ["diagnostics"]},
        {"id": 4, "names": {"en": "Tow One"}, "city": "baghdad", "lat": 33.40, "lng": 44.40, "phone": "07801112233", "services": ["towing"]}
      ]
    })");
}

class AssistantTest : public shell_test::ShellTest {
public:
    AssistantTest() : shell_test::ShellTest(wide()) {}
    static tk::testing::TesterOptions wide() {
        tk::testing::TesterOptions o;
        o.media = {.width = 900, .height = 1400};
        return o;
    }

    // Signed in with the car "v1" (known to the service) and the directory kept.
    void setUpOwner(bool withDirectory = true) {
        signIn();
        storeCars(rt::Json::array({shell_test::car("v1", "Toyota", "Camry")}));
        if (withDirectory) h.run(h.kv.setString(QString::fromLatin1(mer::DirectoryRepo::kJson), rt::toQString(directoryJson().dump())));
    }
    void chooseCity(const char* key) { h.storeText(mer::DirectoryRepo::kCity, key); }

    // The screen under the controller with the fake platform services.
    void show(tk::WidgetPtr screen, const char* lang = "en") {
        mount(tk::PlatformScope({.services = fakes->services(), .child = std::move(screen)}), lang);
        t.pumpAndSettle();
    }

    // How often the service was asked `line` ("POST /vehicles/v1/ai/review").
    int asked(const char* line) const {
        int n = 0;
        for (const QString& l : h.trace) n += l == QString::fromLatin1(line);
        return n;
    }
    // Routes that keep the body of each request they answer.
    void route(const char* line, std::function<mtest::FakeAnswer(const rt::Json& body)> answer) {
        auto bodies = this->bodies;
        const QString key = QString::fromLatin1(line);
        h.service.routes[key] = [bodies, key, answer](const rt::HttpRequest& r) {
            const rt::Json body = r.body.isEmpty() ? rt::Json() : rt::Json::parse(r.body.toStdString());
            (*bodies)[key].push_back(body);
            return answer(body);
        };
    }
    std::shared_ptr<std::map<QString, std::vector<rt::Json>>> bodies = std::make_shared<std::map<QString, std::vector<rt::Json>>>();

    std::shared_ptr<tk::testing::FakePlatform> fakes = tk::testing::FakePlatform::make();
};

inline const mer::AppLocalizations& en() {
    static const auto table = mer::lookupAppLocalizations(QStringView(u"en"));
    return *table;
}

inline mtest::FakeAnswer apiError(int status, const char* code) {
    return mtest::FakeAnswer::json(status, {{"error", {{"code", code}, {"message", code}}}});
}

}  // namespace asst_test
