// The home shell with and without a car, the garage sheet and the guest home
// drawn offscreen in English and Arabic to PNG files in this test's build
// folder (shell-*.png), to be looked at.
#include "lib/core/look/look.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/theme.h"
#include "lib/ui/kit/style.h"
#include "lib/ui/shell/garage.h"
#include "lib/ui/shell/guest_home.h"
#include "lib/ui/shell/home_shell.h"
#include "tests/support/text_fit.h"
#include "tests/ui/shell/settled_image.h"
#include "tests/ui/shell/shell_fixture.h"
#include "toolkit/animation/controller.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/qt/views.h"
#include "toolkit/testing/motion.h"

#include <QCoreApplication>
#include <QImage>
#include <QLayout>
#include <QSet>
#include <QStringList>

namespace shell_test {
namespace {

// Opens the garage sheet over the shell once it is shown.
class GarageOpener : public tk::StatefulWidget {
public:
    std::unique_ptr<tk::StateBase> createState() const override;
};
class GarageOpenerState : public tk::State<GarageOpener> {
public:
    void initState() override {
        addPostFrameCallback([this] { rt::spawn(mer::showGarageSheet(context().ref())); });
    }
    tk::WidgetPtr build(tk::BuildContext&) override { return mer::HomeShell(); }
};
std::unique_ptr<tk::StateBase> GarageOpener::createState() const { return std::make_unique<GarageOpenerState>(); }

class ShellRender : public RenderTest {
public:
    void render(const char* name, tk::WidgetPtr home, const char* lang, const QStringList& words, QSize size = {420, 860}, bool dark = false) {
        renderTo(QStringLiteral("%1/shell-%2-%3%4.png")
                     .arg(QCoreApplication::applicationDirPath(), QString::fromLatin1(name), QString::fromLatin1(lang),
                          dark ? QStringLiteral("-dark") : QString()),
                 std::move(home), lang, size, words, dark);
    }
    tk::testing::ReducedMotion still_;  // every animation at its end
    void SetUp() override {
        services.phoneNotices = false;  // no nudge over the pictures
        offerMade();
    }
};

TEST_F(ShellRender, GuestHomeShell) {
    start();
    for (const char* lang : {"en", "ar"}) {
        const auto l = mer::lookupAppLocalizations(QString::fromLatin1(lang));
        for (const bool dark : {false, true}) render("guest", mer::HomeShell(), lang, {l->guestHero(), l->guestCta()}, {420, 2700}, dark);
    }
    const auto en = mer::lookupAppLocalizations(QStringLiteral("en"));
    render("guestonly", tk::Scaffold({.body = mer::GuestHome()}), "en", {en->guestHero(), en->guestCta()}, {420, 2700});
}

TEST_F(ShellRender, ShellWithACarAndTheGarageSheet) {
    signIn();
    storeCars(rt::Json::array({car("v1", "Toyota", "Camry", "Blue Bird"), car("v2", "Kia", "Rio", nullptr, true)}));
    start();
    for (const char* lang : {"en", "ar"}) {
        const auto l = mer::lookupAppLocalizations(QString::fromLatin1(lang));
        for (const bool dark : {false, true})
            render("car", mer::HomeShell(), lang, {QStringLiteral("Blue Bird"), QStringLiteral("Toyota Camry"), l->homeGaugeRange()}, {420, 860}, dark);
        render("garage", GarageOpener(), lang, {l->myVehicles(), QStringLiteral("Kia Rio")});
    }
}

}  // namespace
}  // namespace shell_test
