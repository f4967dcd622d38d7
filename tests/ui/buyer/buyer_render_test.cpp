// The buyer check screens drawn offscreen in English and Arabic, at the
// window's smallest size (900x600) and a large one (1920x1080), to PNG files
// in this test's build folder (buyer-*.png, run-*.png, cat-*.png, vin-*.png,
// case-*.png, case-shop-*.png, offer-*.png, repair-ok-*.png), to be looked at.
#include "lib/core/buyer/buyer_draft.h"
#include "lib/core/look/look.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/theme.h"
#include "lib/ui/buyer/buyer_screen.h"
#include "lib/ui/buyer/case_screen.h"
#include "lib/ui/buyer/offer_screen.h"
#include "lib/ui/buyer/repair_ok_screen.h"
#include "lib/ui/buyer/vin_screen.h"
#include "lib/ui/kit/style.h"
#include "lib/ui/obd/catalyst_check_screen.h"
#include "lib/ui/obd/engine_run_screen.h"
#include "runtime/time.h"
#include "tests/support/offscreen_render.h"
#include "tests/ui/buyer/buyer_fixture.h"
#include "tests/ui/kit/light_app.h"
#include "tests/ui/diagnosis/outlook_fixture.h"
#include "toolkit/animation/controller.h"
#include "toolkit/controls.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/testing/motion.h"

#include <QCoreApplication>
#include <QImage>
#include <QLayout>
#include <QSet>
#include <functional>

namespace buyer_test {
namespace {

// Walks the tree depth first and gives the first element whose widget carries `key`, `e` itself
// included. A null `e` gives null, so a window without a root reads as "not found" and the
// caller's own check deals with it.
tk::Element* keyedBelow(tk::Element* e, const QString& key) {
    if (!e) return nullptr;
    if (e->widget().key().value() == key) return e;
    tk::Element* found = nullptr;
    e->visitChildren([&](tk::Element* c) {
        // The visit goes on to the remaining siblings after a match, so the test on `found` keeps
        // a later branch from overwriting it with null.
        if (!found) found = keyedBelow(c, key);
    });
    return found;
}

// The two widths must differ, as the width is the part of a picture's file name that tells the
// sizes apart.
const QSize kSmall{900, 600};
const QSize kLarge{1920, 1080};

// The words a render must show, in the language drawn.
using Words = std::function<QStringList(const mer::AppLocalizations&)>;
// Pairs one translated text, named by its member function, with `more`, which is expected word for
// word in either language because it comes from the test's own data.
Words title(QString (mer::AppLocalizations::*text)() const, QStringList more = {}) {
    // Both values are captured by copy, since the returned function runs after this call has
    // ended.
    return [text, more](const mer::AppLocalizations& l) { return QStringList{(l.*text)()} + more; };
}

// Each picture goes through the same round: `render` builds a new window on the shared fake clock,
// the drive presses buttons in it, the frames settle, the picture is saved and the page is taken
// down. `press` and `settle` work on `window`, so they need a render in progress.
class BuyerRender : public ::testing::Test {
protected:
    tk::testing::ReducedMotion still_;  // every animation at its end

    // Draws the page in both languages and both sizes after `drive` ran it;
    // each picture must show `words` in its language.
    void renderAll(const char* name, const Words& words, std::function<tk::WidgetPtr()> page, std::function<void()> drive = {}) {
        // `page` is a factory and not a widget because four windows are made from it. `drive`
        // likewise runs four times, each time on a freshly mounted page.
        for (const char* lang : {"en", "ar"})
            for (const QSize size : {kSmall, kLarge}) render(name, lang, words, page, drive, size);
    }

    void render(const char* name, const char* lang, const Words& words, const std::function<tk::WidgetPtr()>& page, const std::function<void()>& drive,
                QSize size) {
        // The window has to exist before the drive runs, because the drive finds its buttons
        // through it.
        window = std::make_unique<mtest::offscreen::Page>(h.wrap(mer::kit_test::lightApp(page(), lang)), size, clock, 10);
        if (drive) drive();
        // Twenty frames let the changes the drive set off reach the screen before the picture is
        // taken.
        settle(20);
        // The first arg call fills %1 to %3 and the second the remaining %4, so "run" in English
        // at the small size ends in run-en-900.png.
        const QString path = QStringLiteral("%1/%2-%3-%4.png")
                                 .arg(QCoreApplication::applicationDirPath(), QString::fromLatin1(name), QString::fromLatin1(lang))
                                 .arg(size.width());
        // The expected words are looked up with the same language tag the app was built with, so a
        // page that ignored the language would not show them.
        mtest::offscreen::saveShowing(window->host, window->picture(), path, words(*mer::lookupAppLocalizations(QString::fromLatin1(lang))), 10);
        // Swapping the root for an empty box and drawing once takes the page down while its host
        // is still alive.
        window->host.setRoot(tk::SizedBox::shrink());
        window->host.drawFrame();
        // 400 steps of 50 ms make 20 seconds of fake time. Timers and queued Qt events that the
        // page left behind get their turn here, before the window is destroyed, and not during the
        // next picture.
        for (int i = 0; i < 400; ++i) {
            clock.advance(rt::milliseconds(50));
            QCoreApplication::processEvents();
        }
        window.reset();
    }

