// The take-in screen and the job page drawn offscreen in English and Arabic,
// at the window's minimum and at a large size, to PNG files in this test's
// build folder (desk-take-in-*.png, desk-job-page-*.png), to be looked at.
// Each render also checks that it is not blank and shows words of its page.
#include "lib/core/look/look.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/app/theme.h"
#include "lib/ui/desk/job/after_card.h"
#include "lib/ui/desk/job/car_faults_screen.h"
#include "lib/ui/desk/job/details_card.h"
#include "lib/ui/desk/job/fault_guide_screen.h"
#include "lib/ui/desk/job/faults_card.h"
#include "lib/ui/desk/job/live_card.h"
#include "lib/ui/desk/job/lines_card.h"
#include "lib/ui/desk/job/live_page.h"
#include "lib/ui/desk/job/money_card.h"
#include "lib/ui/desk/job/new_job_screen.h"
#include "lib/ui/kit/style.h"
#include "tests/support/offscreen_render.h"
#include "tests/support/window_driver.h"
#include "tests/ui/desk/job/job_rig.h"
#include "tests/ui/pro/proscreens_fixture.h"
#include "toolkit/animation/controller.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/testing/motion.h"

#include <QCoreApplication>
#include <QImage>
#include <QLayout>
#include <QSet>
#include <functional>
#include <gtest/gtest.h>

