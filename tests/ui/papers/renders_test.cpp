// The paperwork screens drawn offscreen in English and Arabic, at the
// window's minimum and at a large size, to PNG files in this test's build
// folder (papers-*.png), to be looked at.
#include "lib/l10n/app_localizations.h"
#include "lib/core/carlog/car_book.h"
#include "lib/ui/papers/bill_screen.h"
#include "lib/ui/papers/checkpoint_screen.h"
#include "lib/ui/papers/documents_screen.h"
#include "lib/ui/papers/emergency_screen.h"
#include "lib/ui/papers/ideas_screen.h"
#include "lib/ui/papers/fines_screen.h"
#include "lib/ui/papers/loan_screens.h"
#include "lib/ui/papers/paper_pieces.h"
#include "lib/ui/papers/parts_screen.h"
#include "lib/ui/papers/tyre_fit_screen.h"
#include "lib/ui/papers/tyres_screen.h"
#include "tests/ui/papers/papers_rig.h"
#include "tests/ui/pro/window_rig.h"

#include <gtest/gtest.h>

namespace papers_renders_test {

using proscreens_test::WindowRig;

// Arabic runs from right to left, so the second language also shows each layout mirrored.
const char* const kLangs[] = {"en", "ar"};
const QSize kSizes[] = {{900, 600}, {1920, 1080}};

// Builds the picture's file name: "fines", "ar" and 900 by 600 give papers-fines-ar-900x600. The
// two strings fill %1 and %2 in one call, then each number takes the lowest marker left, so the
// order of the calls matters.
QString name(const char* what, const char* lang, QSize size) {
    return QStringLiteral("papers-%1-%2-%3x%4").arg(QString::fromLatin1(what), QString::fromLatin1(lang)).arg(size.width()).arg(size.height());
}

// A car with papers, fines and loans.
void seed(WindowRig& w) {
    // Set before start, because the features are used right after it.
    w.h.withFeatures = true;
    // The car comes from stored text here, not from the scripted service as in PapersRig. Its id
    // v1 has to match the current car, the tyre-fit key and each record filed below.
    w.h.storeText("garage.vehicles", R"([{"id":"v1","usageCountry":"IQ","nickname":"Camry","odometerKm":120400}])");
    w.h.storeText("garage.current", "v1");
    w.h.storeText("tyrefit.v1", R"({"old":"265/70R17","new":"285/75R17","l":"14.5","axle":"4.10","gear":"1.00","on":"2025-03-10","set":false})");
    w.h.start();
    mer::AppFeatures& f = *w.h.features;
    // Taken from the window's clock, so papers and parts keep their distance from today whatever
    // day the clock shows.
    const rt::LocalDate today = rt::localDate(w.clock.now());
    // A null title or number, or no days, leaves that field unset. Negative days give a paper that
    // has already run out.
    const auto paper = [&](const char* id, const char* kind, std::optional<int> days, const char* title, const char* number) {
        mer::CarDocument d;
        d.id = QString::fromLatin1(id);
        d.vehicleId = QStringLiteral("v1");
        d.kind = QString::fromLatin1(kind);
        if (title) d.title = QString::fromUtf8(title);
        if (number) d.number = QString::fromUtf8(number);
        if (days) d.expiresOn = rt::dayText(rt::addDays(today, *days));
        w.h.run(f.owner().documents().save(d));
    };
    // The four papers cover different states: run out three days ago, ending in 12 days, ending
    // far ahead, and without an end date. The first one's kind and number are also looked for on
    // the documents and checkpoint pages.
    paper("p1", "registration", -3, nullptr, "BGD 12345");
    paper("p2", "insurance", 12, "Full cover", "INS-88-4471");
    paper("p3", "driving_license", 400, nullptr, nullptr);
    paper("p4", "ownership", std::nullopt, nullptr, nullptr);
    // A paid fine is settled today for its full amount; an unpaid one has neither a payment day
    // nor a paid amount.
    const auto fine = [&](const char* id, const char* what, qint64 amount, rt::Micros ago, bool paid) {
        mer::Fine x;
        x.id = QString::fromLatin1(id);
        x.what = QString::fromLatin1(what);
        x.amount = mer::Num(amount);
        x.currency = QStringLiteral("IQD");
        x.from = w.clock.now() - ago;
        x.place = QStringLiteral("Karrada");
        if (paid) {
            x.paidOn = rt::dayText(today);
            x.paidAmount = mer::Num(amount);
        }
        w.h.run(f.book().put(mer::CarEntry{x.id, QStringLiteral("v1"), QStringLiteral("fine"), x.toData()}));
    };
    fine("f1", "speed", 50000, rt::hours(5), false);
    fine("f2", "parking", 25000, rt::hours(24 * 20), true);
    // A returned loan comes back six hours after the hand-over, so ago must be more than six hours
    // or the return would lie in the future. The loan l2 went out 216 hours ago and came back 210
    // hours ago, after 120050 - 119800 = 250 km.
    const auto loan = [&](const char* id, const char* who, rt::Micros ago, qint64 km, std::optional<qint64> back) {
        mer::Loan l;
        l.id = QString::fromLatin1(id);
        l.who = QString::fromUtf8(who);
        l.outAt = w.clock.now() - ago;
        l.outKm = km;
        if (back) {
            l.backAt = w.clock.now() - ago + rt::hours(6);
            l.backKm = *back;
        }
        w.h.run(f.book().put(mer::CarEntry{l.id, QStringLiteral("v1"), QStringLiteral("loan"), l.toData()}));
    };
    // Left open on purpose for the tests: the loans page and the home card are drawn with Ahmed
    // still having the car.
    loan("l1", "Ahmed", rt::hours(3), 120400, std::nullopt);
    mer::TyreSet tyres;
    tyres.id = QStringLiteral("t1");
    // Marks for three of the four wheels, so the tyres page is drawn with one wheel not filled in.
    tyres.dots = {{QStringLiteral("fl"), QStringLiteral("2319")}, {QStringLiteral("fr"), QStringLiteral("0114")}, {QStringLiteral("rl"), QStringLiteral("5424")}};
    tyres.brand = QStringLiteral("Desert Grip");
    w.h.run(f.book().put(mer::CarEntry{tyres.id, QStringLiteral("v1"), QStringLiteral("tyres"), tyres.toData()}));
    loan("l2", "Sara", rt::hours(24 * 9), 119800, 120050);
    // The parts share a fitting day 40 days back at 118000 km and a guarantee of 12 months or
    // 20000 km. With the car at 120400 km, 2400 km are used, so the guarantee is running by both
    // measures.
    const auto part = [&](const char* id, const char* category, const char* brand, bool work, std::optional<qint64> removedKm) {
        mer::CarPart p;
        p.id = QString::fromLatin1(id);
        p.category = QString::fromLatin1(category);
        p.fittedOn = rt::dayText(rt::addDays(today, -40));
        p.work = work;
        if (brand) p.brand = QString::fromLatin1(brand);
        p.shop = QStringLiteral("Karrada Garage");
        p.price = mer::Num(qint64(45000));
        p.currency = QStringLiteral("IQD");
        p.fittedKm = 118000;
        p.warrantyMonths = 12;
        p.warrantyKm = 20000;
        // The reading and the day of removal are set together. The battery comes off today at
        // 120300 km, 2300 km after it was fitted.
        if (removedKm) {
            p.removedKm = *removedKm;
            p.removedOn = rt::dayText(today);
        }
        w.h.run(f.book().put(mer::CarEntry{p.id, QStringLiteral("v1"), QStringLiteral("part"), p.toData()}));
    };
    part("pa1", "brakes", "Brembo", false, std::nullopt);
    // The repair has no brand, just as the repair sheet offers no field for one.
    part("pa2", "engine", nullptr, true, std::nullopt);
    part("pa3", "battery_12v", "Varta", false, 120300);
}

// Two languages by two sizes make four windows, and eleven pictures in each make 44 files. The
// name carries page, language and size, so none overwrites another.
TEST(PapersRender, EveryScreenInBothLanguagesAndSizes) {
    const QString token = QStringLiteral("AbCdEf0123456789AbCdEf0123456789");
    for (const char* lang : kLangs)
        for (const QSize size : kSizes) {
            SCOPED_TRACE(name("", lang, size).toStdString());
            // A new window and a newly seeded book for each combination, so nothing carries over
            // from the previous language or size.
            WindowRig w(true);
            seed(w);
            // The two items add up to the total, 40000 + 45000 = 85000, which is looked for on the
            // page as 85,000 IQD.
            const rt::Json bill{{"number", "B-1042"}, {"shop", "Karrada Garage"}, {"date", "2025-03-02"}, {"currency", "IQD"},
                                {"total", 85000},     {"verified", true},         {"nextKm", 130000},     {"warrantyDays", 90},
                                {"car", "Toyota Camry"}, {"plate", "12345 Baghdad"},
                                {"items", {{{"name", "Engine oil 5W-30"}, {"qty", 4}, {"amount", 40000}}, {{"name", "Labour"}, {"amount", 45000}}}}};
            // The route must be in place before the bill page opens, and its path must end in the
            // same token that BillScreen is given.
            w.h.service.routes["GET /bills/" + token] = [bill](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, bill); };
            const QString l = QString::fromLatin1(lang);
            // Labels are taken in the page's own language. Names, plates and amounts are data and
            // stay the same literals in both languages.
            const auto texts = mer::lookupAppLocalizations(l);
            w.open(mer::DocumentsScreen(), l, size);
            w.shot(name("documents", lang, size), {texts->toolDocuments(), texts->docKindRegistration(), QStringLiteral("BGD 12345")});
            w.open(mer::FinesScreen(), l, size);
            w.shot(name("fines", lang, size), {texts->finesTitle(), texts->fineSpeed(), QStringLiteral("50,000 IQD")});
            w.open(mer::LoanScreen(), l, size);
            w.shot(name("loans", lang, size), {texts->loanTitle(), texts->loanBack(), QStringLiteral("Ahmed")});
            w.open(mer::LoanOutScreen(), l, size);
            // Nothing is typed into this form; Sara is the driver of the finished loan l2, so the
            // form has to offer people from earlier loans.
            w.shot(name("loan-out", lang, size), {texts->loanOut(), texts->loanWho(), QStringLiteral("Sara")});
            w.open(mer::EmergencyScreen(), l, size);
            w.shot(name("emergency", lang, size), {texts->emergencyTitle(), texts->emergencySafety(), texts->emergencyShare()});
            w.open(mer::CheckpointScreen(), l, size);
            w.shot(name("checkpoint", lang, size), {texts->checkpointTitle(), texts->docKindRegistration(), QStringLiteral("BGD 12345")});
            w.open(mer::TyresScreen(), l, size);
            w.shot(name("tyres", lang, size), {texts->tyresTitle(), texts->tyreFl(), texts->tyreFr()});
            w.open(mer::PartsScreen(), l, size);
            w.shot(name("parts", lang, size), {texts->partsTitle(), texts->partsAddWork(), QStringLiteral("Brembo")});
            w.open(mer::TyreFitScreen(), l, size);
            w.shot(name("tyre-fit", lang, size), {texts->tfTitle(), texts->tfOld(), texts->tfNew()});
            w.open(mer::BillScreen({.token = token}), l, size);
            // The bill is fetched from the service, so the page needs time for the answer to
            // arrive before its picture is taken.
            w.settle(20);
            w.shot(name("bill", lang, size), {texts->sbTitle(), QStringLiteral("Karrada Garage"), QStringLiteral("B-1042"), QStringLiteral("85,000 IQD")});
            // The banner and the card are pieces of another page, not pages themselves, so a bare
            // scaffold holds them. They have something to show thanks to the registration that has
            // run out and Ahmed's open loan.
            w.open(tk::Scaffold({.body = tk::Padding({.padding = tk::EdgeInsets::all(16),
                                                      .child = tk::Column({.children = {mer::DocumentBanner(), mer::OpenLoanCard()}})})}),
                   l, size);
            w.shot(name("home-pieces", lang, size), {QStringLiteral("Ahmed"), texts->docKindRegistration()});
        }
}

