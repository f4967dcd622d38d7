// The paperwork flows from end to end in a real window on an X server (an
// Xvfb this test starts itself), clicking the real Qt controls, against the
// scripted service: the insurance paper with a photo and an end date, a fine
// recorded and paid, the car lent with its fuel level and a picture and
// taken back, a workshop bill opened as a notice opens it, an accident report
// sent as a message and a PDF and then written into the car's public history
// with its photo, and a walk-round inspection shared as text. Screenshots of
// each step in English and Arabic (papers-e2e-*.png in the build folder).
#include "lib/core/carlog/car_book.h"
#include "lib/core/links/app_links.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/papers/documents_screen.h"
#include "lib/ui/papers/fines_screen.h"
#include "lib/ui/papers/loan_screens.h"
#include "tests/support/xvfb.h"
#include "tests/ui/papers/papers_rig.h"
#include "tests/ui/pro/window_rig.h"
#include "toolkit/controls/choice.h"

#include <QGuiApplication>
#include <functional>
#include <gtest/gtest.h>

using namespace tk::testing;

namespace papers_papers_e2e_test {

using proscreens_test::WindowRig;

const QString kToken = QStringLiteral("AbCdEf0123456789AbCdEf0123456789");

// Text goes in through the field's controller; the window shows it as typed.
void fill(WindowRig& w, const QString& key, const QString& text) {
    tk::Element* e = w.find(find::byKey(key));
    ASSERT_TRUE(e) << key.toStdString();
    std::shared_ptr<tk::TextEditingController> c;
    std::function<void(tk::Element*)> look = [&](tk::Element* x) {
        if (c) return;
        if (auto* field = dynamic_cast<const tk::TextField*>(&x->widget())) {
            c = field->args.controller;
            return;
        }
        x->visitChildren(look);
    };
    look(e);
    ASSERT_TRUE(c) << key.toStdString();
    c->setText(text);
    w.settle(5);
}

void flowsInARealWindow(const QString& lang) {
    WindowRig w(false);
    w.h.withFeatures = true;
    w.h.service.vehicles = rt::Json{{"data", rt::Json::array({{{"id", "v1"}, {"nickname", "Camry"}, {"usageCountry", "IQ"}, {"odometerKm", 120400}}})}};
    w.platform->pictures->nextBytes = mtest::paperPng(qRgb(30, 90, 160), 400, 260);
    const rt::Json bill{{"number", "B-1042"}, {"shop", "Karrada Garage"}, {"date", "2025-03-02"}, {"currency", "IQD"}, {"total", 85000},
                        {"items", {{{"name", "Engine oil"}, {"qty", 4}, {"amount", 85000}}}}};
    w.h.service.routes["GET /bills/" + kToken] = [bill](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, bill); };
    w.h.start();
    w.h.run(w.h.app->syncAll());
    mer::AppFeatures& f = *w.h.features;
    int shots = 0;
    const auto shot = [&](const char* step) {
        w.shot(QStringLiteral("papers-e2e-%1-%2-%3").arg(lang).arg(++shots, 2, 10, QChar(u'0')).arg(QString::fromLatin1(step)));
    };

    // The insurance paper with an end date and a photo.
    w.open(mer::DocumentsScreen(), lang, {900, 700});
    ASSERT_TRUE(w.shows("doc-empty"));
    shot("papers-empty");
    ASSERT_TRUE(w.click("doc-add"));
    w.settle(30);
    ASSERT_TRUE(w.click("doc-kind-insurance"));
    fill(w, QStringLiteral("doc-number"), QStringLiteral("INS-88-4471"));
    ASSERT_TRUE(w.click("doc-expires"));
    w.settle(30);
    const rt::LocalDate today = rt::localDate(w.clock.now());
    const QString day = QDate(today.year, today.month, 20).toString(QStringLiteral("yyyy-MM-dd"));
    ASSERT_TRUE(w.click(("day-" + day).toLatin1().constData()));
    ASSERT_TRUE(w.click("picker-ok"));
    w.settle(30);
    shot("paper-form");
    ASSERT_TRUE(w.click("doc-photo-gallery"));
    w.settle(60);
    const auto papers = f.owner().documents().entries(QStringLiteral("v1"));
    ASSERT_EQ(papers.size(), 1u);
    EXPECT_EQ(papers[0].kind, QStringLiteral("insurance"));
    EXPECT_EQ(papers[0].expiresOn, day);
    EXPECT_TRUE(f.owner().photos().documentHasPhoto(papers[0]));
    EXPECT_TRUE(w.shows(("doc-" + papers[0].id).toLatin1().constData()));
    shot("papers");