    void settle(int frames) { window->settle(frames); }
    // Calls the button's own handler in place of sending a pointer event, so the button need not
    // be in view. The key must sit on the button widget itself. A failed assertion leaves just
    // this function; the drive that called it goes on.
    void press(const char* key) {
        tk::Element* e = keyedBelow(window->host.binding().rootElement(), QString::fromLatin1(key));
        ASSERT_TRUE(e) << key;
        const auto* button = dynamic_cast<const tk::ButtonBase*>(&e->widget());
        // A button without a handler is a disabled one, so it is reported by its key here and not
        // called.
        ASSERT_TRUE(button && button->args.onPressed) << key;
        button->args.onPressed();
    }

    // Each call of the factory makes a new link, but they share the fixture's one `adapter`, so
    // what a test sets on its car is what the next page reads. The factory holds `this` and must
    // not outlive the fixture.
    mer::LinkFactory links() {
        return [this]() -> std::unique_ptr<mer::obd::StreamObdLink> { return std::make_unique<mer::sim::ElmSimLink>(clock, adapter); };
    }

    // Declared ahead of the members built from it and so destroyed after them: the window goes
    // first, then the adapter, the harness and the clock.
    rt::FakeClock clock;
    mtest::AppHarness h{clock};
    mer::sim::ElmSimAdapter adapter{mer::sim::SimCar::can11()};
    std::unique_ptr<mtest::offscreen::Page> window;
};

TEST_F(BuyerRender, BuyerCheckSteps) {
    h.start();
    mer::BuyerCheck check;
    check.car = QStringLiteral("Toyota Camry");
    check.odometer = QStringLiteral("98000");
    check.year = 2012;
    check.answers = {{QStringLiteral("vin_matches"), QStringLiteral("issue")}, {QStringLiteral("paint"), QStringLiteral("ok")},
                     {QStringLiteral("water"), QStringLiteral("issue")},      {QStringLiteral("pedals"), QStringLiteral("issue")},
                     {QStringLiteral("seat"), QStringLiteral("issue")}};
    check.codes = QStringList{QStringLiteral("P0420"), QStringLiteral("P0171")};
    check.run = mer::EngineRun{.seconds = 420, .maxC = 112, .voltage = 13.0, .simulated = true, .acCold = false};
    check.catalyst = QStringLiteral("suspect");
    // Stored before a screen is made, because the answers, codes and run reach the pictures
    // through the draft and not through the widget.
    h.run(h.kv.setJson(QString::fromLatin1(mer::kBuyerDraftKey), check.toJson()));
    // A new screen opens at step 0 with the stored draft, so the number of "Next" presses in a
    // drive is the number of the step drawn.
    const auto page = [] { return std::make_shared<mer::BuyerScreen>(); };
    // Each picture shows its own step: the step's heading and what only that
    // step holds, so a "Next" that does not move on fails here.
    using L = mer::AppLocalizations;
    const auto step = [](QString (L::*heading)() const, QString (L::*content)() const) -> Words {
        return [heading, content](const L& l) { return QStringList{l.buyTitle(), (l.*heading)(), (l.*content)()}; };
    };
    renderAll("buyer-car", step(&L::buyStepCar, &L::buyCar), page);
    renderAll("buyer-papers", step(&L::buyStepPapers, &L::buyNameMatches), page, [this] { press("buy-next"); });
    renderAll("buyer-scan", step(&L::buyStepScan, &L::buyScan), page, [this] {
        // Step 4 is four presses away. The two frames after each press let the next step be built,
        // since `press` looks for its button in the tree as it stands.
        for (int i = 0; i < 4; ++i) {
            press("buy-next");
            settle(2);
        }
    });
    renderAll("buyer-result", step(&L::buyStepResult, &L::buyWhy), page, [this] {
        for (int i = 0; i < 6; ++i) {
            press("buy-next");
            settle(2);
        }
    });
}

TEST_F(BuyerRender, EngineRunAndCatalyst) {
    h.start();
    // OBD sends the coolant temperature as one byte with an offset of 40: 152 - 40 = 112.
    adapter.car().unit(QStringLiteral("engine")).pid(0x05, {152});  // 112 °C
    renderAll("run", title(&mer::AppLocalizations::buyStepRun), [this] { return std::make_shared<mer::EngineRunScreen>(mer::EngineRunScreen::Args{.links = links()}); });
    // 130 - 40 = 90. The car changes after the "run" pictures are drawn, as renderAll finishes its
    // work before it returns, so those keep the hot engine.
    adapter.car().unit(QStringLiteral("engine")).pid(0x05, {130});  // 90 °C, warm
    // Engine speed is (256 * A + B) / 4: 0x1F40 is 8000, and 8000 / 4 = 2000.
    adapter.car().unit(QStringLiteral("engine")).pid(0x0C, {0x1F, 0x40});  // 2000 rpm
    renderAll("cat", title(&mer::AppLocalizations::catTitle), [this] { return std::make_shared<mer::CatalystCheckScreen>(mer::CatalystCheckScreen::Args{.links = links()}); },
              [this] {
                  press("cat-start");
                  // Goes one frame at a time until one of the three verdicts is on the page, for
                  // at most 1200 frames. Which verdict comes does not matter here, as the picture
                  // is checked for the page's title.
                  for (int i = 0; i < 1200 && !keyedBelow(window->host.binding().rootElement(), QStringLiteral("cat-unknown")) &&
                                  !keyedBelow(window->host.binding().rootElement(), QStringLiteral("cat-suspect")) &&
                                  !keyedBelow(window->host.binding().rootElement(), QStringLiteral("cat-clear"));
                       ++i)
                      settle(1);
              });
}

TEST_F(BuyerRender, VinCheck) {
    const rt::Json cars = rt::Json::array({{{"id", "v1"}, {"usageCountry", "IQ"}, {"vin", "JTDBR32E720012345"}}});
    h.storeText("garage.vehicles", cars.dump().c_str());
    // Must name an id from the list above; the same id is part of the two service routes below.
    h.storeText("garage.current", "v1");
    h.start();
    h.service.routes[QStringLiteral("POST /vehicles/v1/vin")] = [](const rt::HttpRequest&) {
        return mtest::FakeAnswer::json(200, {{"found", true}, {"make", "TOYOTA"}, {"model", "Corolla"}, {"trim", "LE"}, {"year", 2014},
                                             {"litres", 1.8}, {"cylinders", 4}, {"fuel", "Gasoline"}, {"body", "Sedan"},
                                             {"plantCountry", "JAPAN"}, {"checkDigit", false}, {"differs", {"make", "year"}},
                                             {"years", {2014, 2015}}});
    };
    h.service.routes[QStringLiteral("GET /vehicles/v1/recalls")] = [](const rt::HttpRequest&) {
        // The first recall has a summary and the `park` mark and the second has neither, so one
        // picture holds both a full and a sparse entry.
        return mtest::FakeAnswer::json(200, {{"known", true}, {"make", "TOYOTA"}, {"model", "Corolla"}, {"year", 2014},
                                             {"data", {{{"campaign", "14V123000"}, {"component", "AIR BAGS: FRONTAL"}, {"park", true},
                                                        {"date", "2014-05-02"}, {"summary", "The inflator may rupture."}},
                                                       {{"campaign", "15V456000"}, {"component", "ELECTRICAL SYSTEM"}, {"date", "2015-01-20"}}}}});
    };
    renderAll("vin", title(&mer::AppLocalizations::vinTitle, {QStringLiteral("TOYOTA Corolla LE")}), [] { return std::make_shared<mer::VinScreen>(mer::VinScreen::Args{}); }, [this] {
        press("vin-check");
        // The recall button is looked up in the tree at the moment of the press, so the answer to
        // the VIN check gets ten frames to arrive first.
        settle(10);
        press("recall-load");
    });
}

TEST_F(BuyerRender, CaseAndOffer) {
    outlook_test::keepTestCatalog(h);
    h.start();
    // Both times are counted from the fake clock because passed times are not offered. The twelve
    // pictures of this test move the clock by some four minutes of clean-up, far less than 26
    // hours.
    const QString soon = rt::isoUtc(clock.now() + rt::hours(26));
    const QString later = rt::isoUtc(clock.now() + rt::hours(50));
    const rt::Json c = {{"id", 9},
                        {"status", "offered"},
                        {"title", "Engine light and rough idle"},
                        {"open", true},
                        {"talk", true},
                        {"simulated", true},
                        {"car", {{"name", "Camry"}, {"year", 2015}, {"plate", "12345 B"}, {"km", 150000}}},
                        {"codes", {{{"code", "P0420"}, {"title", "Catalyst efficiency below threshold"}, {"urgency", "check_soon"}},
                                   {{"code", "P0171"}, {"cleared", true}}}},
                        {"shop", {{"name", "Hadi Garage"}, {"phone", "+9647701234567"}}},
                        {"messages", {{{"id", 1}, {"from", "me"}, {"mine", true}, {"text", "What would the repair cost?"}, {"at", "2026-03-01T09:00:00Z"}},
                                      {{"id", 2}, {"from", "shop"}, {"text", "Bring it in tomorrow, we look first."}, {"at", "2026-03-01T09:30:00Z"}},
                                      {{"id", 3}, {"text", "accepted"}}}},
                        {"offers", {{{"id", 5}, {"low", 100000}, {"high", 150000}, {"currency", "IQD"}, {"status", "sent"},
                                     {"time", "two hours"}, {"note", "Sensor first, then the converter."}, {"slots", {soon.toStdString(), later.toStdString()}}}}}};
    // The answer keeps its own copy of the case, so the workshop's variant made below leaves the
    // owner's side as it is.
    h.service.routes[QStringLiteral("GET /me/cases/9")] = [c](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, c); };
    renderAll("case", [](const mer::AppLocalizations&) { return QStringList{QStringLiteral("Engine light and rough idle"), QStringLiteral("Hadi Garage")}; }, [] { return std::make_shared<mer::CaseScreen>(mer::CaseScreen::Args{.caseId = 9}); });
    rt::Json atShop = c;
    // A variant the test catalog knows; the workshop's page asks for likely faults just for such a
    // car.
    atShop["variantId"] = "cor-a";
    atShop["name"] = "Ali Hassan";
    atShop["phone"] = "+9647709876543";
    h.service.routes[QStringLiteral("GET /shop/cases/9")] = [atShop](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, atShop); };
    h.service.routes[QStringLiteral("GET /faults/outlook")] = [](const rt::HttpRequest&) {
        // Both faults carry P0420, the code still open on this case; P0171 is marked as cleared.
        return mtest::FakeAnswer::json(
            200, outlook_test::outlookOf({outlook_test::fault("cat", "Worn catalytic converter", {{"codes", {"P0420"}}, {"level", "likely"}}),
                                          outlook_test::fault("o2", "Slow rear oxygen sensor", {{"codes", {"P0420", "P0136"}}, {"level", "watch"}})}));
    };
    renderAll("case-shop", [](const mer::AppLocalizations&) { return QStringList{QStringLiteral("Engine light and rough idle"), QStringLiteral("Ali Hassan")}; }, [] { return std::make_shared<mer::CaseScreen>(mer::CaseScreen::Args{.caseId = 9, .asPlace = true}); });
    renderAll("offer", title(&mer::AppLocalizations::gwMakeOffer), [] { return std::make_shared<mer::OfferScreen>(mer::OfferScreen::Args{.caseId = 9}); });
}