namespace desk_job_renders {

using djtest::js;

// Draws `page` under the rig's controller; `act` may change the tree first.
// The page must show each of `words`.
void draw(const QString& name, djtest::Rig& r, const char* lang, tk::WidgetPtr page, QSize size, const QStringList& words,
          const std::function<void(tk::Element*)>& act = {}, bool dark = false, const char* inWindow = nullptr,
          const std::function<void(tk::Element*)>& then = {}) {
    const mer::MerStyle style;
    const tk::ThemeData theme = dark ? mer::buildTheme(mer::builtInDarkPalette(), tk::Brightness::dark, style)
                                     : mer::buildTheme(mer::builtInLightPalette(), tk::Brightness::light, style);
    // The chosen theme is passed as both the light and the dark one, so the picture has the wanted
    // colours whichever of the two the app takes.
    tk::WidgetPtr root = tk::PlatformScope({.services = r.fakes->services(),
                                            .child = r.h.wrap(tk::App({.home = std::move(page),
                                                                       .theme = theme,
                                                                       .darkTheme = theme,
                                                                       .themeMode = dark ? tk::ThemeMode::dark : tk::ThemeMode::light,
                                                                       .locale = tk::Locale{QString::fromLatin1(lang)},
                                                                       .localizationsDelegates = mer::appDelegates()}))});
    // The window runs on the clock of the rig's tester. It is local to this call, so a second draw
    // with the same rig starts from a new window and shares only the rig and its routes.
    mtest::offscreen::Page window(std::move(root), size, r.t.clock());
    // The window settles after each step, so `then` gets the tree that `act` led to. A sheet
    // opened by `act` can therefore be typed into by `then`, which would not find its fields
    // within the same step.
    for (const auto* step : {&act, &then}) {
        // Calling an empty std::function would throw, so a step left out is skipped, together with
        // its settling.
        if (!*step) continue;
        (*step)(window.host.binding().rootElement());
        window.settle(60);
    }
    // The path is made of name, size and language but not of `dark`, so a caller that draws both
    // themes must put the difference into `name`. The picture is saved before the check of
    // `inWindow`, so it is there to look at when that check fails.
    mtest::offscreen::saveShowing(window.host, window.picture(), mtest::offscreen::sizedPath(name, size, lang), words);
    if (!inWindow) return;
    // That control of a sheet lies inside the window.
    QWidget* v = mtest::window::clickable(window.host, mtest::window::byKey(window.host, QString::fromLatin1(inWindow)));
    // A failed ASSERT leaves only this function: the test that called draw goes on with its next
    // picture.
    ASSERT_TRUE(v) << inWindow;
    // The control's corner is moved into the window's coordinates and its whole rectangle must
    // fit. In a 900 wide window a button 80 wide that starts at x = 850 would end past the right
    // edge and fail, even though part of it shows.
    EXPECT_TRUE(QRect(QPoint(0, 0), size).contains(QRect(v->mapTo(&window.host, QPoint(0, 0)), v->size()))) << name.toStdString() << " " << inWindow;
}

// Gives the first element with the key, or null when there is none.
tk::Element* keyed(tk::Element* root, const QString& key) {
    const auto found = tk::testing::find::byKey(key).evaluate(root);
    return found.empty() ? nullptr : found.front();
}

// Waits for the picker and drops what was picked, which turns it into a task without a result that
// rt::spawn can run. `page` is held by reference across the wait, so that element has to outlive
// the task.
rt::Task<void> pickItem(tk::BuildContext& page) {
    auto picked = mer::djPickItem(page);
    co_await std::move(picked);
}

// Types into the field with `key`.
void typeInto(tk::Element* root, const QString& key, const QString& text) {
    // The lambda calls itself through `walk`, which is why it is a std::function caught by
    // reference. It does not stop at a match: each text field with this key gets the text. The
    // text goes in through the field's controller and not as key presses, so a field without a
    // controller is passed over silently, and so is a key that is not in the tree.
    std::function<void(tk::Element*)> walk = [&](tk::Element* e) {
        if (!e) return;
        if (e->widget().key().value() == key)
            if (const auto* f = dynamic_cast<const tk::TextField*>(&e->widget()); f && f->args.controller) f->args.controller->setText(text);
        e->visitChildren(walk);
    };
    walk(root);
}

// The fixture holds the reduced motion as a member, so it covers all the pictures of a test,
// through both languages and both sizes.
class DeskJobRenders : public ::testing::Test {
protected:
    tk::testing::ReducedMotion still_;  // every animation at its end
};

TEST_F(DeskJobRenders, TakeInAndJobPage) {
    const rt::Json form = js(R"({"techs": [{"id": 4, "name": "Sami Abdulrahman"}, {"id": 5, "name": "Karim"}],
        "currencies": ["IQD", "USD"], "fuels": ["0", "1/4", "1/2", "3/4", "1"]})");
    // The sums agree, and an edit should keep them so: the one priced line is 45000, less the
    // discount of 5000 gives the total 40000, and less the 10000 paid leaves 30000. The fitting
    // line has no price and adds nothing. The two photos cover one without a stage and one marked
    // "after".
    const rt::Json job = js(R"({"id": 5, "no": "J-1042", "status": "inspecting", "open": true,
        "car": {"id": 31, "label": "Toyota Camry 2018", "plate": "12345 B Baghdad"}, "complaint": "Squeal from the front brakes when stopping",
        "promisedAt": "2026-03-05T14:00:00Z", "photos": [{"id": 1}, {"id": 2, "stage": "after"}],
        "lines": [{"id": 1, "name": "Brake pads, front", "qty": 1, "price": 45000, "total": 45000, "technician": "Sami"},
                  {"id": 2, "kind": "labor", "name": "Fitting", "qty": 1.5, "noPrice": true}],
        "money": {"discount": 5000, "total": 40000, "paid": 10000, "left": 30000, "balance": {"IQD": 30000},
                  "payments": [{"day": "2026-03-05", "amount": 10000, "account": "card"}], "askedAt": "2026-03-05T11:00:00Z"}})");
    for (const char* lang : {"en", "ar"}) {
        for (QSize size : {QSize(900, 600), QSize(1920, 1080)}) {
            // The rig takes the language when it is built, so each combination gets a new one and
            // has to register its routes again.
            djtest::Rig r(lang);
            r.start();
            r.route("GET /shop/jobs/new", mtest::FakeAnswer::json(200, form));
            r.route("GET /shop/jobs/5/card", mtest::FakeAnswer::json(200, job));
            // The title is looked up in the language being drawn, so an Arabic window that shows
            // English text fails here. The fields are filled before the picture, which then shows
            // a form in use and not an empty one.
            draw("desk-take-in", r, lang, mer::NewJobScreen({}), size, {mer::lookupAppLocalizations(QString::fromLatin1(lang))->gwNewJob()}, [](tk::Element* root) {
                typeInto(root, QStringLiteral("dj-new-car"), QStringLiteral("Hyundai Sonata"));
                typeInto(root, QStringLiteral("dj-new-complaint"), QStringLiteral("Engine light on, rough idle"));
            });
            // These words come from the job's data and are not translated, so the same two serve
            // both languages.
            draw("desk-job-page", r, lang, mer::routePage(mer::PlaceJobPage{.id = 5}), size, {QStringLiteral("J-1042"), QStringLiteral("Brake pads, front")});
        }
    }
}

