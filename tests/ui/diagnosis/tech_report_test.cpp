// The technician report: the document (a wire format) and its message text
// from a small car history, the data rules (real data only, cuts, at most 40
// codes), and the page with its text and PDF shares.
#include "lib/ui/diagnosis/tech_report.h"
#include "lib/ui/diagnosis/tech_report_screen.h"

#include "lib/controller/action_ports.h"
#include "lib/controller/app_controller.h"
#include "lib/core/diagnosis/scan_history.h"
#include "lib/core/wiring/wiring_book.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/wiring/wiring_screen.h"
#include "runtime/time.h"
#include "tests/support/app_harness.h"
#include "tests/support/qt_printers.h"
#include "tests/ui/kit/kit_test_support.h"
#include "toolkit/platform/services.h"
#include "toolkit/testing/fake_services.h"
#include "toolkit/testing/tester.h"

#include <gtest/gtest.h>

using namespace tk::testing;

namespace obdtools_test {
namespace {

// Service records and expenses of the car, as the owner features give them.
class Ports final : public mer::ActionPorts {
public:
    // Filled by the tests and returned whole for whatever vehicle id is asked for. The other
    // methods answer with nothing, and those that are tasks finish without waiting.
    std::vector<mer::ServiceRecord> recordList;
    std::vector<mer::Expense> expenseList;
    std::vector<mer::ServiceRecord> records(const QString&) override { return recordList; }
    std::vector<mer::Expense> expenses(const QString&) override { return expenseList; }
    std::vector<mer::CarDocument> documents(const QString&) override { return {}; }
    std::vector<mer::MerPoint> odometerPoints(const QString&) override { return {}; }
    std::vector<mer::Reminder> reminders(const QString&) override { return {}; }
    std::vector<mer::DriveRecord> drives(const QString&) override { return {}; }
    std::optional<mer::TripFix> lastTripFix() override { return std::nullopt; }
    std::optional<QString> trackedVehicle() override { return std::nullopt; }
    rt::Task<std::optional<mer::StoppedTrip>> stopTrip() override { co_return std::nullopt; }
    std::optional<mer::UnfinishedTrip> unfinishedTrip() override { return std::nullopt; }
    rt::Task<void> forgetTrip() override { co_return; }
    bool autoParking() override { return false; }
    rt::Task<void> park(QString, mer::ParkFix, mer::ParkedBy) override { co_return; }
    rt::Task<bool> takeKm(double) override { co_return false; }
    rt::Task<std::optional<mer::GeoPoint>> currentPosition() override { co_return std::nullopt; }
};

// A full-tank fuel expense. The fills share one date, so the odometer is what tells them apart in
// order; consumption needs the distance between two of them.
mer::Expense fill(const char* id, qint64 km, double litres, bool simulated = false) {
    mer::Expense e;
    e.id = QString::fromLatin1(id);
    e.vehicleId = QStringLiteral("v1");
    e.spentOn = QStringLiteral("2026-02-01");
    e.category = QStringLiteral("fuel");
    e.amount = mer::Num(20.0);
    e.currency = QStringLiteral("IQD");
    e.odometerKm = km;
    e.liters = mer::Num(litres);
    e.fullTank = true;
    e.simulated = simulated;
    return e;
}

// `on` is free text and may be no date at all, and `km` may be missing; the report has to cope
// with both.
mer::ServiceRecord service(const char* id, const char* on, const char* category, const char* title, std::optional<qint64> km) {
    mer::ServiceRecord r;
    r.id = QString::fromLatin1(id);
    r.vehicleId = QStringLiteral("v1");
    r.performedOn = QString::fromLatin1(on);
    r.category = QString::fromLatin1(category);
    r.title = QString::fromLatin1(title);
    r.odometerKm = km;
    return r;
}

mer::SavedScan scanAt(int day, QStringList stored, QStringList pending, QStringList permanent, bool simulated = false) {
    mer::SavedScan s;
    // Noon UTC keeps the calendar day the same in any time zone less than twelve hours away, so
    // the day named in the report does not depend on the machine.
    s.at = rt::utcTime(2026, 3, day, 12);
    s.stored = std::move(stored);
    s.pending = std::move(pending);
    s.permanent = std::move(permanent);
    s.simulated = simulated;
    return s;
}

class TechReport : public ::testing::Test {
protected:
    void start(bool withCar = true) {
        // A wiring book another test read stays kept for the process and
        // would add its first check to the plan: these reports go without.
        mer::wiring::WiringBook::dropKeptForTests();
        if (withCar) {
            // The car is known by typed make and model texts rather than by a catalog entry. Its
            // 123456 km become the odometer line of the report.
            const rt::Json cars = rt::Json::array(
                {{{"id", "v1"}, {"usageCountry", "IQ"}, {"odometerKm", 123456}, {"unknownVariant", {{"makeText", "Toyota"}, {"modelText", "Camry"}}}}});
            h.storeText("garage.vehicles", cars.dump().c_str());
            h.storeText("garage.current", "v1");
        }
        // The ports and the stored texts are set before h.start(), so they are in place when the
        // app comes up.
        h.fakePorts = &ports;
        h.start();
    }
    void keep(mer::SavedScan scan) { h.run(h.app->scans().add(QStringLiteral("v1"), std::move(scan))); }