// One size is used, so three sheets in two languages give six pictures. All three sheets of a
// language are opened in the same window.
TEST(PapersRender, SheetsOpenOverTheirPages) {
    for (const char* lang : kLangs) {
        const QSize size{900, 600};
        WindowRig w(true);
        seed(w);
        const QString l = QString::fromLatin1(lang);
        const auto texts = mer::lookupAppLocalizations(l);
        w.open(mer::DocumentsScreen(), l, size);
        // A failed click ends the whole test here; going on would draw the bare page under the
        // sheet's name.
        ASSERT_TRUE(w.click("doc-add"));
        // Lets the sheet finish opening, so the picture does not catch it halfway.
        w.settle(30);
        w.shot(name("document-sheet", lang, size), {texts->docTitle(), texts->docNumber(), texts->docPhotoAdd()});
        w.open(mer::FinesScreen(), l, size);
        ASSERT_TRUE(w.click("fine-add"));
        w.settle(30);
        w.shot(name("fine-sheet", lang, size), {texts->fineAmount(), texts->finePlace(), texts->fineWho()});
        w.open(mer::PartsScreen(), l, size);
        // Opens the repair form of the sheet, so the texts looked for are ones it has: price,
        // fitting reading and months of guarantee, but no brand.
        ASSERT_TRUE(w.click("part-add-work"));
        w.settle(30);
        w.shot(name("part-sheet", lang, size), {texts->partPrice(), texts->partFittedKm(), texts->partWarrantyMonths()});
    }
}

}  // namespace papers_renders_test