// The part picker with its results and the bill sheet, light and dark, at
// both sizes: as wide as the window allows, every result and button in it.
TEST_F(DeskJobRenders, PartPickerAndBillSheets) {
    // The three results differ on purpose: a part with brand and shelf place, a part without them,
    // and labor, which has no quantity.
    const rt::Json items = js(R"({"data": [{"id": 8, "name": "Ignition coil", "brand": "Denso", "kind": "part", "qty": 3, "price": 25000, "place": "B4"},
        {"id": 9, "name": "Spark plug NGK BKR6E", "kind": "part", "qty": 12, "price": 3000},
        {"id": 10, "name": "Replace ignition coil", "kind": "labor", "price": 15000}]})");
    // Two languages, two themes and two sizes make eight rounds. Each draws two sheets, so the
    // test leaves sixteen pictures.
    for (const char* lang : {"en", "ar"})
        for (const bool dark : {false, true})
            for (QSize size : {QSize(900, 600), QSize(1920, 1080)}) {
                djtest::Rig r(lang);
                r.start();
                r.route("GET /shop/pick/items", mtest::FakeAnswer::json(200, items));
                // Without the suffix the dark picture would overwrite the light one, as draw
                // leaves the theme out of the path.
                const QString suffix = dark ? QStringLiteral("-dark") : QString();
                // A function and not a widget, because draw takes its page over and this loop
                // needs a new one for each sheet. The key on the text gives the steps an element
                // of the page to open the sheet from.
                const auto home = [] { return tk::Scaffold({.body = tk::Text(QStringLiteral("job"), {.key = "job-page"})}); };
                // The first step only starts the picker and does not wait for it, since nobody
                // picks anything and a wait would not end. Once the window has settled, the second
                // step searches in the open sheet. The answer is fixed: the typed "coil" does not
                // narrow the three results, so the spark plug is among them too.
                draw("desk-sheet-part-picker" + suffix, r, lang, home(), size, {QStringLiteral("Ignition coil")},
                     [](tk::Element* root) { rt::spawn(pickItem(*keyed(root, QStringLiteral("job-page")))); }, dark, "dj-item-free",
                     [](tk::Element* root) {
                         typeInto(root, QStringLiteral("dj-item-q"), QStringLiteral("coil"));
                         // The tap must land on a control; otherwise no search would run and the
                         // picture would show a picker without results.
                         EXPECT_TRUE(mtest::window::tapInTree(keyed(root, QStringLiteral("dj-item-find"))));
                     });
                // The bill sheet is complete once it has opened, so one step is enough. Its print
                // button must lie wholly in the window, which is hardest at 900 by 600.
                draw("desk-sheet-bill" + suffix, r, lang, home(), size, {mer::lookupAppLocalizations(QString::fromLatin1(lang))->djBill()},
                     [](tk::Element* root) {
                         rt::spawn(mer::djShareBill(keyed(root, QStringLiteral("job-page"))->ref(), 41, std::nullopt,
                                                    QStringLiteral("https://bills.example/41")));
                     },
                     dark, "dj-bill-print");
            }
}

