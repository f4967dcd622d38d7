// Applying for a workshop: the checks before sending, what is sent, and the
// state the page shows afterwards.
#include "lib/controller/facades/shop_facade.h"
#include "lib/core/service/api_errors.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/workshop/register_screen.h"
#include "tests/ui/workshop/place_rig.h"

#include <gtest/gtest.h>

namespace register_place_cases {

using namespace tk::testing;
using placetest::js;

// Only the status varies. Kind, role and rights are left out, so the page's state must follow from
// the status alone.
rt::Json userWith(const char* status) {
    return {{"id", "u1"}, {"isGuest", false}, {"shop", {{"id", 7}, {"name", "Karim Motors"}, {"status", status}}}};
}

TEST(RegisterPlace, TheStateOfAnApplication) {
    const auto& l = placetest::en();
    struct Case {
        const char* status;
        QString line;
        bool goes;
    };
    // The two buttons exclude each other: an open place offers the way in, while a waiting or
    // stopped one offers to ask the service again. Each status gets a fresh rig, so workshop mode
    // switched on by the first does not carry over.
    for (const Case& c : {Case{"verified", l.gwPlaceOpen(), true}, Case{"pending", l.gwPlaceWaits(), false}, Case{"closed", l.gwPlaceStopped(), false}}) {
        placetest::Rig r;
        r.signIn(userWith(c.status));
        r.show(std::make_shared<mer::RegisterPlaceScreen>());
        r.t.pumpAndSettle();
        EXPECT_EQ(r.t.text(find::byKey("place-state")), c.line) << c.status;
        EXPECT_EQ(r.t.exists(find::byKey("place-go")), c.goes) << c.status;
        EXPECT_EQ(r.t.exists(find::byKey("place-refresh")), !c.goes) << c.status;
        if (c.goes) {
            r.t.tap(find::byKey("place-go"));
            r.t.pumpAndSettle();
            EXPECT_TRUE(r.h.app->shopMode());
        }
    }
}

TEST(RegisterPlace, AnApplicationNeedsANameAndSendsLatinDigits) {
    placetest::Rig r;
    r.signIn(rt::Json{{"id", "u1"}, {"isGuest", false}});
    rt::Json after = userWith("pending");
    // The POST answers with an empty object, so the new state cannot come from it. It only changes
    // the service's user, and GET /me, which looks that user up at each request, then reports the
    // pending place.
    r.route("POST /me/place", [&r, after](const rt::HttpRequest&) {
        r.h.service.user = after;
        return mtest::FakeAnswer::json(200, js("{}"));
    });
    r.route("GET /me", [&r](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, rt::Json{{"user", r.h.service.user}}); });
    r.show(std::make_shared<mer::RegisterPlaceScreen>());
    r.t.pumpAndSettle();
    auto& t = r.t;
    t.tap(find::byKey("place-send"));
    t.pumpAndSettle();
    EXPECT_EQ(t.snackText(), placetest::en().gwNeedName());
    // The missing name is caught before sending, so the service hears nothing.
    EXPECT_TRUE(r.requests("POST /me/place").empty());

    t.tap(find::byKey("place-kind-1"));
    // Name, city and phone each test one rule: outer spaces are cut from the name, a city of
    // spaces only is left out of the body, and the Arabic-Indic digits arrive as "077012". The
    // second kind is sent as "parts".
    t.enterText(find::byKey("place-name"), QStringLiteral("  Karim Parts "));
    t.enterText(find::byKey("place-city"), QStringLiteral("   "));
    t.enterText(find::byKey("place-phone"), QStringLiteral("\u0660\u0667\u0667\u0660\u0661\u0662"));
    t.tap(find::byKey("place-send"));
    t.pumpAndSettle();
    ASSERT_EQ(r.requests("POST /me/place").size(), 1u);
    EXPECT_EQ(placetest::bodyOf(r.requests("POST /me/place")[0]), js(R"({"name":"Karim Parts","type":"parts","phone":"077012"})"));
    EXPECT_EQ(t.text(find::byKey("place-state")), placetest::en().gwPlaceWaits());
}

TEST(RegisterPlace, ARefusedApplicationKeepsWhatWasTyped) {
    placetest::Rig r;
    r.signIn(rt::Json{{"id", "u1"}, {"isGuest", false}});
    r.route("POST /me/place", mtest::FakeAnswer::json(409, js(R"({"error":{"code":"exists","message":"This account already has a place."}})")));
    r.show(std::make_shared<mer::RegisterPlaceScreen>());
    r.t.pumpAndSettle();
    r.t.enterText(find::byKey("place-name"), QStringLiteral("Karim Motors"));
    r.t.tap(find::byKey("place-send"));
    r.t.pumpAndSettle();
    // The expected text is made by the same function from the same code and message, so rewording
    // the refusal does not break this test.
    EXPECT_EQ(r.t.snackText(), mer::shopErrorText(placetest::en(), mer::ApiException(409, QStringLiteral("exists"), QStringLiteral("This account already has a place."))));
    EXPECT_EQ(r.t.text(find::byKey("place-name")), "Karim Motors");
    // The button must be usable again after the refusal, or the kept text could not be sent a
    // second time.
    EXPECT_TRUE(r.t.enabled(find::byKey("place-send")));
}

}  // namespace register_place_cases
