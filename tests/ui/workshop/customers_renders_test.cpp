// The workshop's customers drawn offscreen in English and Arabic, at the
// window's minimum and at a large size, to PNG files in this test's build
// folder (customers-*.png), to be looked at: the customers tab in the shell,
// a customer's page, the form that adds one and the repair history search
// with its answers. Each render also checks that it is not blank.
#include "lib/core/look/look.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/theme.h"
#include "lib/ui/kit/style.h"
#include "lib/ui/workshop/customers_screens.h"
#include "lib/ui/workshop/place_shell.h"
#include "tests/support/offscreen_render.h"
#include "tests/ui/workshop/place_rig.h"
#include "toolkit/animation/controller.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/testing/motion.h"
#include "toolkit/testing/tester.h"
#include "toolkit/text_field.h"

#include <QImage>
#include <functional>
#include <gtest/gtest.h>

namespace shop_customers_renders {

using placetest::js;

// One action carried out on the page before its picture is taken. An empty text means a tap, so a
// step can't be used to clear a field: {"nav-place-people", {}} taps, {"add-name", "Omar Khalid"}
// types.
struct Step {
    QString key;
    QString text;  // typed into the field at `key` when set; else a tap
};

// Runs `fn` on the first element keyed `key`.
bool atKey(tk::Element* root, const QString& key, const std::function<bool(tk::Element*)>& fn) {
    bool done = false;
    // Held in a std::function so the lambda can call itself. The walk goes depth first and tests a
    // parent before its children.
    std::function<void(tk::Element*)> walk = [&](tk::Element* e) {
        // `done` is set only when `fn` succeeds. If a keyed element holds nothing to act on, the
        // walk doesn't look for the key below it but goes on to the elements beside it. False
        // therefore means either that the key is absent or that `fn` found nothing there.
        if (done || !e) return;
        if (e->widget().key().value() == key) {
            done = fn(e);
            return;
        }
        e->visitChildren(walk);
    };
    walk(root);
    return done;
}

// Calls the tap handler of the first element at or below `e` that has one, since a key may sit on
// a wrapper around the real button. No pointer event is sent, so the element's position on the
// page plays no part.
bool tapIn(tk::Element* e) {
    if (const auto target = e->widget().tapTarget(); target.onTap) {
        target.onTap();
        return true;
    }
    bool done = false;
    e->visitChildren([&](tk::Element* c) {
        // visitChildren can't be stopped early, so the flag keeps later siblings from being tapped
        // as well.
        if (!done) done = tapIn(c);
    });
    return done;
}

// Fills the first editable field at or below `e` through its controller, not by key presses; a
// field without a controller is passed over. With `submit` the field's own handler is called as
// Enter would do it. The result tells only that the text was set.
bool typeIn(tk::Element* e, const QString& text, bool submit) {
    if (const auto* field = dynamic_cast<const tk::EditableText*>(&e->widget()); field && field->args.controller) {
        field->args.controller->setText(text);
        if (submit && field->args.onSubmitted) field->args.onSubmitted(text);
        return true;
    }
    bool done = false;
    e->visitChildren([&](tk::Element* c) {
        if (!done) done = typeIn(c, text, submit);
    });
    return done;
}

// The page must show each of `words`.
void draw(const QString& name, placetest::Rig& r, const char* lang, tk::WidgetPtr page, QSize size, const QStringList& words,
          const std::vector<Step>& steps = {}) {
    const mer::MerStyle style;
    const tk::ThemeData theme = mer::buildTheme(mer::builtInLightPalette(), tk::Brightness::light, style);
    // The rig's fake services are outermost, then whatever the rig puts around an app, then the
    // app with `page` as its home. `page` is moved in, so each drawing needs a new screen object.
    tk::WidgetPtr root = tk::PlatformScope({.services = r.fakes->services(),
                                            .child = r.h.wrap(tk::App({.home = std::move(page),
                                                                       .theme = theme,
                                                                       .themeMode = tk::ThemeMode::light,
                                                                       .locale = tk::Locale{QString::fromLatin1(lang)},
                                                                       .localizationsDelegates = mer::appDelegates()}))});
    mtest::offscreen::Page window(std::move(root), size, r.t.clock());
    for (const Step& s : steps) {
        // Each step walks the tree again from the root, because the step before it may have opened
        // a page or rebuilt this one.
        tk::Element* top = window.host.binding().rootElement();
        // The key's ending decides: "history-q" is typed and submitted, while "add-name" is only
        // typed.
        const bool done = s.text.isEmpty() ? atKey(top, s.key, tapIn) : atKey(top, s.key, [&](tk::Element* e) {
            // A search field runs its search; a form field is only filled.
            return typeIn(e, s.text, s.key.endsWith(u"-q"));
        });
        // A step that fails is reported but doesn't end the drawing, so there is still a picture
        // showing where the page stood.
        EXPECT_TRUE(done) << s.key.toStdString();
        window.settle(40);
    }
    // Size and language go into the path, so the drawings of one name don't overwrite each other.
    mtest::offscreen::saveShowing(window.host, window.picture(), mtest::offscreen::sizedPath(name, size, lang), words);
}

// The three cards differ on purpose: tied with a phone and one car, an Arabic name with cars in
// both scripts, and a customer with neither phone nor cars.
const char* kPeople = R"({"data":[
  {"id":3,"name":"Ali Hassan","phone":"07701234567","linked":true,"cars":[{"id":31,"name":"Kia Rio 2019"}]},
  {"id":4,"name":"سارة محمود","phone":"07809876543","cars":[{"id":41,"name":"Toyota Camry 2017"},{"id":42,"name":"هيونداي إلنترا"}]},
  {"id":5,"name":"Omar Khalid","cars":[]}]})";