TEST_F(DeskJobRenders, JobDetails) {
    // A delivered job for the card: it carries the values that are read there, such as the
    // kilometres, the warranty, the next visit and the time of the reminder.
    const rt::Json job = js(R"({"id": 5, "no": "J-1042", "status": "delivered", "open": false, "km": 120500,
        "car": {"id": 31, "label": "Toyota Camry 2018", "plate": "12345 B Baghdad"}, "complaint": "Squeal from the front brakes",
        "technician": {"id": 4, "name": "Sami Abdulrahman"}, "warrantyDays": 90, "category": "brakes", "fuel": "1/2",
        "belongings": "Child seat in the back, spare wheel", "nextKm": 130500, "nextOn": "2026-09-05",
        "note": "Customer pays the rest on Thursday", "remindedAt": "2026-03-06T09:30:00Z"})");
    // An open job for the form. It also brings the lists to choose from, `techs` and `categories`,
    // and its own technician and category are among them.
    const rt::Json open = js(R"({"id": 6, "no": "J-1043", "status": "working", "open": true, "km": 120500,
        "complaint": "Squeal from the front brakes when stopping", "technician": {"id": 4, "name": "Sami Abdulrahman"},
        "techs": [{"id": 4, "name": "Sami Abdulrahman"}], "categories": ["brakes", "tyres"], "category": "brakes",
        "promisedAt": "2026-03-05T14:00:00Z", "warrantyDays": 90, "nextOn": "2026-09-05", "note": "Call first"})");
    for (const char* lang : {"en", "ar"}) {
        for (QSize size : {QSize(900, 600), QSize(1920, 1080)}) {
            djtest::Rig r(lang);
            r.start();
            r.route("GET /shop/jobs/5/card", mtest::FakeAnswer::json(200, job));
            draw("desk-job-details-card", r, lang, mer::routePage(mer::PlaceJobPage{.id = 5}), size, {QStringLiteral("J-1042"), QStringLiteral("Sami Abdulrahman")});
            // The form gets its job directly through DeskJob::of, so job 6 needs no card route.
            draw("desk-job-details-form", r, lang, mer::JobDetailsScreen({.job = mer::DeskJob::of(open)}), size,
                 {mer::lookupAppLocalizations(QString::fromLatin1(lang))->logFieldBody()});
        }
    }
}