    // A car with a real scan, a later simulated one, fuel fills and services.
    void history() {
        // P0301 is both stored and pending, to show that a code is listed once. 12.34 V has one
        // decimal more than the report prints.
        mer::SavedScan real = scanAt(1, {"P0301"}, {"P0301", "P0171"}, {"P0420"});
        real.voltage = 12.34;
        keep(real);
        // Newer than the real scan by four days, so a report that took the latest scan of any kind
        // would show P0999.
        keep(scanAt(5, {"P0999"}, {}, {}, true));
        // Between the real fills lie 500 km, and the second one took 40 litres: 40 / 500 x 100 =
        // 8.0 L/100 km. The 30 litres of the first fill do not count. The simulated fill would
        // raise the result if it were let in.
        ports.expenseList = {fill("e1", 10000, 30), fill("e2", 10500, 40), fill("e3", 11000, 90, true)};
        ports.recordList = {service("r1", "2026-01-10", "oil_service", "Oil and filter", 120000),
                            service("r2", "last spring", "brakes", "Front pads", std::nullopt),
                            service("r3", "2026-02-20", "tires", "Four tyres", 121500)};
        // Newer than the real dated services, as is the deleted record after it, so both would
        // stand out among the last services if the report did not leave them out.
        mer::ServiceRecord simulated = service("r4", "2026-02-25", "oil", "Test record", 1);
        simulated.simulated = true;
        mer::ServiceRecord deleted = service("r5", "2026-02-26", "oil", "Gone", 2);
        deleted.deletedAt = rt::utcTime(2026, 2, 27);
        ports.recordList.push_back(simulated);
        ports.recordList.push_back(deleted);
    }

    rt::Json report(const QString& complaint = {}, const char* lang = "en") {
        const auto table = mer::lookupAppLocalizations(mer::L10nLocale(QString::fromLatin1(lang)));
        // The app itself serves as all three parts of the second argument. `table` is held in a
        // local so that it outlives the call that reads it.
        return mer::techReport(*h.app, {*h.app, *h.app, *h.app}, *table, QString::fromLatin1(lang), complaint);
    }
    // Returns a reference into `doc`. A caller that passes a temporary report has to copy the
    // result in the same statement, as the tests here do.
    static const rt::Json& sectionTitled(const rt::Json& doc, const char* title) {
        for (const rt::Json& s : doc["sections"])
            if (s["title"] == title) return s;
        // Static, so that the reference stays valid after the return. It is null, which lets a
        // test ask is_null() for a section that should not be there.
        static const rt::Json none;
        return none;
    }

    void pumpFor(rt::Micros total) {
        // Small steps rather than one long jump, so that work which starts after an answer gets
        // frames of its own. 500 ms make 50 pumps, and a rest below 10 ms is rounded up to a full
        // step.
        for (rt::Micros done{0}; done < total; done += rt::milliseconds(10)) t.pump(rt::milliseconds(10));
    }

