// The shift, transfer and import screens in a real window: offscreen renders
// of each in English and Arabic at the window's minimum and at a large size
// (shifts-*.png), and the flows from end to end on an X server (an Xvfb this
// test starts itself), clicking the real Qt controls, with a screenshot of
// each step (shifts-e2e-*.png in the build folder).
#include "lib/core/carlog/owner/owner_features.h"
#include "lib/core/shifts/work_desk.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/shifts/shift_views.h"
#include "lib/l10n/app_localizations.h"
#include "tests/support/xvfb.h"
#include "tests/ui/kit/app_frame.h"
#include "tests/ui/pro/window_rig.h"

#include <QGuiApplication>
#include <functional>
#include <gtest/gtest.h>

using namespace tk::testing;

namespace shifts_window_test {

using proscreens_test::WindowRig;

// The seeded car's id. It has to agree with the id in seedCar's JSON and with the /vehicles/v1/
// routes that the fake service answers further down.
const QString v1 = QStringLiteral("v1");

// Puts one car into the app by way of the fake service instead of writing it to a store: the
// service's vehicle list is filled first, then the app starts, signs in and syncs. The features
// flag and the list are set before start() and syncAll(), so the car is there when the first page
// opens.
void seedCar(WindowRig& w) {
    w.h.withFeatures = true;
    w.h.service.vehicles = rt::Json{{"data", rt::Json::array({{{"id", "v1"}, {"nickname", "Camry"}, {"usageCountry", "IQ"}, {"odometerKm", 120400}}})}};
    w.h.start();
    w.h.run(w.h.app->session().ensureAuth());
    w.h.run(w.h.app->syncAll());
}

// Yesterday's finished shift and a running one with a few lines.
void seedShifts(WindowRig& w) {
    // The shifts are written through the same desk the screens use, and each step is run to its
    // end before the next. The rig's clock is moved by hand between the steps, so the lines get
    // spread-out times without any waiting.
    mer::WorkDesk& desk = w.h.features->work();
    w.h.run(desk.start(v1, {.app = QStringLiteral("Baly"), .rent = mer::Num(qint64(10000)), .startKm = 120000, .target = mer::Num(qint64(40000))}));
    // This is a copy taken right after the start, so it does not hold the lines added below. The
    // copy serves to name the shift in add(), while end() is given the shift read anew from the
    // desk, with its lines.
    mer::Shift s = *desk.running(v1);
    // The five fares come to 33,000 in 125 minutes. The amounts expected on the screens are built
    // on this sum, so a changed fare changes the 37,000, 39,000 and 8,000 in the render test too.
    for (qint64 fare : {5000, 7000, 5000, 10000, 6000}) {
        w.clock.advance(rt::minutes(25));
        w.h.run(desk.add(v1, s, {.amount = mer::Num(fare), .kind = QStringLiteral("fare")}));
    }
    w.h.run(desk.add(v1, s, {.amount = mer::Num(qint64(15000)), .kind = QStringLiteral("fuel")}));
    // A fare still owed by a customer. It counts as earned, 33,000 + 4,000 = 37,000 on the detail
    // page, but it is not cash in hand.
    w.h.run(desk.add(v1, s, {.amount = mer::Num(qint64(4000)), .kind = QStringLiteral("fare"), .note = QStringLiteral("Ali"), .pay = QStringLiteral("debt")}));
    // The readings 120000 and 120140 give this shift 140 km.
    w.h.run(desk.end(v1, *desk.running(v1), {.endKm = 120140}));
    // Moves the second start well clear of the first shift, which leaves one finished shift and
    // one running one for the report and the history.
    w.clock.advance(rt::hours(20));
    w.h.run(desk.start(v1, {.app = QStringLiteral("Baly"), .target = mer::Num(qint64(30000))}));
    s = *desk.running(v1);
    w.clock.advance(rt::minutes(40));
    w.h.run(desk.add(v1, s, {.amount = mer::Num(qint64(5000)), .kind = QStringLiteral("fare")}));
    w.h.run(desk.add(v1, s, {.amount = mer::Num(qint64(1000)), .kind = QStringLiteral("tip")}));
    w.h.run(desk.add(v1, s, {.amount = mer::Num(qint64(2000)), .kind = QStringLiteral("wash")}));
}

// A small log with no currency column, so the currency is left to the screen. The 19 in the second
// row can't be a month, which settles that the dates are day first; 05/11 alone could be read
// either way. The wash row leaves litres and station empty, so gaps in a row are covered as well.
QByteArray fuelLog() {
    return "Date,Category,Total cost,Litres,Odometer,Station,Note\n"
           "05/11/2024,Fuel,45,40.5,118200,Al-Rasheed,\n"
           "19/11/2024,Fuel,46,41,118750,Al-Rasheed,\n"
           "02/12/2024,Wash,8,,118900,,Wash\n";
}

// The service's answer to an uploaded report, with one code read cleanly and one misread: PO420
// has the letter O where P0420 has a zero, and it carries the correction as a suggestion. The id
// a1 is part of the confirm-codes route in the flow test, so the two must change together.
rt::Json reportAttachment() {
    return {{"id", "a1"}, {"kind", "report"}, {"ocrStatus", "analyzed"}, {"fileAnalyzed", true}, {"originalName", "inspection.pdf"},
            {"extracted", {{"codes", rt::Json::array({{{"raw", "P0301"}, {"code", "P0301"}, {"page", 1}},
                                                      {{"raw", "PO420"}, {"code", "PO420"}, {"suggestion", {{"correctedCode", "P0420"}}}}})}}}};
}

TEST(ShiftsRender, EveryScreenInBothLanguagesAndSizes) {
    for (const char* lang : {"en", "ar"})
        for (const QSize size : {QSize(900, 600), QSize(1920, 1080)}) {
            const QString tag = QStringLiteral("%1-%2x%3").arg(QString::fromLatin1(lang)).arg(size.width()).arg(size.height());
            SCOPED_TRACE(tag.toStdString());
            // Each language and size gets its own rig and its own seeding, so an open sheet, a
            // picked file or a shift from one round can't show up in the next round's pictures.
            WindowRig w(true);
            seedCar(w);
            const QString l = QString::fromLatin1(lang);
            const auto texts = mer::lookupAppLocalizations(l);
            // Opened before seedShifts, while the car has no shift, since the start form is what
            // this picture is about.
            w.open(mer::routePage(mer::ShiftPage{}), l, size);
            w.shot("shifts-start-" + tag, {texts->shTitle(), texts->shGo(), texts->shTaxi()});
            // The page stays open while the shifts are written beneath it, so the next picture
            // also depends on the page following the desk's change by itself.
            seedShifts(w);
            w.settle(10);
            w.shot("shifts-running-" + tag, {texts->shPocket(), QStringLiteral("Baly")});
            ASSERT_TRUE(w.click("shift-fare"));
            w.settle(30);
            w.shot("shifts-item-sheet-" + tag, {texts->doAccCash(), texts->shPayApp(), texts->shPayDebt()});
            // Opens the page afresh to get rid of the item sheet, which would otherwise lie over
            // the end button.
            w.open(mer::routePage(mer::ShiftPage{}), l, size);
            ASSERT_TRUE(w.click("shift-end"));
            w.settle(30);
            w.shot("shifts-end-sheet-" + tag, {texts->shEndTitle(), texts->shKmStart(), texts->shEnd()});
            w.open(mer::routePage(mer::ShiftPage{}), l, size);
            ASSERT_TRUE(w.click("shift-tab-1"));
            w.shot("shifts-report-" + tag, {texts->shReport(), texts->workNet(), texts->shAllTime()});
            w.scrollTo(0.6);
            // 39,000 is the cash taken over both shifts: 33,000 in fares from the first, then
            // 5,000 and a 1,000 tip from the second. The 4,000 owed is left out.
            w.shot("shifts-report-bars-" + tag, {texts->shInHand(), texts->shOwed(), QStringLiteral("39,000 IQD")});
            ASSERT_TRUE(w.click("shift-tab-2"));
            // 8,000 is the finished shift's cash after its costs: 33,000 less 15,000 for fuel and
            // 10,000 for rent.
            w.shot("shifts-history-" + tag, {texts->shHistory(), QStringLiteral("8,000 IQD")});
            // The desk lists the newest shift first, so the last entry is the finished one and not
            // the one still running.
            const mer::Shift done = w.h.features->work().shifts(v1).back();
            w.open(std::make_shared<mer::ShiftDetail>(v1, done.id), l, size);
            w.shot("shifts-detail-" + tag, {texts->workNet(), texts->shEarned(), QStringLiteral("37,000 IQD")});

            w.open(mer::routePage(mer::TransferPage{}), l, size);
            // The fake chooser hands over whatever is set here at the moment of the click, so the
            // file has to be in place first.
            w.platform->files->next = tk::ChosenFile{QStringLiteral("fuel.csv"), fuelLog()};
            ASSERT_TRUE(w.click("tr-pick"));
            w.settle(20);
            // The log says 46. With dinars as the currency such a small amount is taken as
            // thousands, hence 46,000.
            w.shot("shifts-transfer-" + tag, {texts->trTitle(), texts->trPick(), QStringLiteral("46,000 IQD")});

            w.h.service.routes["POST /vehicles/v1/attachments"] = [](const rt::HttpRequest&) { return mtest::FakeAnswer::json(201, reportAttachment()); };
            w.open(mer::routePage(mer::ImportPage{}), l, size);
            w.platform->files->next = tk::ChosenFile{QStringLiteral("inspection.pdf"), QByteArray("%PDF-1.4")};
            ASSERT_TRUE(w.click("import-file"));
            // The upload is answered by the fake service, so the test waits for the codes to
            // appear instead of counting on a fixed number of frames. The PDF's bytes don't
            // matter, as the route gives the same answer to whatever is sent.
            ASSERT_TRUE(w.waitFor([&] { return w.shows("import-codes"); }));
            w.shot("shifts-import-" + tag, {texts->impTitle(), QStringLiteral("inspection.pdf"), QStringLiteral("P0301")});
        }
}

// The running shift's four big buttons fill their 76 px slots, their icon
// and label in the button's own ink (on the filled one, the colour drawn on
// its fill, not the page's text and icon colours).
TEST(ShiftsRender, TheBigButtonsFillTheirSlotsInTheirOwnInk) {
    for (const char* lang : {"en", "ar"}) {
        SCOPED_TRACE(lang);
        WindowRig w(true);
        seedCar(w);
        seedShifts(w);
        w.open(mer::routePage(mer::ShiftPage{}), QString::fromLatin1(lang), {900, 600});
        for (const char* key : {"shift-fare", "shift-fuel", "shift-repair", "shift-spend"}) {
            SCOPED_TRACE(key);
            tk::Element* e = w.find(find::byKey(QString::fromLatin1(key)));
            QWidget* button = w.viewBelow(e);
            ASSERT_TRUE(button);
            EXPECT_EQ(button->height(), 76);
            // The height is checked on the four buttons, the ink only on the filled one.
            if (QLatin1String(key) != u"shift-fare") continue;
            // Read from the theme at the button itself, so the test follows a change of palette.
            const QColor ink = tk::qt::toQColor(tk::Theme::of(*e).colorScheme.onPrimary);
            const QImage img = button->grab().toImage();
            // Inside the fill: the icon above the middle, the label below.
            const auto inkedIn = [&](int top, int bottom) {
                // Counts the pixels close to the ink in the middle half of the button's width,
                // which keeps the side edges out. For an image 200 wide, x runs from 50 to 149.
                int n = 0;
                for (int y = top; y < bottom; ++y)
                    for (int x = img.width() / 4; x < img.width() * 3 / 4; ++x) {
                        const QColor c = img.pixelColor(x, y);
                        // The three channel differences are summed, and less than 80 counts as
                        // ink. A pixel off by 26 in each channel (78) still counts, one off by 27
                        // (81) does not, so lightly blended edges of the strokes pass.
                        n += std::abs(c.red() - ink.red()) + std::abs(c.green() - ink.green()) + std::abs(c.blue() - ink.blue()) < 80;
                    }
                return n;
            };
            // In an image 76 high the icon is sought in rows 6 to 37 and the label in rows 42 to
            // 69. The rows left out keep the border and the gap between the two from counting.
            // More than 20 pixels asks for a drawn shape, not a few stray dots.
            EXPECT_GT(inkedIn(6, img.height() / 2), 20) << "the icon is drawn in the colour on the fill";
            EXPECT_GT(inkedIn(img.height() / 2 + 4, img.height() - 6), 20) << "the label is drawn in the colour on the fill";
        }
    }
}

// Text goes in through the field's controller; the window shows it as typed.
void fill(WindowRig& w, const char* key, const QString& text) {
    // The key may sit on the text field or on something around it, so the tree is searched from
    // the keyed element downwards. A failed ASSERT leaves only this helper; the calling flow goes
    // on to its own next check.
    tk::Element* e = w.find(find::byKey(QString::fromLatin1(key)));
    ASSERT_TRUE(e) << key;
    std::shared_ptr<tk::TextEditingController> c;
    // A std::function because the search calls itself for the children.
    std::function<void(tk::Element*)> look = [&](tk::Element* x) {
        // Once a controller is found, the remaining branches return at once, so the first field in
        // tree order wins.
        if (c) return;
        if (auto* field = dynamic_cast<const tk::TextField*>(&x->widget())) {
            c = field->args.controller;
            return;
        }
        x->visitChildren(look);
    };
    look(e);
    ASSERT_TRUE(c) << key;
    c->setText(text);
    w.settle(5);
}

// Presses the middle of the widget that shows the text. It answers false instead of failing when
// there is no such widget, which lets the undo step fall back to the snack's own action.
bool clickText(WindowRig& w, const QString& text) {
    QWidget* view = w.viewBelow(w.find(find::text(text)));
    if (!view) return false;
    mtest::window::pressMiddle(view);
    w.settle(5);
    return true;
}

// One long session in one window, where each step builds on the state the earlier ones left: the
// shared files pile up, and the invoice goes in on the page where the codes were confirmed. Steps
// can't be reordered without looking at the checks after them.
void flowsInARealWindow(const QString& lang) {
    WindowRig w(false);
    seedCar(w);
    mer::AppFeatures& f = *w.h.features;
    mer::WorkDesk& desk = f.work();
    const auto table = mer::lookupAppLocalizations(lang);
    const auto& l = *table;
    int shots = 0;
    const auto shot = [&](const char* step) {
        // The counter is padded to two digits, as in shifts-e2e-en-01-start, so the pictures sort
        // in the order of the steps.
        w.shot(QStringLiteral("shifts-e2e-%1-%2-%3").arg(lang).arg(++shots, 2, 10, QChar(u'0')).arg(QString::fromLatin1(step)));
    };
    // Stored before the page is opened, so that the start form finds them. The mode and the app
    // are checked on the started shift below.
    w.h.storeText("shift.mode", "delivery");
    w.h.storeText("shift.app", "Baly");
    w.h.storeText("shift.target", "20000");
    w.h.storeText("shift.track", "0");

    // Set off with the remembered choices.
    w.open(mer::routePage(mer::ShiftPage{}), lang, {900, 700});
    ASSERT_TRUE(w.shows("shift-go"));
    shot("start");
    ASSERT_TRUE(w.click("shift-go"));
    w.settle(20);
    // Stops here if nothing is running, since the lines below dereference the result.
    ASSERT_TRUE(desk.running(v1));
    EXPECT_EQ(desk.running(v1)->mode, "delivery");
    EXPECT_EQ(desk.running(v1)->app, std::optional<QString>("Baly"));
    ASSERT_TRUE(w.shows("shift-pocket"));
    shot("running");

    // Two quick fares, the second taken back.
    ASSERT_TRUE(w.click("quick-5000"));
    w.settle(10);
    ASSERT_TRUE(w.click("quick-7000"));
    w.settle(10);
    shot("quick-fares");
    if (!clickText(w, l.shUndo())) {
        // The snack's action as the snack holds it, where the window gives it no button of its own.
        tk::Element* snack = w.find(find::byType<tk::SnackBar>());
        ASSERT_TRUE(snack);
        const auto& bar = static_cast<const tk::SnackBar&>(snack->widget());
        ASSERT_TRUE(bar.args.action);
        // Calls the same handler a press would, so the checks after it hold for both ways.
        bar.args.action->onPressed();
    }
    w.settle(10);
    ASSERT_EQ(desk.running(v1)->items.size(), 1u);
    // The fare left is the 5,000, which shows that undo took back the latest line and not the
    // first.
    EXPECT_EQ(desk.running(v1)->items.front().amount.toDouble(), 5000);

    // A break and back to work.
    ASSERT_TRUE(w.click("shift-pause"));
    w.settle(10);
    EXPECT_TRUE(desk.running(v1)->pausedAt.has_value());
    shot("break");
    // The same button starts and ends the break. Moving the rig's clock three minutes in between
    // gives exactly the pausedMin of 3 checked below.
    w.clock.advance(rt::minutes(3));
    ASSERT_TRUE(w.click("shift-pause"));
    w.settle(10);
    EXPECT_EQ(desk.running(v1)->pausedMin, 3);

    // The end: a reading below the start is refused, then the shift ends.
    ASSERT_TRUE(w.click("shift-end"));
    w.settle(30);
    // No start reading was given when this shift began, so it is typed in here together with the
    // end.
    fill(w, "end-start-km", QStringLiteral("1000"));
    fill(w, "end-km", QStringLiteral("990"));
    ASSERT_TRUE(w.click("end-save"));
    w.settle(10);
    EXPECT_TRUE(w.find(find::text(l.workKmBad())));
    shot("end-refused");
    // After the refusal the sheet is still open with the start reading kept, so only the end is
    // typed again. 1060 - 1000 gives the 60 km checked below.
    fill(w, "end-km", QStringLiteral("1060"));
    ASSERT_TRUE(w.click("end-save"));
    w.settle(30);
    EXPECT_FALSE(desk.running(v1));
    EXPECT_EQ(desk.shifts(v1).front().km(), std::optional<double>(60));
    EXPECT_TRUE(w.shows("shift-go"));
    shot("ended");

    // The week's report, shared as text and as a spreadsheet.
    ASSERT_TRUE(w.click("shift-tab-1"));
    EXPECT_TRUE(w.shows("report-pocket-IQD"));
    shot("report");
    ASSERT_TRUE(w.click("report-share-IQD"));
    ASSERT_TRUE(w.click("report-csv-IQD"));
    ASSERT_EQ(w.platform->share->texts.size(), 1);
    EXPECT_TRUE(w.platform->share->texts.front().startsWith(QStringLiteral("Mervane · ")));
    ASSERT_EQ(w.platform->share->files.size(), 1u);
    EXPECT_EQ(w.platform->share->files.front().name, "mervane-work.csv");

    // A fuel log brought in, in one of three currencies, and taken back out.
    w.open(mer::routePage(mer::TransferPage{}), lang, {900, 700});
    w.platform->files->next = tk::ChosenFile{QStringLiteral("fuel.csv"), fuelLog()};
    ASSERT_TRUE(w.click("tr-pick"));
    w.settle(20);
    ASSERT_TRUE(w.shows("tr-found"));
    ASSERT_TRUE(w.click("tr-cur-USD"));
    ASSERT_TRUE(w.click("tr-cur-EUR"));
    // Switches away and back, so that the saved currency has to come from the last choice. The
    // first saved entry is checked for USD below.
    ASSERT_TRUE(w.click("tr-cur-USD"));
    shot("transfer-preview");
    // Counted before saving instead of assumed to be zero: the log's three rows must add exactly
    // three, and undo must return to this number.
    const std::size_t before = f.owner().expenses().entries(v1).size();
    ASSERT_TRUE(w.click("tr-save"));
    w.settle(20);
    const auto saved = f.owner().expenses().entries(v1);
    ASSERT_EQ(saved.size(), before + 3);
    EXPECT_EQ(saved.front().currency, "USD");
    shot("transfer-saved");
    ASSERT_TRUE(w.click("tr-undo"));
    w.settle(20);
    EXPECT_EQ(f.owner().expenses().entries(v1).size(), before);
    ASSERT_TRUE(w.click("tr-export"));
    w.settle(10);
    // The work report shared earlier is still first in the fake's list, so the export is the last
    // entry.
    EXPECT_EQ(w.platform->share->files.back().name, "Mervane.csv");

    // An inspection report read by the service: its codes checked and confirmed.
    rt::Json sentCodes;
    w.h.service.routes["POST /vehicles/v1/attachments"] = [](const rt::HttpRequest&) { return mtest::FakeAnswer::json(201, reportAttachment()); };
    // Keeps the request's body, so the test can check what was really sent and not only what the
    // screen shows. The event id e1 in the answer gives the import-event-e1 key awaited below.
    w.h.service.routes["POST /vehicles/v1/attachments/a1/confirm-codes"] = [&](const rt::HttpRequest& q) {
        sentCodes = rt::Json::parse(q.body.toStdString());
        return mtest::FakeAnswer::json(200, {{"events", rt::Json::array({{{"id", "e1"}, {"type", "dtc"}, {"origin", "document"}, {"code", "P0420"}}})}});
    };
    w.open(mer::routePage(mer::ImportPage{}), lang, {900, 700});
    w.platform->files->next = tk::ChosenFile{QStringLiteral("inspection.pdf"), QByteArray("%PDF-1.4")};
    ASSERT_TRUE(w.click("import-file"));
    ASSERT_TRUE(w.waitFor([&] { return w.shows("import-codes"); }));
    // Both codes start out chosen. This click drops P0301, and the next one takes the suggestion
    // for the misread code, so a single P0420 is what gets sent.
    ASSERT_TRUE(w.click("import-code-0"));
    ASSERT_TRUE(w.click("import-suggest-1"));
    shot("import-codes");
    ASSERT_TRUE(w.click("import-confirm"));
    ASSERT_TRUE(w.waitFor([&] { return w.shows("import-event-e1"); }));
    ASSERT_EQ(sentCodes["codes"].size(), 1u);
    EXPECT_EQ(sentCodes["codes"][0]["code"], "P0420");
    EXPECT_TRUE(w.shows("import-event-e1"));
    shot("import-confirmed");

    // An invoice photo: what was read, then the record form.
    w.h.service.routes["POST /vehicles/v1/attachments"] = [](const rt::HttpRequest&) {
        // Takes the place of the report's answer on the same route, so the next upload on this
        // open page comes back as an invoice with one amount and one date.
        return mtest::FakeAnswer::json(201, {{"id", "a2"}, {"kind", "invoice"}, {"ocrStatus", "analyzed"}, {"fileAnalyzed", true},
                                             {"extracted", {{"amounts", rt::Json::array({{{"amount", 85000}, {"currency", "IQD"}}})}, {"dates", rt::Json::array({"2024-12-02"})}}}});
    };
    ASSERT_TRUE(w.click("import-kind-1"));
    // The picture is made in memory and, like the files, must be set before the button that asks
    // for it.
    w.platform->pictures->nextBytes = mer::kit_test::pngOf(qRgb(240, 240, 230), 300, 400);
    ASSERT_TRUE(w.click("import-gallery"));
    ASSERT_TRUE(w.waitFor([&] { return w.shows("import-invoice"); }));
    shot("import-invoice");
    ASSERT_TRUE(w.click("import-to-record"));
    w.settle(30);
    shot("record-form");
}

TEST(ShiftsOnX, FlowsInARealWindow) {
    // The test runs in two roles. On an X platform it walks through the flows itself; on another
    // platform it starts a child on a private X server, and the child comes back into this same
    // test and takes this branch.
    if (QGuiApplication::platformName() == u"xcb") {
        flowsInARealWindow(QStringLiteral("en"));
        flowsInARealWindow(QStringLiteral("ar"));
        return;
    }
    // The name must match this suite and test exactly, since it picks what the child runs.
    // Renaming the test means changing it here too.
    const mtest::ChildRun run = mtest::runOnPrivateX(QStringLiteral("ShiftsOnX.FlowsInARealWindow"));
    // A machine without an X server skips the test, whereas a child that started and failed makes
    // it fail, with the child's output as the message.
    if (!run.started) GTEST_SKIP() << "no X server could be started (Xvfb missing or failing)";
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

}  // namespace shifts_window_test