    // A fine recorded, then paid with its cost added.
    w.open(mer::FinesScreen(), lang, {900, 700});
    ASSERT_TRUE(w.click("fine-add"));
    w.settle(30);
    ASSERT_TRUE(w.click("fine-kind-light"));
    fill(w, QStringLiteral("fine-amount"), QStringLiteral("50000"));
    shot("fine-sheet");
    ASSERT_TRUE(w.click("fine-save"));
    w.settle(30);
    auto fines = f.book().fines(QStringLiteral("v1"));
    ASSERT_EQ(fines.size(), 1u);
    shot("fine");
    ASSERT_TRUE(w.click(("fine-pay-" + fines[0].id).toLatin1().constData()));
    w.settle(30);
    shot("fine-paid-dialog");
    ASSERT_TRUE(w.click("fine-paid-ok"));
    w.settle(30);
    fines = f.book().fines(QStringLiteral("v1"));
    EXPECT_TRUE(fines[0].paidOn.has_value());
    EXPECT_EQ(f.owner().expenses().entries(QStringLiteral("v1")).size(), 1u);
    EXPECT_TRUE(w.shows("fine-stage-paid"));
    shot("fine-paid");

    // The car lent with its fuel level and a picture, then taken back.
    w.open(mer::LoanScreen(), lang, {900, 700});
    ASSERT_TRUE(w.click("loan-out"));
    w.settle(30);
    fill(w, QStringLiteral("loan-who"), QStringLiteral("Ahmed"));
    if (tk::Element* slider = w.find(find::byKey("loan-fuel")))
        if (auto* s = dynamic_cast<const tk::Slider*>(&slider->widget())) s->args.onChanged(75);
    w.settle(5);
    const QString strip = w.find(find::byType<mer::PhotoStrip>())
                              ? static_cast<const mer::PhotoStrip&>(w.find(find::byType<mer::PhotoStrip>())->widget()).args.storeKey
                              : QString();
    ASSERT_FALSE(strip.isEmpty());
    ASSERT_TRUE(w.click(("photo-add-" + strip).toLatin1().constData()));
    w.settle(30);
    shot("loan-out");
    ASSERT_TRUE(w.click("loan-save"));
    w.settle(30);
    auto loans = f.book().loans(QStringLiteral("v1"));
    ASSERT_EQ(loans.size(), 1u);
    EXPECT_EQ(loans[0].outFuel, 75);
    shot("loan-open");
    w.clock.advance(rt::hours(5));
    ASSERT_TRUE(w.click(("loan-back-" + loans[0].id).toLatin1().constData()));
    w.settle(30);
    fill(w, QStringLiteral("loan-back-km"), QStringLiteral("120530"));
    ASSERT_TRUE(w.click("loan-back-save"));
    w.settle(30);
    loans = f.book().loans(QStringLiteral("v1"));
    EXPECT_EQ(loans[0].backKm, 120530);
    EXPECT_TRUE(w.shows("loan-report"));
    shot("loan-report");

    // A workshop bill, opened the way a notice's target opens it.
    mer::RouteTarget target;
    target.page = mer::RoutePage::bill;
    target.text = kToken;
    const std::optional<mer::AnyPage> page = mer::pageOf(target);
    ASSERT_TRUE(page.has_value());
    w.open(mer::routePage(*page), lang, {900, 700});
    w.settle(30);
    EXPECT_TRUE(w.shows("sb-bill"));
    EXPECT_TRUE(w.shows("sb-keep"));
    shot("bill");

    // An accident report filed at the scene: steps, a picture, the other
    // side, sent as a message and as a PDF.
    std::optional<rt::Json> pdfAsked;
    w.h.service.routes["POST /inspections/report.pdf"] = [&](const rt::HttpRequest& q) {
        pdfAsked = rt::Json::parse(q.body.toStdString());
        return mtest::FakeAnswer::status(200, QByteArray("%PDF-1.4 accident"), {{"content-type", "application/pdf"}});
    };
    w.open(mer::routePage(mer::AccidentPage{}), lang, {900, 700});
    ASSERT_TRUE(w.click("acc-step-safe"));
    ASSERT_TRUE(w.click("acc-step-photos"));
    ASSERT_TRUE(w.click("photo-add-accident"));
    w.settle(30);
    fill(w, QStringLiteral("acc-plate"), QStringLiteral("12345 BGD"));
    fill(w, QStringLiteral("acc-what"), QStringLiteral("Hit from behind at the lights."));
    shot("accident");
    const qsizetype textsBefore = w.platform->share->texts.size();
    ASSERT_TRUE(w.click("acc-share"));
    w.settle(30);
    ASSERT_EQ(w.platform->share->texts.size(), textsBefore + 1);
    EXPECT_TRUE(w.platform->share->texts.last().contains(QStringLiteral("\u206612345 BGD\u2069")));
    EXPECT_EQ(w.platform->share->files.back().name, QStringLiteral("accident-1.jpg"));
    ASSERT_TRUE(w.click("acc-pdf"));
    ASSERT_TRUE(w.waitFor([&] { return !w.platform->share->files.empty() && w.platform->share->files.back().name == u"Mervane-accident.pdf"; }));
    ASSERT_TRUE(pdfAsked);
    EXPECT_EQ((*pdfAsked)["notes"], "Hit from behind at the lights.");