TEST_F(DeskJobRenders, FaultGuide) {
    // P0301 is the full case: its checks cover a result of "fault", one of "ok" and one not done
    // yet, and its parts cover stock, stock already on the job and no stock. P0420 is the bare
    // case, with no title, no source and only the offer to ask. P0171 came back from an earlier
    // visit.
    const rt::Json guide = js(R"({"carId": 3, "codes": [
        {"code": "P0301", "title": "Cylinder 1 misfire detected", "source": "reviewed", "urgency": "check_soon",
         "meaning": "The engine computer saw cylinder 1 misfire more often than it allows.", "proves": "That cylinder 1 misfires, not why.",
         "tip": "Swap the coil of cylinder 1 with cylinder 2 and see whether the misfire moves.", "causes": ["Ignition coil", "Spark plug", "Injector"],
         "seen": {"sources": ["tool_report", "typed"]}, "original": "P0301-00",
         "checks": [{"key": "spark", "do": "Check the spark of cylinder 1", "see": "A strong blue spark", "result": "fault", "note": "Weak and orange", "by": "Sami Abdulrahman"},
                    {"key": "coil", "do": "Measure the coil's primary resistance", "see": "0.4 to 0.8 ohm", "cost": 2, "result": "ok"},
                    {"key": "plug", "do": "Take out and look at the plug", "see": "Light brown tip, no oil", "cost": 3}],
         "parts": [{"name": "Ignition coil", "stock": [{"id": 8, "name": "Ignition coil", "brand": "Denso", "qty": 3, "price": 25000},
                                                      {"id": 9, "name": "Ignition coil", "qty": 1, "price": 20000, "onJob": true}]},
                   {"name": "Spark plug", "stock": []}],
         "labor": [{"name": "Replace ignition coil", "price": 15000, "times": 4, "last": "2025-12-01"}]},
        {"code": "P0420", "source": "none", "ai": {"state": "can_ask"}, "checks": [{"key": "t", "do": "Compare", "see": "Hotter"}]}],
        "earlier": [{"code": "P0171", "title": "System too lean, bank 1", "back": true, "now": true,
                     "seen": [{"no": "J-988", "date": "2025-06-02"}, {"no": "J-1042", "date": "2026-03-05", "current": true}]}]})");
    // The two lists tell one story and must be changed together. P0171 was seen on J-988 and again
    // on J-1042, so the older visit marks it with `back`. P0442 was seen on J-988 only, so there
    // it has one later visit without it. The smoke test line has no total, while the fuel cap has
    // one with a fraction.
    const rt::Json history = js(R"({"car": {"label": "Toyota Camry 2018", "plate": "12345 B Baghdad"},
        "codes": [{"code": "P0171", "title": "System too lean, bank 1", "seen": [{"no": "J-988", "date": "2025-06-02"}, {"no": "J-1042", "date": "2026-03-05", "current": true}]},
                  {"code": "P0442", "seen": [{"no": "J-988", "date": "2025-06-02"}]}],
        "visits": [{"id": 5, "no": "J-1042", "date": "2026-03-05", "current": true, "km": 120500, "complaint": "Engine light on, rough idle",
                    "codes": [{"code": "P0171", "title": "System too lean, bank 1"}], "lines": []},
                   {"id": 2, "no": "J-988", "date": "2025-06-02", "mayOpen": true, "km": 98000, "complaint": "Fuel smell",
                    "codes": [{"code": "P0171", "back": {"no": "J-1042", "date": "2026-03-05", "current": true}}, {"code": "P0442", "laterVisits": 1}],
                    "lines": [{"name": "Fuel cap", "qty": 1, "total": 12500.5, "currency": "IQD"}, {"name": "Smoke test", "qty": 1}]}]})");
    for (const char* lang : {"en", "ar"}) {
        for (QSize size : {QSize(900, 600), QSize(1920, 1080)}) {
            djtest::Rig r(lang);
            r.start();
            r.route("GET /shop/jobs/5/faults", mtest::FakeAnswer::json(200, guide));
            r.route("GET /shop/jobs/5/faults/history", mtest::FakeAnswer::json(200, history));
            // Both words belong to P0301, the code asked for, so opening the guide on another code
            // would not pass.
            draw("desk-fault-guide", r, lang, mer::FaultGuideScreen({.job = 5, .code = QStringLiteral("P0301")}), size,
                 {QStringLiteral("Cylinder 1 misfire detected"), QStringLiteral("That cylinder 1 misfires, not why.")});
            draw("desk-car-faults", r, lang, mer::CarFaultsScreen({.job = 5}), size, {QStringLiteral("System too lean, bank 1"), QStringLiteral("J-1042")});
            // The card is not a screen of its own, so it is put into a scaffold and a padded list.
            // P0301 is in the guide's answer but not in the history, so finding it shows that the
            // card has read the first route.
            draw("desk-job-faults-card", r, lang,
                 tk::Scaffold({.body = tk::ListView({.padding = tk::EdgeInsets::all(16), .children = {mer::JobFaultsCard({.job = 5})}})}), size,
                 {QStringLiteral("P0301")});
        }
    }
}

