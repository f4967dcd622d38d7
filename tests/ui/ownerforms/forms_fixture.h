#pragma once
// A real controller with the owner features wired, over the scripted
// service, a signed-in owner with one car (v1), and helpers to read what the
// owner features kept on the device.
#include "lib/core/carlog/owner/owner_features.h"
#include "tests/ui/shell/shell_fixture.h"
#include "toolkit/testing/fake_services.h"

namespace forms_test {

class FormsTest : public shell_test::ShellTest {
public:
    FormsTest() { h.withFeatures = true; }

    void SetUp() override { offerMade(); }

    // Signs in with one car and starts the controller.
    void startWithCar() {
        signIn();
        storeCars(rt::Json::array({shell_test::car("v1", "Toyota", "Camry")}));
        start();
    }
    // Shows `home` as the first page under the controller, the shell's
    // services and the fake platform (share, pictures, links).
    void mount(tk::WidgetPtr home, const char* lang = "en") {
        t.binding().setWindow(t.options().media);
        auto shared = std::make_shared<const mer::ShellServices>(services);
        t.pumpBare(tk::PlatformScope({.services = platform->services(),
                                      .child = h.wrap(mer::ShellScope({.data = shared,
                                                                       .child = tk::App({.home = std::move(home),
                                                                                         .theme = t.options().theme,
                                                                                         .themeMode = tk::ThemeMode::light,
                                                                                         .locale = tk::Locale{QString::fromLatin1(lang)},
                                                                                         .localizationsDelegates = {mer::appLocalizationsDelegate()}})}))}));
    }
    std::shared_ptr<tk::testing::FakePlatform> platform = tk::testing::FakePlatform::make();

    mer::OwnerFeatures& owner() { return h.features->owner(); }
    std::vector<mer::ServiceRecord> records() { return owner().records().entries(QStringLiteral("v1")); }
    std::vector<mer::Expense> expenses() { return owner().expenses().entries(QStringLiteral("v1")); }

    // The text field inside the control keyed `key` (an odometer field, a
    // number field).
    static tk::testing::Finder fieldIn(const char* key) {
        return tk::testing::find::descendant(tk::testing::find::byKey(key), tk::testing::find::byType<tk::EditableText>()).first();
    }
};

}  // namespace forms_test