    // The same accident written into the car's public history, its photo
    // taken over from the report.
    int photos = 0;
    w.h.service.routes["GET /vehicles/v1/history-share"] = [&](const rt::HttpRequest&) {
        rt::Json accidents = rt::Json::array();
        if (photos > 0) accidents.push_back({{"id", "x"}, {"happenedOn", "2025-03-07"}, {"damage", "light"}, {"photos", photos}});
        return mtest::FakeAnswer::json(200, {{"on", true}, {"withRecords", false}, {"may", true}, {"accidents", accidents}});
    };
    w.open(mer::routePage(mer::CarHistorySharePage{.vehicleId = QStringLiteral("v1")}), lang, {900, 700});
    w.settle(30);
    ASSERT_TRUE(w.click("ah-add"));
    w.settle(30);
    ASSERT_TRUE(w.click("ah-damage-light"));
    QString accidentId;
    std::vector<QString> trace;
    w.h.service.trace = &trace;
    ASSERT_TRUE(w.click("ah-save"));
    w.settle(30);
    for (const QString& line : trace)
        if (line.startsWith(u"PUT /vehicles/v1/accidents/")) accidentId = line.section(u'/', 4, 4);
    ASSERT_EQ(accidentId.size(), 36);
    w.h.service.routes[QStringLiteral("POST /vehicles/v1/accidents/%1/photos").arg(accidentId)] = [&](const rt::HttpRequest&) {
        return mtest::FakeAnswer::json(200, {{"id", accidentId.toStdString()}, {"happenedOn", "2025-03-07"}, {"photos", ++photos}});
    };
    w.h.service.routes[QStringLiteral("GET /vehicles/v1/accidents/%1/photos/0").arg(accidentId)] = [](const rt::HttpRequest&) {
        return mtest::FakeAnswer::status(200, mtest::paperPng(qRgb(30, 90, 160), 200, 130), {{"content-type", "image/png"}});
    };
    ASSERT_TRUE(w.click("ah-from-report"));
    w.settle(40);
    EXPECT_EQ(photos, 1);
    EXPECT_TRUE(w.shows("ah-pic-1-0"));
    shot("car-accident");
    w.h.service.trace = nullptr;

    // A walk-round inspection with the guide's checklist, shared as text.
    const rt::Json guide{{"inspection",
                          {{{"key", "body"},
                            {"titles", {{"en", "Body"}, {"ar", "الهيكل"}}},
                            {"items", {{{"key", "gaps"}, {"labels", {{"en", "Even panel gaps"}, {"ar", "فواصل متساوية"}}}},
                                       {{"key", "rust"}, {"labels", {{"en", "No rust"}, {"ar", "ماكو صدأ"}}}}}}}}}};
    w.h.service.routes["GET /diagnostics/guide"] = [guide](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, guide); };
    w.h.run(f.guideRepo().refresh());
    w.open(mer::routePage(mer::InspectionPage{}), lang, {900, 700});
    fill(w, QStringLiteral("insp-car"), QStringLiteral("Kia Rio 2016"));
    ASSERT_TRUE(w.click("insp-gaps-ok"));
    ASSERT_TRUE(w.click("insp-rust-issue"));
    ASSERT_TRUE(w.type("insp-rust-note", QStringLiteral("Bubbles under the door")));
    shot("inspection");
    ASSERT_TRUE(w.click("insp-text"));
    w.settle(30);
    const QString report = w.platform->share->texts.last();
    EXPECT_TRUE(report.contains(QStringLiteral("✓ ")));
    EXPECT_TRUE(report.contains(QStringLiteral("Bubbles under the door")));
    EXPECT_TRUE(report.contains(QStringLiteral("Kia Rio 2016")));
}

TEST(PapersOnX, FlowsInARealWindow) {
    if (QGuiApplication::platformName() == u"xcb") {
        flowsInARealWindow(QStringLiteral("en"));
        flowsInARealWindow(QStringLiteral("ar"));
        return;
    }
    const mtest::ChildRun run = mtest::runOnPrivateX(QStringLiteral("PapersOnX.FlowsInARealWindow"));
    if (!run.started) GTEST_SKIP() << "no X server could be started (Xvfb missing or failing)";
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

}  // namespace papers_papers_e2e_test