TEST_F(BuyerRender, RepairQuoteCheck) {
    const rt::Json cars = rt::Json::array({{{"id", "v1"}, {"usageCountry", "IQ"}, {"unknownVariant", {{"makeText", "Toyota"}, {"modelText", "Corolla"}}}}});
    h.storeText("garage.vehicles", cars.dump().c_str());
    h.storeText("garage.current", "v1");
    rt::Json lives = rt::Json::array({{{"category", "brakes"}, {"brand", "Akebono"}, {"owners", 14}, {"km", 42000}},
                                      {{"category", "brakes"}, {"brand", "Brembo"}, {"owners", 9}, {"km", 51000}}});
    // Stamped with the fake clock's present time and not a fixed date, so the age of the figures
    // does not depend on the day the test runs.
    const rt::Json figures = {{"at", rt::isoUtcFull(clock.now()).toStdString()},
                              {"prices", {{"items", {{{"category", "brakes"}, {"currency", "IQD"}, {"low", 100000}, {"mid", 150000}, {"high", 200000}, {"owners", 12}}}}}},
                              {"partsLife", {{"data", lives}}}};
    h.storeText("figures.v1", figures.dump().c_str());
    h.start();
    renderAll("repair-ok", title(&mer::AppLocalizations::okTitle), [] { return std::make_shared<mer::RepairOkScreen>(); });
}

}  // namespace
}  // namespace buyer_test
