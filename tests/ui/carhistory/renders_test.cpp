// The car-history and car-check pages drawn offscreen in English and Arabic,
// at the window's minimum (900x600) and large (1920x1080), to PNG files in
// this test's build folder (history-*.png), to be looked at. Each render
// also checks that the page shows its words from the text table in the
// render's language.
#include "lib/controller/feature_wiring.h"
#include "lib/core/carlog/owner/owner_features.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/carcheck/car_screen_snapshot.h"
#include "lib/ui/carcheck/odometer_screen.h"
#include "lib/ui/carcheck/twin_screen.h"
#include "lib/ui/carhistory/car_history_screen.h"
#include "lib/ui/carhistory/contract_screen.h"
#include "lib/ui/carhistory/history_share_screen.h"
#include "lib/ui/carhistory/passport_screen.h"
#include "lib/ui/carhistory/sharing_screen.h"
#include "lib/ui/carhistory/web_handoff_screen.h"
#include "tests/ui/pro/window_rig.h"
#include "toolkit/animation/controller.h"
#include "toolkit/testing/motion.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using mtest::FakeAnswer;

// The scripted service of the pages: a car with records, share links,
// members with a held code, a sign-in link.
void script(mtest::AppHarness& h) {
    // The car list the service fake answers with. The id v1 ties the fixture together: the per-car
    // routes below, the stored records and the page arguments use the same id, so changing it here
    // alone would leave those routes unmatched.
    h.service.vehicles = rt::Json{{"data", {{{"id", "v1"}, {"nickname", "Camry"}, {"usageCountry", "IQ"}, {"odometerKm", 84000}}}}};
    // Routes are keyed by method and path. The two links differ in state: s1 is active with an
    // expiry in 2099, so it does not run out as the calendar moves on, while s2 still says active
    // but carries revokedAt and no expiresAt.
    h.service.routes["GET /vehicles/v1/shares"] = [](const rt::HttpRequest&) {
        return FakeAnswer::json(200, {{"data", rt::Json::array({{{"id", "s1"}, {"locale", "ar"}, {"active", true}, {"accessCount", 3},
                                                                 {"expiresAt", "2099-03-05T10:00:00Z"}},
                                                                {{"id", "s2"}, {"locale", "de"}, {"active", true},
                                                                 {"revokedAt", "2024-01-01T00:00:00Z"}}})}});
    };
    // The signed-in user is the row with "you", here the owner, and canManage goes with it. The
    // sharing page's step clicks invite-new, a button that is absent when canManage is false.
    // Layla Hassan is also one of the words checked on the picture.
    h.service.routes["GET /vehicles/v1/members"] = [](const rt::HttpRequest&) {
        return FakeAnswer::json(200, {{"members", rt::Json::array({{{"userId", 1}, {"role", "owner"}, {"you", true}},
                                                                   {{"userId", 2}, {"role", "member"}, {"name", "Layla Hassan"},
                                                                    {"since", "2024-05-01T09:00:00Z"}}})},
                                      {"canManage", true}});
    };
    // The code given here is repeated in the word list of the sharing page, so the two literals
    // have to change together.
    h.service.routes["POST /vehicles/v1/invites"] = [](const rt::HttpRequest&) {
        return FakeAnswer::json(201, {{"code", "K7QP-2M9X"}, {"expiresAt", "2099-01-01T10:00:00Z"}});
    };
    h.service.routes["GET /vehicles/v1/history-share"] = [](const rt::HttpRequest&) {
        return FakeAnswer::json(200, {{"on", true}, {"withRecords", true}, {"may", true}, {"since", "2024-02-01T09:00:00Z"},
                                      {"accidents", rt::Json::array({{{"id", "a1"}, {"happenedOn", "2023-11-20"}, {"damage", "medium"}, {"photos", 3}}})}});
    };
    // One answer with three parts: the verdict on the number, the owners' own records, and what an
    // outside provider found. It is the same whatever number is sent, and the length of 17 agrees
    // with the number typed in the page's step. The owner's note is Arabic in both languages,
    // because it is data and not a word of the text table.
    h.service.routes["POST /car-history/lookup"] = [](const rt::HttpRequest&) {
        return FakeAnswer::json(
            200, {{"vin", {{"ok", true}, {"length", 17}}},
                  {"owners", rt::Json::array({{{"car", {{"name", "Toyota Camry"}, {"years", "2012–2014"}}},
                                               {"since", "2024-02-01"},
                                               {"accidents", rt::Json::array({{{"happenedOn", "2023-11-20"}, {"damage", "medium"}, {"repaired", true},
                                                                               {"note", "صدمة خلفية، تبدّل الدعامية"}}})},
                                               {"records", rt::Json::array({{{"on", "2024-03-05"}, {"categoryName", "Oil"}, {"title", "Oil and filter"},
                                                                             {"km", 84000}, {"workshop", true}}})}}})},
                  {"ownersDisputed", true},
                  {"provider", {{"state", "found"},
                                {"provider", {{"name", "AutoRec"}, {"site", "https://autorec.example/vin"}}},
                                {"at", "2024-06-01T10:00:00Z"},
                                {"rows", rt::Json::array({{{"date", "2019-04-02"}, {"auction", "Copart"}, {"lot", "41122233"}, {"status", "Sold"},
                                                           {"damage", "Rear end"}, {"odometer", "88000"}, {"odometerNote", "actual"},
                                                           {"title", "Salvage certificate"}, {"location", "Dallas, TX"}}})}}}});
    };
    // The components come in different degrees of completeness: engine with simulated evidence,
    // tires with evidence from the owner, brakes with a status but no evidence, and the last three
    // with a key alone. The page therefore has to draw rows whose fields are absent. The coverage
    // figures are sent as they are, not counted from this list.
    h.service.routes["GET /vehicles/v1/health"] = [](const rt::HttpRequest&) {
        return FakeAnswer::json(
            200, {{"components", rt::Json::array({{{"key", "engine"}, {"status", "attention"},
                                                   {"evidence", rt::Json::array({{{"type", "event"}, {"id", "e1"}, {"title", "P0301 misfire"},
                                                                                  {"at", "2025-03-01T10:00:00Z"}, {"origin", "sim"}, {"simulated", true}, {"ageDays", 3}}})}},
                                                  {{"key", "tires"}, {"status", "recorded"},
                                                   {"evidence", rt::Json::array({{{"type", "record"}, {"title", "New tyres"}, {"at", "2024-11-05"}, {"origin", "owner"}}})}},
                                                  {{"key", "brakes"}, {"status", "recorded"}},
                                                  {{"key", "battery_12v"}},
                                                  {{"key", "transmission"}},
                                                  {{"key", "cabin"}}})},
                  {"coverage", {{"known", 2}, {"total", 8}}},
                  {"indicators", rt::Json::array({{{"rule", "repeated_alert"}, {"code", "P0301"}, {"occurrences", 4}, {"from", "2025-01-01"}, {"to", "2025-03-01"}}})}});
    };
    // Each reminder carries only one measure. The overdue one is counted in distance, where -1500
    // means the mark was passed 1500 km ago; the upcoming one is counted in days.
    h.service.routes["GET /vehicles/v1/reminders"] = [](const rt::HttpRequest&) {
        return FakeAnswer::json(200, {{"data", rt::Json::array({{{"id", "a"}, {"title", "Oil change"}, {"state", "overdue"}, {"remainingKm", -1500}},
                                                                     {{"id", "b"}, {"title", "Tyres"}, {"state", "upcoming"}, {"remainingDays", 40}}})}});
    };
    // The expiry in 2099 keeps the sign-in code from being drawn as expired.
    h.service.routes["POST /me/web-handoff"] = [](const rt::HttpRequest&) {
        return FakeAnswer::json(200, {{"url", "https://127.0.0.1/web/enter?t=0123456789abcdef"}, {"expiresAt", "2099-01-01T10:00:00Z"}});
    };
}

