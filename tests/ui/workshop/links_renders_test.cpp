// The owner's workshop pages drawn offscreen in English and Arabic, at the
// window's minimum and at a large size, to PNG files in this test's build
// folder (links-*.png), to be looked at: my workshops, one link, the billed
// repairs, the question to a workshop and an invite. Each render also checks
// that it is not blank.
#include "lib/core/look/look.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/theme.h"
#include "lib/ui/kit/style.h"
#include "lib/ui/workshop/links/ask_shop_screen.h"
#include "lib/ui/workshop/links/my_shops_screen.h"
#include "lib/ui/workshop/links/repairs_screen.h"
#include "lib/ui/workshop/links/shop_invite_screen.h"
#include "lib/ui/workshop/links/shop_link_screen.h"
#include "tests/support/offscreen_render.h"
#include "tests/ui/workshop/place_rig.h"
#include "toolkit/animation/controller.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/testing/motion.h"

#include <gtest/gtest.h>

namespace shop_links_renders {

using placetest::js;

// The page must show each of `words`.
void draw(const QString& name, placetest::Rig& r, const char* lang, tk::WidgetPtr page, QSize size, const QStringList& words) {
    const mer::MerStyle style;
    const tk::ThemeData theme = mer::buildTheme(mer::builtInLightPalette(), tk::Brightness::light, style);
    // The tree is built from the inside out: the page is the app's home, the rig's harness wraps
    // the app, and the platform scope around both hands out the rig's fake services. The page is
    // moved in, so every call needs a newly made widget. Theme mode is pinned to light, the only
    // theme given.
    tk::WidgetPtr root = tk::PlatformScope({.services = r.fakes->services(),
                                            .child = r.h.wrap(tk::App({.home = std::move(page),
                                                                       .theme = theme,
                                                                       .themeMode = tk::ThemeMode::light,
                                                                       .locale = tk::Locale{QString::fromLatin1(lang)},
                                                                       .localizationsDelegates = mer::appDelegates()}))});
    // The window runs on the rig's own clock, so the page and the fakes share one time. The tree
    // is moved into it and must not be used afterwards.
    mtest::offscreen::Page window(std::move(root), size, r.t.clock());
    // Settling comes before the picture is taken, so that the page has had its frames to load and
    // lay out.
    window.settle(40);
    // Name, size and language together make the path. Five names, two sizes and two languages give
    // 20 pictures, so a new page needs a name of its own.
    mtest::offscreen::saveShowing(window.host, window.picture(), mtest::offscreen::sizedPath(name, size, lang), words);
}

// The two shops differ on purpose in shape: 4 has full contact details and two cars, while 9 has
// no address, phone or cars and its two flags are the other way round. The second car lacks a
// plate and a vehicleId, and the second look lacks a time, so the pages also meet absent fields.
// Arabic and Latin names appear in both languages' renders.
const char* kShops = R"({"personNo":"48213377","phone":"07701234567","shareRepairs":true,"unread":1,
  "shops":[{"id":4,"faults":true,"records":false,"shop":{"name":"Karim Motors","city":"Erbil","address":"100m Street","phone":"07501234567","verified":true},
            "cars":[{"id":31,"name":"Kia Rio 2019","plate":"22 A 1234","jobs":3,"vehicleId":"v1"},{"id":32,"name":"تويوتا كامري","jobs":1}]},
           {"id":9,"faults":false,"records":true,"shop":{"name":"ورشة زيد","city":"بغداد"}}],
  "looks":[{"shop":"Karim Motors","at":"2026-12-10T09:30:00Z"},{"shop":"ورشة زيد"}]})";