    WidgetTester t{mer::kit_test::withTexts()};
    // Takes its time from the tester, so `t` has to be declared before it. Pumping the tester then
    // also moves the time the app sees.
    mtest::AppHarness h{t.clock()};
    Ports ports;
};

TEST_F(TechReport, DocumentAndTextOfACarHistory) {
    start();
    history();
    // After trimming, 250 letters are left. The first 200 become the label and the remaining 50
    // the note; the change from a to b marks the exact place of the cut.
    const QString complaint = QStringLiteral("  ") + QString(200, QLatin1Char('a')) + QString(50, QLatin1Char('b')) + QStringLiteral(" ");
    const rt::Json doc = report(complaint);
    // Made with the app's own formatter, so the test checks which day is shown without fixing how
    // a day is written.
    const std::string scanDay = mer::fmtDayIn(QStringLiteral("en"), QStringLiteral("2026-03-01")).toStdString();
    const std::string dash = "\u2014";
    // Codes come in the order stored, permanent, pending. P0301 keeps its stored state and is not
    // repeated as pending. There is no plan section, since this scan leads to none.
    const rt::Json expected = {
        {"locale", "en"},
        {"title", "Report for the technician"},
        {"facts",
         {{{"label", "The car (make, model, year)"}, {"value", "Toyota Camry"}},
          {{"label", "Odometer"}, {"value", "123,456 km"}},
          {{"label", "Last real scan"}, {"value", scanDay}},
          {{"label", "Battery voltage"}, {"value", "12.3 V"}},
          {{"label", "Measured consumption"}, {"value", "8.0 L/100 km"}}}},
        {"sections",
         {{{"title", "What do you notice?"},
           {"items", {{{"label", std::string(200, 'a')}, {"state", "issue"}, {"stateLabel", dash}, {"note", std::string(50, 'b')}}}}},
          {{"title", "OBD codes"},
           {"items",
            {{{"label", "P0301"}, {"state", "issue"}, {"stateLabel", "Stored"}},
             {{"label", "P0420"}, {"state", "issue"}, {"stateLabel", "Permanent"}},
             {{"label", "P0171"}, {"state", "unchecked"}, {"stateLabel", "Pending"}}}}},
          {{"title", "Last services"},
           {"items",
            {// Newest performed-on text first: a text that is no date sorts as text.
             {{"label", "Brakes: Front pads"},
              {"state", "ok"},
              {"stateLabel", "\u2066last spring\u2069"},
              {"note", "\u2066last spring\u2069"}},
             {{"label", "Tyres: Four tyres"},
              {"state", "ok"},
              {"stateLabel", mer::fmtDayIn("en", QStringLiteral("2026-02-20")).toStdString()},
              {"note", mer::fmtDayIn("en", QStringLiteral("2026-02-20")).toStdString() + " · 121,500 km"}},
             {{"label", "Oil service: Oil and filter"},
              {"state", "ok"},
              {"stateLabel", mer::fmtDayIn("en", QStringLiteral("2026-01-10")).toStdString()},
              {"note", mer::fmtDayIn("en", QStringLiteral("2026-01-10")).toStdString() + " · 120,000 km"}}}}}}},
        {"disclaimer", "From the owner's log and a plain code reader. Not a diagnosis; the inspection decides."}};
    // Comparing indented text makes a failure show the line that differs.
    EXPECT_EQ(doc.dump(2), expected.dump(2));

    const QString day = QString::fromStdString(scanDay);
    // The text form drops the states: a code stands alone, and a dash follows just where an item
    // has a note. All five values go in with one arg() call, so none is searched for placeholders
    // itself.
    const QString text = QStringLiteral(
                             "Report for the technician\n"
                             "The car (make, model, year): Toyota Camry\n"
                             "Odometer: 123,456 km\n"
                             "Last real scan: %1\n"
                             "Battery voltage: 12.3 V\n"
                             "Measured consumption: 8.0 L/100 km\n"
                             "\n"
                             "What do you notice?\n"
                             "• %2 — %3\n"
                             "\n"
                             "OBD codes\n"
                             "• P0301\n"
                             "• P0420\n"
                             "• P0171\n"
                             "\n"
                             "Last services\n"
                             "• Brakes: Front pads — \u2066last spring\u2069\n"
                             "• Tyres: Four tyres — %4 · 121,500 km\n"
                             "• Oil service: Oil and filter — %5 · 120,000 km\n"
                             "\n"
                             "From the owner's log and a plain code reader. Not a diagnosis; the inspection decides.")
                             .arg(day, QString(200, QLatin1Char('a')), QString(50, QLatin1Char('b')),
                                  mer::fmtDayIn("en", QStringLiteral("2026-02-20")), mer::fmtDayIn("en", QStringLiteral("2026-01-10")));
    EXPECT_EQ(mer::techText(doc), text);
}

// A car whose sole scan is simulated must read like one that was never scanned: no scan date, no
// plan, and a line saying so instead of an empty list of codes.
TEST_F(TechReport, OnlySimulatedScansCountAsNoScan) {
    start();
    keep(scanAt(5, {"P0999"}, {}, {}, true));
    const rt::Json doc = report(QStringLiteral("   "));
    for (const rt::Json& f : doc["facts"]) EXPECT_NE(f["label"], "Last real scan");
    EXPECT_TRUE(sectionTitled(doc, "What do you notice?").is_null()) << "a complaint of spaces only";
    EXPECT_TRUE(sectionTitled(doc, "Where to start (an order of checks, not a diagnosis)").is_null());
    const rt::Json codes = sectionTitled(doc, "OBD codes")["items"];
    EXPECT_EQ(codes.dump(), rt::Json::array({{{"label", "Not scanned with a code reader"}, {"state", "unchecked"}, {"stateLabel", "\u2014"}}}).dump());
    // Blank lines on both sides show that the section stands apart in the text even when it holds
    // a single line.
    EXPECT_TRUE(mer::techText(doc).contains(QStringLiteral("\n\nOBD codes\n• Not scanned with a code reader\n\n")));
    EXPECT_FALSE(doc.contains("summary"));
    EXPECT_FALSE(doc.contains("codes"));
}

TEST_F(TechReport, ARealScanWithoutCodesAndOneWithTooMany) {
    start();
    // A real scan with empty lists is a finding of its own, with the state "ok", unlike the
    // "unchecked" of a car without a scan.
    keep(scanAt(1, {}, {}, {}));
    EXPECT_EQ(sectionTitled(report(), "OBD codes")["items"].dump(),
              rt::Json::array({{{"label", "The car reports no stored codes."}, {"state", "ok"}, {"stateLabel", "\u2014"}}}).dump());

    QStringList many;
    // Makes P0100 to P0144, padded with a zero to four digits.
    for (int i = 0; i < 45; ++i) many << QStringLiteral("P%1").arg(100 + i, 4, 10, QLatin1Char('0'));
    // A day later than the empty scan, so this one is now the last real scan.
    keep(scanAt(2, many, {}, {}));
    const rt::Json items = sectionTitled(report(), "OBD codes")["items"];
    ASSERT_EQ(items.size(), 40u);
    // The cut keeps the first codes and drops the last five: index 39 is 100 + 39, which gives
    // P0139.
    EXPECT_EQ(items[39]["label"], "P0139");
}

TEST_F(TechReport, ThePlanOfTheLastRealScanIsNumberedAndUnchecked) {
    start();
    mer::SavedScan low = scanAt(1, {"P0300"}, {}, {});
    // Low enough to put the battery test first in the plan. With the 12.34 V of history() the
    // document has no plan section.
    low.voltage = 11.5;
    keep(low);
    // Copied, not held by reference, because the report it is taken from ends with this statement.
    const rt::Json plan = sectionTitled(report(), "Where to start (an order of checks, not a diagnosis)");
    ASSERT_FALSE(plan.is_null());
    // Further checks may follow the first, so just a minimum is asked for.
    ASSERT_GE(plan["items"].size(), 1u);
    EXPECT_EQ(plan["items"][0].dump(),
              rt::Json({{"label", "1. Run the battery test before chasing any code."},
                        {"state", "unchecked"},
                        {"stateLabel", "\u2014"},
                        {"note", "This scan read \u206611.5\u2069 V at the socket. A weak battery sets fault codes by itself."}})
                  .dump());
    const QString text = mer::techText(report());
    EXPECT_TRUE(text.contains(QStringLiteral("\n\nWhere to start (an order of checks, not a diagnosis)\n• 1. Run the battery test")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nOBD codes\n• P0300\n"))) ;
}

TEST_F(TechReport, WithoutACarThePageSaysSo) {
    start(false);
    // Pumped without the fake platform services: nothing is shared here, since the page offers no
    // PDF button without a car.
    t.pumpWidget(h.wrap(mer::TechReportScreen()));
    EXPECT_TRUE(t.exists(find::byKey("tech-no-car")));
    EXPECT_FALSE(t.exists(find::byKey("tech-pdf")));
}

class TechReportPage : public TechReport {
protected:
    // The platform scope goes around the app, so what the page shares ends up in `fakes`, where
    // the tests can read it.
    void open() {
        start();
        history();
        t.pumpWidget(tk::PlatformScope({.services = fakes->services(), .child = h.wrap(mer::TechReportScreen())}));
    }
    // The preview's lines joined again (a blank line is a gap, not a text).
    QString preview() {
        const auto lines = find::descendant(find::byKey("tech-preview"), find::byType<tk::Text>());
        QStringList out;
        for (int i = 0; i < t.count(lines); ++i) out << t.text(lines.at(i));
        return out.join(QLatin1Char('\n'));
    }
    // Takes the gaps out of the report's text so that it can be compared with preview(), which
    // sees no blank lines.
    static QString withoutBlankLines(QString text) { return text.replace(QStringLiteral("\n\n"), QStringLiteral("\n")); }
    std::shared_ptr<FakePlatform> fakes = FakePlatform::make();
};

TEST_F(TechReportPage, ThePreviewFollowsTheComplaint) {
    open();
    // The page has to show the same text as the report built directly for an empty complaint.
    EXPECT_EQ(preview(), withoutBlankLines(mer::techText(report())));
    t.enterText(find::byKey("tech-complaint"), QStringLiteral("Shakes at idle when warm"));
    t.pump();
    EXPECT_TRUE(preview().contains(QStringLiteral("\nWhat do you notice?\n• Shakes at idle when warm\n")));
    // The counter shows the length of what was typed: "Shakes at idle when warm" has 24
    // characters.
    EXPECT_EQ(t.text(find::byKey("tech-counter")), "24/400");

    t.tap(find::byKey("tech-text"));
    t.pump();
    ASSERT_EQ(fakes->share->texts.size(), 1);
    // The shared text is the full one with its blank lines, not the lines of the preview.
    EXPECT_EQ(fakes->share->texts[0], mer::techText(report(QStringLiteral("Shakes at idle when warm"))));
}

TEST_F(TechReportPage, ThePdfIsMadeFromTheSameDocumentAndShared) {
    // Stays empty until the route is called, so the ASSERT below tells a request that was never
    // made from one with a wrong body.
    std::optional<rt::Json> sent;
    h.service.routes[QStringLiteral("POST /inspections/report.pdf")] = [&sent](const rt::HttpRequest& r) {
        sent = rt::Json::parse(r.body.toStdString());
        return mtest::FakeAnswer::status(200, QByteArray("%PDF-1.4 report"));
    };
    open();
    // Set after open(), so that opening the page is not slowed. 100 ms keep the request on its way
    // while the buttons are looked at after 10 ms.
    h.service.delay = rt::milliseconds(100);
    t.enterText(find::byKey("tech-complaint"), QStringLiteral("Noise"));
    t.pump();
    t.tap(find::byKey("tech-pdf"));
    t.pump(rt::milliseconds(10));
    EXPECT_FALSE(t.enabled(find::byKey("tech-pdf")));
    // Sharing as text is held back as well while the PDF is being made.
    EXPECT_FALSE(t.enabled(find::byKey("tech-text")));
    pumpFor(rt::milliseconds(500));
    ASSERT_TRUE(sent);
    // The body sent is the document itself, complaint included, so the PDF and the preview cannot
    // differ in content.
    EXPECT_EQ(sent->dump(), report(QStringLiteral("Noise")).dump());
    ASSERT_EQ(fakes->share->files.size(), 1u);
    EXPECT_EQ(fakes->share->files[0].name, "Mervane-technician.pdf");
    EXPECT_EQ(fakes->share->files[0].mimeType, "application/pdf");
    // The bytes are passed on as they came from the service.
    EXPECT_EQ(fakes->share->files[0].bytes, QByteArray("%PDF-1.4 report"));
    EXPECT_TRUE(t.enabled(find::byKey("tech-pdf")));
    EXPECT_FALSE(t.snackShown());
}

TEST_F(TechReportPage, APdfThatCannotBeMadeSaysSoAndFreesTheButtons) {
    // The first round is answered with an error by the service, the second gets no answer at all.
    // Both have to end in the same message.
    for (const bool offline : {false, true}) {
        h.service.routes[QStringLiteral("POST /inspections/report.pdf")] = [offline](const rt::HttpRequest&) {
            return offline ? mtest::FakeAnswer::fail(QStringLiteral("refused")) : mtest::FakeAnswer::json(500, {{"error", "server_error"}});
        };
        // The app exists from the first round on, so the second uses the page that is already
        // open. That also shows that a failed try can be repeated.
        if (!h.app) open();
        t.tap(find::byKey("tech-pdf"));
        t.pump(rt::milliseconds(50));
        t.pump();
        EXPECT_EQ(t.snackText(), "The PDF could not be made. Check the connection, or share it as text.") << offline;
        EXPECT_TRUE(t.enabled(find::byKey("tech-pdf")));
        EXPECT_TRUE(fakes->share->files.empty());
        // Lets ten seconds go by, so the message of this round is not taken for that of the next.
        t.pump(rt::seconds(10));
    }
}

}  // namespace
}  // namespace obdtools_test
