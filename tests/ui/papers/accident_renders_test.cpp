// The accident pages and the inspection checklist drawn offscreen in English
// and Arabic, at the window's minimum and at a large size, to PNG files in
// this test's build folder (papers-accident-*, papers-car-accident-*,
// papers-inspection-*), to be looked at.
#include "lib/l10n/app_localizations.h"
#include "lib/ui/carcheck/inspection_screen.h"
#include "lib/ui/papers/accident_screen.h"
#include "lib/ui/papers/car_accident_screen.h"
#include "tests/ui/papers/papers_rig.h"
#include "tests/ui/pro/window_rig.h"

#include <gtest/gtest.h>

namespace papers_accident_renders_test {

using proscreens_test::WindowRig;

// Each entry serves both as the language the page is opened in and as a part of the file name, so
// a language added here gives new pictures without replacing the others.
const char* const kLangs[] = {"en", "ar"};
const QSize kSizes[] = {{900, 600}, {1920, 1080}};

// With "accident", "ar" and 900 by 600 this gives papers-accident-ar-900x600. The two texts go in
// with one call, so a percent sign inside one is not taken for a place marker; the numbers then
// fill %3 and %4.
QString name(const char* what, const char* lang, QSize size) {
    return QStringLiteral("papers-%1-%2-%3x%4").arg(QString::fromLatin1(what), QString::fromLatin1(lang)).arg(size.width()).arg(size.height());
}

// Stores a text that is not plain ASCII.
void storeUtf8(WindowRig& w, const char* key, const char* value) { w.h.run(w.h.kv.setString(QString::fromLatin1(key), QString::fromUtf8(value))); }

// A car, a filled accident draft with a picture, a checklist guide and a
// half-done inspection.
void seed(WindowRig& w) {
    // The flag and the stored texts are set before start(), so that the controller finds them when
    // it starts.
    w.h.withFeatures = true;
    w.h.storeText("garage.vehicles", R"([{"id":"v1","usageCountry":"IQ","nickname":"Camry","odometerKm":120400}])");
    w.h.storeText("garage.current", "v1");
    // The time is written out rather than taken from the clock, so the pictures stay comparable
    // from run to run. Two steps are ticked and "police" is not, which shows both states of a
    // step.
    w.h.storeText("accident.draft",
                  R"({"name":"Ali Hassan","phone":"+964 770 123 4567","plate":"12345 BGD","car":"White Kia Rio","insurer":"Al-Rafidain",)"
                  R"("place":"Karrada, 62nd street","what":"Hit from behind at the lights.","done":["safe","warn"],"at":"2025-03-07T18:05:00.000000"})");
    // Arabic titles need the UTF-8 path of storeUtf8. The item keys here (gaps, paint, rust,
    // leaks, smoke) are what the inspection draft below refers to, so the two texts must change
    // together.
    storeUtf8(w, "guide.json",
                  R"({"inspection":[{"key":"body","titles":{"en":"Body and paint","ar":"الهيكل والصبغ"},"items":[)"
                  R"({"key":"gaps","labels":{"en":"Panel gaps even on both sides","ar":"الفواصل متساوية بالجهتين"}},)"
                  R"({"key":"paint","labels":{"en":"Paint the same shade everywhere","ar":"الصبغ نفس اللون بكل مكان"}},)"
                  R"({"key":"rust","labels":{"en":"No rust under the doors","ar":"ماكو صدأ جوة الأبواب"}}]},)"
                  R"({"key":"engine","titles":{"en":"Engine","ar":"المحرك"},"items":[)"
                  R"({"key":"leaks","labels":{"en":"No oil leaks","ar":"ماكو تسريب دهن"}},)"
                  R"({"key":"smoke","labels":{"en":"No blue smoke at start","ar":"ماكو دخان أزرق بالتشغيل"}}]}]})");
    // Three of the guide's five items have a state; paint and smoke have none, so the checklist is
    // drawn half done. The note on rust belongs to the one item marked as an issue.
    w.h.storeText("inspection.draft",
                  R"({"car":"Kia Rio 2016","odometer":"123450","notes":"","states":{"gaps":"ok","rust":"issue","leaks":"ok"},)"
                  R"("itemNotes":{"rust":"Bubbles under the rear door"},"codes":[{"code":"P0420","status":"stored"},{"code":"P0171","status":"pending"}],"simulated":true})");
    w.h.start();
    w.h.run(w.h.blobs.write(QStringLiteral("accident-0"), mtest::paperPng(0xFF3366AA, 120, 90)));
    // Answers photo 0 of accident a1, the single photo that the accident built in the test
    // declares. A higher count there needs more routes here.
    w.h.service.routes["GET /vehicles/v1/accidents/a1/photos/0"] = [](const rt::HttpRequest&) {
        return mtest::FakeAnswer::status(200, mtest::paperPng(0xFF884422, 120, 90), {{"content-type", "image/png"}});
    };
}

TEST(AccidentRender, BothAccidentPagesAndTheChecklistInBothLanguagesAndSizes) {
    // Every pass builds and seeds its own rig, so nothing a page stored in one language or size
    // reaches the next picture.
    for (const char* lang : kLangs)
        for (const QSize size : kSizes) {
            SCOPED_TRACE(name("", lang, size).toStdString());
            WindowRig w(true);
            seed(w);
            const QString l = QString::fromLatin1(lang);
            // Looked up for the language the pages are opened in, so the texts handed to each shot
            // match what that page shows.
            const auto texts = mer::lookupAppLocalizations(l);
            w.open(mer::AccidentScreen(), l, size);
            w.shot(name("accident", lang, size), {texts->accTitle(), texts->accStepSafe(), texts->accStepPolice()});
            const mer::OwnAccident kept = mer::OwnAccident::fromJson(
                rt::Json{{"id", "a1"}, {"happenedOn", "2024-03-05"}, {"damage", "medium"}, {"repaired", false}, {"note", "Rear bumper"}, {"photos", 1}});
            w.open(mer::CarAccidentScreen({.vehicleId = QStringLiteral("v1"), .accident = kept}), l, size);
            // This page's photo comes through the scripted route instead of the device's storage,
            // so it gets extra settling before the picture is taken.
            w.settle(20);
            w.shot(name("car-accident", lang, size), {texts->ahAccidentTitle(), texts->ahAccidentDate(), texts->ahDamage()});
            w.open(mer::InspectionScreen(), l, size);
            w.shot(name("inspection", lang, size), {texts->hubInspection(), texts->inspIntro(), texts->inspCar()});
        }
}

}  // namespace papers_accident_renders_test