// Puts a case and two repairs on one page: an own repair with plate, warranty and document, and
// another shop's with fewer fields.
const char* kAli = R"({"id":3,"name":"Ali Hassan","phone":"07701234567","linked":false,"shares":false,
  "cars":[{"id":31,"name":"Kia Rio 2019"},{"id":32,"name":"تويوتا كامري"}],
  "cases":[{"id":8,"kind":"fault","title":"Engine light and rough idle","status":"offered","name":"Ali Hassan","car":{"name":"Kia Rio 2019"}}],
  "rows":[{"on":"2026-11-02","own":true,"car":"Kia Rio 2019","plate":"12345 B","km":81000,"complaint":"Misfire at idle","found":"Worn spark plugs",
           "work":[{"name":"Spark plugs","qty":4},{"name":"Labour","qty":1}],"warrantyUntil":"2027-02-02","docId":55},
          {"on":"2026-06-14","shop":"Hadi Garage","car":"Kia Rio 2019","km":74500,"complaint":"Brake noise","work":[{"name":"Front pads","qty":1}]}]})";

// Mixes an own repair, one entered by the owner with a fractional quantity (4.5), and one with
// neither shop nor work.
const char* kHistory = R"({"what":"plate","rows":[
  {"on":"2026-11-02","own":true,"car":"Kia Rio 2019","plate":"12345 B","km":81000,"complaint":"Misfire at idle","work":[{"name":"Spark plugs","qty":4}]},
  {"on":"2026-03-20","by":"owner","own":true,"car":"Kia Rio 2019","plate":"12345 B","complaint":"Oil change","work":[{"name":"Engine oil","qty":4.5}]},
  {"on":"2025-12-01","car":"Kia Rio 2019","plate":"12345 B","found":"Battery weak"}]})";

class ShopCustomersRenders : public ::testing::Test {
protected:
    tk::testing::ReducedMotion still_;  // every animation at its end
};

TEST_F(ShopCustomersRenders, TabPageFormAndSearch) {
    for (const char* lang : {"en", "ar"}) {
        placetest::Rig r(lang);
        r.signIn(placetest::member({"money", "jobs", "sell", "work"}));
        r.quietService();
        r.route("GET /shop/people", mtest::FakeAnswer::json(200, js(kPeople)));
        r.route("GET /shop/people/3", mtest::FakeAnswer::json(200, js(kAli)));
        r.route("GET /shop/history", mtest::FakeAnswer::json(200, js(kHistory)));
        // Looked up in the language being drawn, so the same checks hold for English and Arabic.
        // Names and car models come from the answers and read the same in both.
        const auto l = mer::lookupAppLocalizations(QString::fromLatin1(lang));
        for (const QSize size : {QSize(900, 600), QSize(1920, 1080)}) {
            // The tab is drawn inside the whole shell, so its navigation entry is tapped first.
            // The Camry belongs to the second customer, which shows that more than the first card
            // was drawn.
            draw("customers-tab", r, lang, std::make_shared<mer::PlaceShell>(), size, {QStringLiteral("Ali Hassan"), QStringLiteral("Toyota Camry 2017")},
                 {{QStringLiteral("nav-place-people"), {}}});
            // Only the id is handed over, and the case title appears in kAli but not in kPeople,
            // so finding it proves that the page's own load arrived.
            draw("customers-person", r, lang, std::make_shared<mer::PlacePersonScreen>(mer::PlacePersonArgs{.id = 3}), size,
                 {QStringLiteral("Ali Hassan"), QStringLiteral("Engine light and rough idle")});
            // The form is filled but not saved, so no answer for a POST is needed.
            draw("customers-add", r, lang, std::make_shared<mer::AddPersonScreen>(), size, {l->gwAddPerson(), l->gwAddHint()},
                 {{QStringLiteral("add-name"), QStringLiteral("Omar Khalid")}, {QStringLiteral("add-phone"), QStringLiteral("0770 123 4567")}});
            // The routes answer whatever text is searched. "Misfire at idle" is not in the typed
            // words, so it can only come from the history answer.
            draw("customers-history", r, lang, std::make_shared<mer::PastRepairsScreen>(), size, {l->gwHistory(), QStringLiteral("Misfire at idle")},
                 {{QStringLiteral("history-q"), QStringLiteral("Ali 12345 B")}});
        }
        // Without steps no search runs and the hint is still in place.
        draw("customers-history-empty", r, lang, std::make_shared<mer::PastRepairsScreen>(), {900, 600}, {l->gwHistory(), l->gwHistoryHint()});
    }
}

}  // namespace shop_customers_renders