// Saves three service records for v1 through the owner feature, one after the other. It reaches
// through h.features, so the harness must have been started with features on before this is
// called.
void keepRecords(mtest::AppHarness& h) {
    const char* titles[] = {"Oil and filter change", "Front brake pads", "Timing belt and water pump"};
    for (int i = 0; i < 3; ++i) {
        mer::ServiceRecord r;
        // The ids are r0, r1 and r2. The passport step clicks the row of r1, so at least two
        // records are needed here.
        r.id = QStringLiteral("r%1").arg(i);
        r.vehicleId = QStringLiteral("v1");
        r.title = QString::fromLatin1(titles[i]);
        // Months 3, 4 and 5, giving 2024-03-15 to 2024-05-15. The zero is part of the pattern, so
        // the date is well formed only while i + 3 is a single digit, that is up to i = 6.
        r.performedOn = QStringLiteral("2024-0%1-15").arg(i + 3);
        // 45000, 90000 and 135000, so that each record shows a different amount.
        r.totalAmount = mer::Num(qint64(45000 * (i + 1)));
        r.currency = QStringLiteral("IQD");
        h.run(h.features->owner().records().save(r));
    }
}

// Nine pages in two languages and two sizes make 36 pictures. A row of the table says how to build
// a page, what to do on it before the picture, and which words must then be on it.
TEST(HistoryRenders, PagesInEnglishAndArabicAtBothSizes) {
    // A named local, so that it lives until the test ends. An unnamed temporary would be destroyed
    // on this line, before any page is drawn.
    const tk::testing::ReducedMotion still;  // every animation at its end
    const struct {
        const char* name;
        // A factory and not a finished widget: it is called once for each language and size, so no
        // widget is shared between two rigs.
        std::function<tk::WidgetPtr()> page;
        // Left empty with {} for pages that need no step. Calling an empty std::function throws,
        // which is why the loop tests it first.
        std::function<void(proscreens_test::WindowRig&)> then;
        // Words from the text table (and the test's data) the page shows.
        std::function<QStringList(const mer::AppLocalizations&)> words;
    } pages[] = {
        {"passport", [] { return std::make_shared<mer::PassportScreen>(); },
         [](proscreens_test::WindowRig& w) {
             // The chooser is clicked first, then the middle one of the records stored by
             // keepRecords.
             w.click("passport-choose");
             w.click("passport-record-r1");
         },
         [](const mer::AppLocalizations& l) { return QStringList{l.toolPassport(), l.ppChooseRecords(), l.ppOpenPdf()}; }},
        {"handoff", [] { return std::make_shared<mer::WebHandoffScreen>(); }, {}, [](const mer::AppLocalizations& l) { return QStringList{l.whTitle(), l.whNew()}; }},
        {"sharing", [] { return std::make_shared<mer::ShareCarScreen>(mer::ShareCarScreenArgs{.vehicleId = QStringLiteral("v1")}); },
         [](proscreens_test::WindowRig& w) { w.click("invite-new"); },
         [](const mer::AppLocalizations& l) { return QStringList{l.shareCarTitle(), QStringLiteral("Layla Hassan"), QStringLiteral("K7QP-2M9X")}; }},
        {"odometer", [] { return std::make_shared<mer::OdometerScreen>(); }, {}, [](const mer::AppLocalizations& l) { return QStringList{l.merTitle(), l.merAdd()}; }},
        {"contract", [] { return std::make_shared<mer::ContractScreen>(mer::ContractScreenArgs{.currency = QStringLiteral("EUR")}); },
         [](proscreens_test::WindowRig& w) { w.click("ct-make"); },
         [](const mer::AppLocalizations& l) { return QStringList{l.ctTitle(), l.ctSeller(), l.ctBuyer()}; }},
        {"carhistory", [] { return std::make_shared<mer::CarHistoryScreen>(); },
         [](proscreens_test::WindowRig& w) {
             // Seventeen characters, to agree with the length the scripted lookup reports.
             w.type("ah-vin", QStringLiteral("JTDBR32E720012345"));
             w.click("ah-look");
             // The picture is taken right after this step, so the lookup's answer needs time to
             // arrive and be laid out; the owners' title is among the words checked.
             w.settle(60);
         },
         [](const mer::AppLocalizations& l) { return QStringList{l.ahTitle(), l.ahOwnersTitle()}; }},
        {"twin", [] { return std::make_shared<mer::TwinScreen>(); },
         [](proscreens_test::WindowRig& w) {
             // Engine is the component that the scripted health marks "attention" and gives
             // evidence for, so its spot has something to show.
             w.click("twin-spot-engine-0");
             w.settle(20);
         },
         [](const mer::AppLocalizations& l) { return QStringList{l.toolTwin(), l.twIntro()}; }},
        // The car's screen in the app's language: its tiles too.
        {"incar", [] { return std::make_shared<mer::CarScreenSnapshotScreen>(); }, {},
         [](const mer::AppLocalizations& l) { return QStringList{l.carFeedPreviewTitle(), QStringLiteral("Camry"), l.carFeedAlerts(), l.carFeedPapers()}; }},
        {"publichistory", [] { return std::make_shared<mer::CarHistoryShareScreen>(mer::CarHistoryShareScreenArgs{.vehicleId = QStringLiteral("v1")}); }, {},
         [](const mer::AppLocalizations& l) { return QStringList{l.ahShareTitle(), l.ahShareSwitch()}; }},
    };
    for (const char* lang : {"en", "ar"}) {
        for (const QSize size : {QSize(900, 600), QSize(1920, 1080)}) {
            for (const auto& p : pages) {
                // A new rig for every picture: records, the invitation made on the sharing page
                // and the language chosen for the in-car page do not carry over to the next one.
                proscreens_test::WindowRig w(true);
                // Set before start, because keepRecords and the reminders call below go through
                // w.h.features.
                w.h.withFeatures = true;
                // The routes are put in place before the app starts, so that its first requests
                // already meet the scripted answers.
                script(w.h);
                w.h.start();
                // Brings the scripted car into the app before a page opens. Several pages, such as
                // the passport and the twin, are given no car id and depend on what the app holds.
                w.h.run(w.h.app->syncAll());
                keepRecords(w.h);
                w.h.run(w.h.features->owner().refreshReminders(QStringLiteral("v1")));
                // The in-car screen words its tiles in the app's language: set
                // as the language setting sets it, so the Arabic picture is
                // Arabic throughout.
                if (std::string_view(p.name) == "incar") w.h.run(w.h.app->setLocaleChoice(QString::fromLatin1(lang)));
                w.open(p.page(), QString::fromLatin1(lang), size);
                w.settle(60);
                if (p.then) p.then(w);
                // The first arg call fills %1 and %2 together, the next two fill %3 and %4, giving
                // for example history-passport-en-900x600.
                const QString name = QStringLiteral("history-%1-%2-%3x%4").arg(QString::fromLatin1(p.name), QString::fromLatin1(lang)).arg(size.width()).arg(size.height());
                // The words are looked up in the language of this pass, so one row checks English
                // on the English picture and Arabic on the Arabic one. Words from the data, such
                // as Camry, are expected unchanged in both.
                w.shot(name, p.words(*mer::lookupAppLocalizations(QString::fromLatin1(lang))));
            }
        }
    }
}

}  // namespace