// Each row has another status and another mix of fields: t1 has a url and km but no total, t2 a
// large whole total (1250000 IQD), t3 a fractional one (85.5 USD) and the asked flag.
const char* kRepairs = R"({"data":[
  {"bill":"t1","no":"J-101","status":"working","shop":"Karim Motors","car":"Kia Rio 2019","plate":"22 A 1234","on":"2026-12-14","what":"Misfire on cylinder 1","km":120500,"url":"http://127.0.0.1:1/j/1"},
  {"bill":"t2","no":"J-88","status":"delivered","shop":"Karim Motors","car":"Kia Rio 2019","plate":"22 A 1234","on":"2026-10-02","what":"Oil and filters","total":1250000,"currency":"IQD","vehicleId":"v1"},
  {"bill":"t3","no":"J-90","status":"approval","asked":true,"shop":"ورشة زيد","car":"تويوتا كامري","on":"2026-12-15","what":"تبديل بريكات","total":85.5,"currency":"USD"}]})";

struct Owner : placetest::Rig {
    explicit Owner(const char* lang) : placetest::Rig(lang) {
        // The id v1 ties this stored vehicle to the vehicleId in kShops and kRepairs; change them
        // together.
        h.storeText("garage.vehicles", R"([{"id":"v1","usageCountry":"IQ","nickname":"Family car"}])");
        h.storeText("garage.current", "v1");
        // The answers are registered before the sign-in and the loads below, so requests made from
        // there on find them.
        route("GET /me/shops", mtest::FakeAnswer::json(200, js(kShops)));
        route("GET /me/cases", mtest::FakeAnswer::json(200, js(R"({"data":[{"id":51,"kind":"fault","title":"Engine light and rough idle","status":"offered","unread":true,"shop":{"name":"Karim Motors"},"car":{"name":"Kia Rio 2019"}}]})")));
        route("GET /me/repairs", mtest::FakeAnswer::json(200, js(kRepairs)));
        // The code in this path has to equal the one the test passes to the invite screen, or the
        // request will not match this route.
        route("GET /shop-invites/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
              mtest::FakeAnswer::json(200, js(R"({"card":"Ali Hassan","cars":["Kia Rio 2019","22 A 1234"],"shop":{"name":"Karim Motors","city":"Erbil"}})")));
        signIn(rt::Json{{"id", "o1"}, {"isGuest", false}});
        // Both loads run after the sign-in, as the owner, and before any page is built.
        h.run(h.app->loadMyShops());
        h.run(h.app->shopRepairs());
    }
};

class ShopLinksRenders : public ::testing::Test {
protected:
    // Held by the fixture, so it covers the whole test body and every page drawn in it.
    tk::testing::ReducedMotion still_;  // every animation at its end
};

TEST_F(ShopLinksRenders, OwnersWorkshopPages) {
    for (const char* lang : {"en", "ar"}) {
        // The language is fixed when the rig is built, so each language gets a new one. Both sizes
        // share it, along with whatever state the earlier pages left.
        Owner r(lang);
        // Expected headings come from the catalogue of the language being drawn, while names such
        // as Karim Motors come from the canned answers and are the same in both.
        const auto l = mer::lookupAppLocalizations(QString::fromLatin1(lang));
        for (const QSize size : {QSize(900, 600), QSize(1600, 1000)}) {
            draw("links-my-shops", r, lang, std::make_shared<mer::MyShopsScreen>(), size, {l->gwTitle(), QStringLiteral("Karim Motors")});
            // Id 4 is Karim Motors in kShops, and the Kia is the first of its cars.
            draw("links-link", r, lang, std::make_shared<mer::ShopLinkScreen>(mer::ShopLinkScreenArgs{.id = 4}), size,
                 {QStringLiteral("Karim Motors"), QStringLiteral("Kia Rio 2019")});
            draw("links-repairs", r, lang, std::make_shared<mer::RepairsScreen>(), size, {l->gwRepairs()});
            // Of the two linked shops only Karim Motors has faults set to true, and its name is
            // the one looked for here.
            draw("links-ask", r, lang, std::make_shared<mer::AskShopScreen>(mer::AskShopScreenArgs{.codes = {"P0420", "P0171"}}), size,
                 {QStringLiteral("Karim Motors"), l->gwSend()});
            draw("links-invite", r, lang, std::make_shared<mer::ShopInviteScreen>(mer::ShopInviteScreenArgs{.code = QStringLiteral("a").repeated(40)}), size,
                 {l->gwInvite(), QStringLiteral("Karim Motors")});
        }
    }
}

}  // namespace shop_links_renders