TEST_F(DeskJobRenders, LiveCardAndRecorder) {
    // Each row of values starts with a number that rises by 1000 from row to row; the rest follow
    // the order of `columns`. In `last`, 812.4 is engine speed, 90.5 coolant and null a vehicle
    // speed without a reading. The rows of `tail` stop before that third column. In `compare`, 2
    // and 3 are the ids of the two sessions. The lowest and highest points of each series match
    // its min and max, such as 650 and 1400, but `avg` is a value of its own: the six points
    // before average 900, not 905.5.
    const rt::Json card = js(R"({"open": true,
        "now": {"state": "live", "age": 1, "stale": 8,
                "session": {"id": 3, "moment": "after", "by": "Sami Abdulrahman", "simulated": true, "lastAt": "2026-03-05T10:00:00Z",
                            "columns": [{"id": "0C", "name": "Engine speed", "unit": "rpm", "digits": 0},
                                        {"id": "05", "name": "Coolant temperature", "unit": "°C", "digits": 1},
                                        {"id": "0D", "name": "Vehicle speed", "unit": "km/h", "digits": 0}]},
                "last": [9000, 812.4, 90.5, null], "tail": [[5000, 790, 89.9], [6000, 805, 90.1], [7000, 830, 90.2], [8000, 801, 90.4], [9000, 812.4, 90.5]]},
        "sessions": [{"id": 2, "moment": "before", "seconds": 300, "received": 290, "by": "Sami Abdulrahman", "startedAt": "2026-03-04T09:00:00Z", "endedWhy": "stopped"},
                     {"id": 3, "moment": "after", "seconds": 120, "received": 118, "simulated": true, "startedAt": "2026-03-05T09:58:00Z"}],
        "compare": {"before": 2, "after": 3, "rows": [{"id": "0C", "name": "Engine speed", "unit": "rpm", "digits": 0,
            "before": {"min": 650, "avg": 905.5, "max": 1400}, "after": {"min": 700, "avg": 760, "max": 820},
            "beforeSeries": [650, 900, 1400, 800, 950, 700], "afterSeries": [700, 760, 820, 740, 770]}]}})");
    for (const char* lang : {"en", "ar"}) {
        for (QSize size : {QSize(900, 600), QSize(1920, 1080)}) {
            djtest::Rig r(lang);
            r.start();
            r.route("GET /shop/jobs/5/live", mtest::FakeAnswer::json(200, card));
            // The same `now` object as inside the card, so both routes tell one state and a later
            // request for it does not change the picture.
            r.route("GET /shop/jobs/5/live/now", mtest::FakeAnswer::json(200, card["now"]));
            draw("desk-job-live-card", r, lang, tk::Scaffold({.body = tk::ListView({.padding = tk::EdgeInsets::all(16), .children = {mer::JobLiveCard({.job = 5})}})}),
                 size, {QStringLiteral("Engine speed"), QStringLiteral("Sami Abdulrahman")});
            // Built after the first draw and in the loop body, so the links outlive the recorder's
            // window, which gets its connection from their factory. They run on the same clock as
            // that window.
            proscreens_test::SimLinks links(r.t.clock(), mer::sim::SimCar::can11());
            // Set before the screen exists, so a connection it makes already meets this banner.
            links.adapter.setBanner(QStringLiteral("ELM327 v2.1 Mervane Simulator"));
            // The step does nothing but is not empty: draw runs it and then settles the window
            // once more before the picture. Left out, that settling would be skipped.
            draw("desk-live-recorder", r, lang, mer::JobLiveScreen({.job = 5, .links = links.factory()}), size,
                 {mer::lookupAppLocalizations(QString::fromLatin1(lang))->lvStart()}, [](tk::Element*) {});
        }
    }
}

TEST_F(DeskJobRenders, AfterDeliveryCard) {
    // The job is paid in full, 45000 of 45000, and has a return and a sale made afterwards. The
    // first earlier job has a long complaint that tests the card's width; the second has neither
    // complaint nor date.
    const rt::Json job = js(R"({"id": 5, "no": "J-1042", "status": "delivered", "open": false, "currency": "IQD",
        "closedAt": "2026-03-05T16:00:00Z", "customer": {"id": 12, "name": "Ali Hassan", "phone": "07701234567"},
        "lines": [{"id": 1, "name": "Brake pads, front", "qty": 1, "price": 45000, "total": 45000}],
        "before": [{"id": 3, "no": "J-988", "status": "delivered", "complaint": "Brakes squeal at low speed and the pedal feels soft when the car is cold in the morning", "at": "2025-06-02"},
                   {"id": 2, "no": "J-731", "status": "delivered"}],
        "money": {"total": 45000, "paid": 45000, "left": 0, "accounts": ["cash", "card"],
                  "after": [{"id": 40, "no": "R-40", "kind": "return", "status": "open", "total": 1234.5},
                            {"id": 41, "no": "S-41", "kind": "sale", "status": "open", "total": 30000}]}})");
    for (const char* lang : {"en", "ar"}) {
        for (QSize size : {QSize(900, 600), QSize(1920, 1080)}) {
            djtest::Rig r(lang);
            r.start();
            // Nothing is pressed in this test, so the handler is empty. The card gets its job
            // directly, and no route is registered.
            const mer::JobPress press = [](mer::JobAction, std::optional<QString>) {};
            draw("desk-job-after-card", r, lang,
                 tk::Scaffold({.body = tk::ListView({.padding = tk::EdgeInsets::all(16),
                                                     .children = {mer::JobAfterCard({.job = mer::DeskJob::of(job), .press = press})}})}),
                 size, {QStringLiteral("J-988"), QStringLiteral("R-40")});
        }
    }
}

}  // namespace desk_job_renders
