// The pro screens drawn offscreen in English and Arabic to PNG files in this
// test's build folder (proscreens-*.png), to be looked at: the capabilities,
// the job pick, the live screen while recording, and a workshop's full check
// with its clearing dialog and outcome. Each picture is checked for the
// words it shows, from the text table in its language.
#include "lib/l10n/app_localizations.h"
#include "lib/ui/pro/capabilities_screen.h"
#include "lib/ui/pro/pro_job_pick_screen.h"
#include "lib/ui/pro/pro_live_screen.h"
#include "lib/ui/pro/pro_scan_screen.h"
#include "tests/ui/pro/proscreens_fixture.h"
#include "tests/ui/pro/window_rig.h"

#include <QScopeGuard>

namespace proscreens_test {
namespace {

// Each test runs once per language with a new WindowRig, so no stored data or page carries over
// from English to Arabic.
const char* const kLangs[] = {"en", "ar"};

// The text table in `lang`.
std::unique_ptr<mer::AppLocalizations> texts(const char* lang) { return mer::lookupAppLocalizations(QString::fromLatin1(lang)); }

// The language is part of the name so that the second picture does not overwrite the first.
// WindowRig::shot adds the folder and ".png".
QString name(const char* what, const char* lang) {
    return QStringLiteral("proscreens-%1-%2").arg(QString::fromLatin1(what), QString::fromLatin1(lang));
}

// Call this before open(), which starts the app on its first use: the account has to be in the
// stores by then. The token goes to the secret store, the user and the workshop mode to the plain
// one.
void signInWorkshop(mtest::AppHarness& h) {
    h.run(h.secrets->write(QStringLiteral("auth.token"), QStringLiteral("tok-u")));
    const Json u = {{"id", "u1"}, {"isGuest", false}, {"shop", {{"id", 7}, {"name", "Hadi Garage"}, {"status", "verified"}}}};
    h.storeText("auth.user", u.dump().c_str());
    h.storeText("prefs.shopMode", "1");
}

// The page's data is a chain of ids: the garage's car names variant "cor-full", which names model
// "corolla", which names make "toyota". A change to one id has to be made at both ends.
TEST(ProScreensRender, Capabilities) {
    // The rows differ on purpose: one has a reason in both languages and a source, one a reason in
    // English alone, one no reason, and one a made-up key and status. The word check below covers
    // the first row; the others are there to be looked at in the picture.
    const Json variant = {
        {"id", "cor-full"}, {"modelId", "corolla"}, {"yearFrom", 2019}, {"powertrain", "ice"}, {"market", "gcc"},
        {"capabilities",
         Json::array({{{"key", "maintenance_log"}, {"status", "available"}, {"verifiedAt", "2024-03-05"},
                       {"reason", {{"en", "Works on every trim"}, {"ar", "يشتغل على كل الفئات"}}},
                       {"source", {{"title", "Owner manual"}, {"url", "https://example.com/manual"}}}},
                      {{"key", "oem_alerts"}, {"status", "requires_link"}, {"reason", {{"en", "Needs the maker's account"}}}},
                      {{"key", "dtc_read"}, {"status", "unavailable"}},
                      {{"key", "mystery_feature"}, {"status", "beta"}}})},
        {"screenAccess", Json::array({{{"type", "installed_in_car"}, {"status", "unverified"}},
                                      {{"type", "projected_from_phone"}, {"status", "verified"}, {"verifiedAt", "2024-06-01"},
                                       {"note", {{"en", "Over the cable"}}}}})}};
    const Json bundle = {{"revision", 7},
                         {"schemaVersion", 1},
                         {"markets", Json::array({{{"code", "gcc"}, {"names", names("Gulf")}}})},
                         {"makes", Json::array({{{"id", "toyota"}, {"names", {{"en", "Toyota"}, {"ar", "تويوتا"}}}}})},
                         {"models", Json::array({{{"id", "corolla"}, {"makeId", "toyota"}, {"names", {{"en", "Corolla"}, {"ar", "كورولا"}}}}})},
                         {"variants", Json::array({variant})}};
    for (const char* lang : kLangs) {
        WindowRig w(true);
        const Json manifest = {{"revision", 7}, {"schemaVersion", 1}, {"minClientContract", 1}, {"bundleUrl", "/files/bundle.json"},
                               {"bundleSha256", std::string(64, '0')}, {"assets", Json::array()}};
        // The bundle is stored as JSON text inside the record, the manifest as a nested object, so
        // the bundle is dumped twice.
        const Json active = {{"bundle", bundle.dump()}, {"manifest", manifest}, {"etag", "\"v7\""}};
        // Written before open(), because the app restores the kept catalog when it starts.
        w.h.run(w.h.kv.setString(QStringLiteral("catalog.active"), QString::fromStdString(active.dump())));
        w.h.storeText("garage.vehicles", R"([{"id":"v1","usageCountry":"IQ","variantId":"cor-full"}])");
        w.h.storeText("garage.current", "v1");
        w.open(mer::CapabilitiesScreen(), QString::fromLatin1(lang), {460, 1500});
        const auto l = texts(lang);
        const bool ar = std::string_view(lang) == "ar";
        // The reason comes from the catalog and not from the text table, so its expected words are
        // spelled out for each language.
        w.shot(name("caps", lang), {l->capsTitle(), l->capMaintenanceLog(), ar ? QStringLiteral("يشتغل على كل الفئات") : QStringLiteral("Works on every trim")});
    }
}

TEST(ProScreensRender, JobPick) {
    for (const char* lang : kLangs) {
        WindowRig w(true);
        signInWorkshop(w.h);
        // The answer is scripted before the page opens and asks for the list. The second job has
        // no "car", so the page also has to draw a job without one.
        w.h.service.routes[QStringLiteral("GET /shop/jobs")] = [](const rt::HttpRequest&) {
            return mtest::FakeAnswer::json(200, {{"data", Json::array({{{"id", 3}, {"no", "J-1003"}, {"status", "working"}, {"car", "Toyota Corolla 2018"}},
                                                                      {{"id", 5}, {"no", "J-1005"}, {"status", "waiting"}}})}});
        };
        // Nothing is picked in this test, so the callback just finishes at once.
        w.open(mer::ProJobPickScreen({.onPick = [](tk::ContextRef, std::optional<mer::PlaceJob>) -> rt::Task<void> { co_return; }}),
               QString::fromLatin1(lang), {460, 640});
        w.shot(name("jobpick", lang), {texts(lang)->oxJobPick(), QStringLiteral("J-1003"), QStringLiteral("Toyota Corolla 2018")});
    }
}

TEST(ProScreensRender, LiveWhileRecording) {
    for (const char* lang : kLangs) {
        WindowRig w(true);
        // The adapter runs on the rig's fake clock, so the frames run by settle() and waitFor()
        // also move its answers along.
        SimLinks links(w.clock, mer::sim::SimCar::can11());
        // A failed ASSERT returns from the test at once. Locals are destroyed in reverse order, so
        // links would go before w and leave the open page with a factory that points to a dead
        // object. This guard is declared last, runs first and closes the page in time.
        const auto closer = qScopeGuard([&] { w.close(); });
        links.adapter.setBanner(QStringLiteral("ELM327 v2.1 Mervane Simulator"));
        w.h.storeText("vaduze.fav", "[\"0C\", \"05\"]");
        w.open(mer::ProLiveScreen({.links = links.factory()}), QString::fromLatin1(lang), {460, 1700});
        // The rows appear once the adapter has answered, so the test waits for two of them before
        // it clicks.
        ASSERT_TRUE(w.waitFor([&] { return w.shows("prolive-0C") && w.shows("prolive-31"); }));
        // One recording is made and stopped, then a second is started and left running. The
        // picture can then show the stop button and the list of recordings together.
        ASSERT_TRUE(w.click("prolive-rec-start"));
        w.settle(120);
        ASSERT_TRUE(w.click("prolive-rec-stop"));
        w.settle(20);
        ASSERT_TRUE(w.click("prolive-rec-start"));
        w.settle(60);
        const auto l = texts(lang);
        w.shot(name("live", lang), {l->oxRecord(), l->oxRecStop(), l->obdFreezeRpm(), l->oxRecList()});
        // Ends the running recording's page; the guard's own call then finds no page and does
        // nothing.
        w.close();
    }
}

// The steps build on each other: the full check, its failed upload, the clearing dialog, then the
// refused clearing. Each wait is for a key that the step before it brings up, so the order cannot
// be changed.
TEST(ProScreensRender, WorkshopCheckAndClearing) {
    for (const char* lang : kLangs) {
        WindowRig w(true);
        signInWorkshop(w.h);
        // The 42 in the path has to match job.id below. Error 500 makes the upload fail, which
        // brings up the "pro-card-failed" card.
        w.h.service.routes[QStringLiteral("POST /shop/jobs/42/scans")] = [](const rt::HttpRequest&) {
            return mtest::FakeAnswer::json(500, {{"error", {{"code", "server_error"}}}});
        };
        SimLinks links(w.clock, mer::sim::proCar(3));
        const auto closer = qScopeGuard([&] { w.close(); });
        // The engine unit will turn down the clearing with code 0x22, which refusalText words as
        // oxWhyNotNow. The change is made on the adapter that the factory's links share, so it
        // holds for each link the screen opens.
        mer::sim::refusesClear(links.adapter.car().unit(QStringLiteral("engine")), 0x22);
        // Takes away the engine unit's scripted answer to 010C, the request for engine speed.
        links.adapter.car().unit(QStringLiteral("engine")).answers.erase(QStringLiteral("010C"));
        mer::PlaceJob job;
        job.id = 42;
        job.no = QStringLiteral("J-1042");
        job.status = QStringLiteral("working");
        job.car = QStringLiteral("Toyota Corolla 2018");
        w.open(mer::ProScanScreen({.links = links.factory(), .kind = mer::ProKind::full, .job = job}), QString::fromLatin1(lang),
               {480, 1000});
        const auto l = texts(lang);
        // Taken before the start button is clicked, while the page still offers oxStart and names
        // the job.
        w.shot(name("scan-start", lang), {l->oxFull(), QStringLiteral("J-1042"), l->oxStart()});
        ASSERT_TRUE(w.click("pro-start"));
        // The card comes after both the check and the upload, so its arrival also shows that the
        // check has ended.
        ASSERT_TRUE(w.waitFor([&] { return w.shows("pro-card-failed"); }));
        // The service refused the scan: kept on the phone, to send again.
        w.shot(name("scan-job", lang), {l->oxJobKept(), l->oxCardFailed(), l->oxCardSend()});
        ASSERT_TRUE(w.click("pro-clear"));
        w.settle(20);
        // The agreement is clicked before the confirming button, and the picture between the two
        // shows the dialog with it given.
        ASSERT_TRUE(w.click("pro-clear-agree"));
        w.shot(name("clear-dialog", lang), {l->oxClearTitle(), l->oxClearAgree(), l->oxClearDo()});
        ASSERT_TRUE(w.click("pro-clear-yes"));
        // Waits for the refusal itself; the settle after it gives the page a few more frames
        // before the last picture.
        ASSERT_TRUE(w.waitFor([&] { return w.shows("pro-cleared-refused"); }));
        w.settle(10);
        // The engine computer refused the clearing: the code is still there.
        w.shot(name("cleared", lang), {l->oxSecCodes(), QStringLiteral("P0133"), QStringLiteral("Hadi Garage")});
        w.close();
    }
}

}  // namespace
}  // namespace proscreens_test
