// The plain-text report of a full scan, the workshop job body made from it
// and the small word functions the cards share.
#include "lib/core/obd/records/job_scan.h"
#include "lib/ui/pro/full_scan_report.h"
#include "tests/ui/pro/pro_fixture.h"

#include <gtest/gtest.h>

namespace pro_test {
namespace {

using mer::fullScanJobBody;
using mer::fullScanText;

// Stands in for the app's code titles. It knows two codes, so P0420 and C0040 get nullopt and the
// golden text shows them with a status in brackets but no title, as in "P0420 (Permanent)".
std::optional<QString> titles(const QString& code) {
    if (code == u"P0301") return QStringLiteral("Cylinder 1 misfire");
    if (code == u"C0035") return QStringLiteral("Wheel speed sensor, front left");
    return std::nullopt;
}

// Pins the wording, order and blank lines of the report for richScan(). A changed value in that
// fixture, or a changed English text, has to be carried over here. Fixed sentences come from the
// texts object where the wording itself is not the point; lines with numbers, dates or names are
// spelled out.
TEST(FullScanReport, GoldenTextOfEveryPart) {
    const auto& l = texts();
    // The true asks for the raw answers at the end, and the last argument is the title lookup,
    // called once a code needs its words.
    const QString report = fullScanText(l, QStringLiteral("en"), richScan(), true, QStringLiteral("Golf 2010"), titles);
    // Several lines show a conversion. The voltage 12.46 is rounded to 12.5, and 1250 minutes gets
    // a thousands comma. The raw test value 0xFFFF with limits 0xFFFB and 0x0005 reads as -1
    // between -5 and 5. The misfire test has a unit without a scale, so its nine bytes are printed
    // instead. The two silent head-up display addresses give one name, and the carriage returns in
    // the log become a single bar.
    const QStringList expected{
        QStringLiteral(u"Mervane full check \u2014 Golf 2010"),
        QStringLiteral("Mar 5, 2024"),
        l.oxUntried(),
        QStringLiteral(u"\u2022 Clearing the engine codes was tried on Mar 4, 2024 by Karrada Motors (job \u2066J-0017\u2069); "
                       u"the car did not accept"),
        QString(),
        QStringLiteral(u"\u2014 Engine codes \u2014"),
        QStringLiteral("Engine lamp: on"),
        QStringLiteral(u"\u2022 P0301: Cylinder 1 misfire (Stored)"),
        QStringLiteral(u"\u2022 P0301: Cylinder 1 misfire (Pending)"),
        QStringLiteral(u"\u2022 P0420 (Permanent)"),
        l.oxPermanentHelp(),
        QStringLiteral("Battery at the socket: 12.5 V"),
        QString(),
        QStringLiteral(u"\u2014 Everything saved with the fault \u2014"),
        QStringLiteral("Saved because of P0301"),
        QStringLiteral("Engine speed (rpm): 812 rpm"),
        QStringLiteral(u"Fuel correction, short term \u00B7 bank 1: 3.9 %"),
        QStringLiteral("Value 9A (not decoded here): 41 9A 00"),
        QString(),
        QStringLiteral(u"\u2014 Readiness for an emissions test \u2014"),
        l.oxReadyWaiting(QStringLiteral("2")),
        QStringLiteral(u"\u2022 Misfire: Finished"),
        QStringLiteral(u"\u2022 Catalytic converter: Not yet"),
        QStringLiteral(u"\u2022 Fuel vapour (EVAP): Not yet"),
        QStringLiteral("Driven since the codes were cleared: 42 km"),
        QStringLiteral("Engine running since then: 1,250 minutes"),
        QStringLiteral("Warm-ups since then: 7"),
        l.oxClearedLately(),
        QString(),
        QStringLiteral(u"\u2014 Self-test results \u2014"),
        QStringLiteral(u"1 of 3 results are outside the car\u2019s own limits."),
        QStringLiteral(u"\u2713 Oxygen sensor \u00B7 bank 1 sensor 1 \u00B7 Rich-to-lean threshold voltage: 31.232 mV (0 \u2013 62.464)"),
        QStringLiteral(u"\u2713 Catalytic converter \u00B7 bank 1 \u00B7 Test 85 (the maker\u2019s own): -1  (-5 \u2013 5)"),
        QStringLiteral(u"\u2717 Misfire, cylinder 1 \u00B7 Misfires, average of the last ten drives: A2 0B 50 00 30 00 00 00 10"),
        QString(),
        QStringLiteral(u"\u2014 The car about itself \u2014"),
        QStringLiteral(u"7E8 \u00B7 ECM-EngineControl"),
        QStringLiteral("Chassis number (VIN): WVWZZZ1KZAW000001"),
        QStringLiteral("Software calibration: CAL-001"),
        QStringLiteral("Calibration checksum (CVN): 1A2B3C4D"),
        QString(),
        QStringLiteral(u"\u2014 The other computers \u2014"),
        QStringLiteral(u"Brakes (ABS) (7B0\u21927B8): Codes: 2"),
        QStringLiteral(u"  \u2022 C0035-1C: Wheel speed sensor, front left (Failing now \u00B7 Stored)"),
        QStringLiteral(u"  \u2022 C0040 (Pending \u00B7 From before)"),
        QStringLiteral("  ") + l.oxModForeign(),
        QStringLiteral(u"Airbags (SRS) (715\u219277F): ") + l.oxWhyLocked(),
        QStringLiteral(u"Gearbox (7E1\u21927E9): ") + l.oxModCut(),
        QStringLiteral(u"No answer (not in this car, or asleep): Air conditioning\u060C Head-up display"),
        QString(),
        QStringLiteral(u"The adapter: ELM327 v1.5 \u00B7 ISO 15765-4 (CAN 11/500)"),
        QStringLiteral("Read with an OBD adapter. Not a diagnosis."),
        QString(),
        QStringLiteral(u"\u2014 Raw answers \u2014"),
        QStringLiteral(u"[7E0] 03 \u2192 7E8 04 43 01 03 01 | "),
        QStringLiteral(u"ATDPN \u2192 A6"),
    };
    const QStringList lines = report.split(QLatin1Char('\n'));
    // The loop stops at the shorter of the two lists, so a report that lost or gained lines is
    // still compared as far as both go without reading past an end. The size check after it then
    // reports the difference.
    for (int i = 0; i < std::min(lines.size(), expected.size()); ++i)
        EXPECT_EQ(lines[i], expected[i]) << "line " << i;
    EXPECT_EQ(lines.size(), expected.size());
    // A trailing newline would also show up as one more, empty entry in the split above; this
    // check names the cause directly.
    EXPECT_FALSE(report.endsWith(QLatin1Char('\n')));

    // Without the raw answers the report ends with the footer.
    const QString plain = fullScanText(l, QStringLiteral("en"), richScan(), false, QStringLiteral("Golf 2010"), titles);
    EXPECT_TRUE(plain.endsWith(QStringLiteral("Read with an OBD adapter. Not a diagnosis.")));
}

// What a section needs is its part in the list, not merely data in the record. The scan still
// holds codes, a freeze frame and a voltage, yet none of them may be printed once "codes" is
// missing from parts.
TEST(FullScanReport, PartsNotReadLeaveTheirSectionsOut) {
    const auto& l = texts();
    FullScan s = richScan();
    s.parts = {QStringLiteral("readiness")};  // codes, freeze, voltage stay in the record
    // Tests, computers, modules and clearing attempts are emptied as well, which leaves the
    // readiness section and the adapter's lines as the subject of the checks.
    s.tests.clear();
    s.ecus.clear();
    s.modules.reset();
    s.cleared.clear();
    // These three settings each add something that the golden report lacks: the sentence about an
    // adapter that cut answers, the simulated line, and a second name on the adapter line.
    s.cut = true;
    s.simulated = true;
    s.adapter.stn = QStringLiteral("STN1110 v4.2");
    // An empty title lookup is passed here, so the report must also work when the caller has no
    // titles to offer.
    const QString report = fullScanText(l, QStringLiteral("en"), s, false, QStringLiteral("Car"), {});
    EXPECT_FALSE(report.contains(QStringLiteral("Engine codes")));
    EXPECT_FALSE(report.contains(QStringLiteral("Battery at the socket")));
    EXPECT_FALSE(report.contains(QStringLiteral("Saved because of")));
    EXPECT_FALSE(report.contains(QStringLiteral("Self-test results")));
    EXPECT_TRUE(report.contains(QStringLiteral("Readiness for an emissions test")));
    const QStringList lines = report.split(QLatin1Char('\n'));
    // Index 2 is the line right after the title and the date, so the reader meets the simulated
    // mark before any result.
    EXPECT_EQ(lines[2], QStringLiteral("Simulated data"));
    EXPECT_TRUE(lines.contains(QStringLiteral(u"The adapter: ELM327 v1.5 \u00B7 STN1110 v4.2 \u00B7 ISO 15765-4 (CAN 11/500)")));
    EXPECT_TRUE(lines.contains(l.oxAdapterCut()));

    // Readiness that says nothing at all has no section.
    s.readiness = ProReadiness{};
    EXPECT_FALSE(fullScanText(l, QStringLiteral("en"), s, false, QStringLiteral("Car"), {}).contains(l.oxReadyTitle()));
}

// Starts from an almost empty scan and runs it twice, first as a silent car on an older bus, then
// as a car that answered over CAN without codes. The same empty code list must read as "silent" in
// the first case and "no codes" in the second.
TEST(FullScanReport, EngineCodeSectionEdges) {
    const auto& l = texts();
    FullScan s;
    s.at = at("2024-03-05T10:00:00Z");
    s.adapter.name = QStringLiteral("OBDLink");
    s.parts = {QStringLiteral("codes"), QStringLiteral("tests"), QStringLiteral("modules")};
    // lampOn is left unset, so the lamp line must say unknown and must not claim that the lamp is
    // off.
    s.answered = false;
    s.can = false;
    ModulesScan mods;
    // All three flags are set together to show which sentence wins. The old-bus sentence replaces
    // the one about the missing table, while the adapter's limit is still printed.
    mods.oldBus = true;
    mods.noTable = true;
    mods.noAddress = true;
    s.modules = mods;
    const QStringList lines = fullScanText(l, QStringLiteral("en"), s, false, QStringLiteral("Car"), {}).split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(l.obdLampUnknown()));
    EXPECT_TRUE(lines.contains(l.obdSilent()));
    // The help text belongs to permanent codes, and this scan has none.
    EXPECT_FALSE(lines.contains(l.oxPermanentHelp()));
    // No tests on an older bus: the old-bus sentence, in the tests and the modules sections.
    EXPECT_EQ(lines.count(l.oxOldBus()), 2);
    EXPECT_TRUE(lines.contains(l.oxAdapterLimit()));
    EXPECT_FALSE(lines.contains(l.oxModsNoTable()));

    // The modules record keeps its oldBus flag here; the tests section looks at can, so it moves
    // from the old-bus sentence to the one for a car without results.
    s.answered = true;
    s.can = true;
    s.lampOn = false;
    const QStringList again = fullScanText(l, QStringLiteral("en"), s, false, QStringLiteral("Car"), {}).split(QLatin1Char('\n'));
    EXPECT_TRUE(again.contains(l.obdLampOff()));
    EXPECT_TRUE(again.contains(l.obdNoCodes()));
    EXPECT_TRUE(again.contains(l.oxTestsNone()));
}

// Covers both encodings of the status byte, where the same number can mean different things: 0x20
// is "From before" in the first but "Stored · From before" under kwp.
TEST(FullScanReport, DtcStatusWords) {
    const auto& l = texts();
    struct Case {
        int s;
        bool kwp;
        QString words;
    };
    // Without kwp the bits add words: 0x89 is 0x80, 0x08 and 0x01, giving lamp, stored and
    // failing. Two combinations need care. A stored code that is not failing now also says "From
    // before", and 0x0C drops "Pending" because the code is already stored. With kwp, 0x40 and
    // 0x20 are read together as one field: alone they mean pending and stored from before, but
    // 0x60 means failing now and stored.
    const Case cases[] = {
        {0x00, false, QString()},
        {0x01, false, QStringLiteral("Failing now")},
        {0x08, false, QStringLiteral(u"Stored \u00B7 From before")},
        {0x09, false, QStringLiteral(u"Failing now \u00B7 Stored")},
        {0x04, false, QStringLiteral("Pending")},
        {0x0C, false, QStringLiteral(u"Stored \u00B7 From before")},
        {0x20, false, QStringLiteral("From before")},
        {0x89, false, QStringLiteral(u"Failing now \u00B7 Stored \u00B7 Lamp asked for")},
        {0x60, true, QStringLiteral(u"Failing now \u00B7 Stored")},
        {0x20, true, QStringLiteral(u"Stored \u00B7 From before")},
        {0x40, true, QStringLiteral("Pending")},
        {0x80, true, QStringLiteral("Lamp asked for")},
        {0x00, true, QString()},
    };
    // The code B1000 plays no part in the words. A failure message gives the status in decimal
    // followed by the flag, so look for 96 when the 0x60 row breaks.
    for (const Case& c : cases) EXPECT_EQ(mer::dtcStatusText(l, dtc("B1000", std::nullopt, c.s, c.kwp)), c.words) << c.s << c.kwp;
}

// One adapter record is changed step by step, so each expectation depends on the fields set above
// it.
TEST(FullScanReport, AdapterKindsAndScaledNumbers) {
    const auto& l = texts();
    AdapterInfo a;
    a.name = QStringLiteral("ELM327 v2.1");
    EXPECT_EQ(mer::adapterKind(a), QStringLiteral("elm"));
    // A working filter and an unknown whole flag leave the kind at "elm"; neither moves it to
    // another group.
    a.filter = true;
    a.whole = std::nullopt;
    EXPECT_EQ(mer::adapterKindText(l, a), l.oxAdapterElm());
    // A flow flag known to be false makes the adapter "basic". Leaving it unset, as before this
    // line, did not.
    a.flow = false;
    EXPECT_EQ(mer::adapterKind(a), QStringLiteral("basic"));
    EXPECT_EQ(mer::adapterKindText(l, a), l.oxAdapterBasic());
    // flow is still false, so this shows the order of the checks: an stn name outranks the missing
    // flow control.
    a.stn = QStringLiteral("STN2120");
    EXPECT_EQ(mer::adapterKind(a), QStringLiteral("stn"));
    EXPECT_EQ(mer::adapterKindText(l, a), l.oxAdapterStn());

    // Numbers are rounded to three decimals and lose their trailing zeros, so 100.1006 becomes
    // 100.101 and 12.0 becomes 12. The pair around 0.0004 checks that a tiny negative value is
    // shown as 0 and not as -0.
    const std::pair<double, QString> numbers[] = {{12.0, QStringLiteral("12")},   {0.5, QStringLiteral("0.5")},
                                                  {2.5, QStringLiteral("2.5")},   {31.232, QStringLiteral("31.232")},
                                                  {-1.0, QStringLiteral("-1")},   {0.0004, QStringLiteral("0")},
                                                  {-0.0004, QStringLiteral("0")}, {100.1006, QStringLiteral("100.101")}};
    for (const auto& [n, shown] : numbers) EXPECT_EQ(mer::scaledNumberText(n), shown) << n;
    // Unit 0x0A counts in steps of 0.122 mV: 0x0100 is 256 steps, or 31.232, and the upper limit
    // 0x0200 is 512 steps, or 62.464.
    EXPECT_EQ(mer::testScaledText(test(1, 1, 0x0A, 0x0100, 0, 0x0200)), QStringLiteral(u"31.232 mV (0 \u2013 62.464)"));
    // The first three numbers take one byte each and the value and limits two each, high byte
    // first, so 0x1234 is printed as 12 34.
    EXPECT_EQ(mer::testBytesText(test(0xA2, 0x0B, 0x50, 0x1234, 0xABCD, 0xFFFF)), QStringLiteral("A2 0B 50 12 34 AB CD FF FF"));
    // A unit without a known scale gives no text at all rather than a bare number, which is what
    // lets the report fall back to the bytes.
    EXPECT_FALSE(mer::testScaledText(test(1, 1, 0x50, 1, 0, 2)).has_value());
}

// --- the job body ---

const rt::Json* moduleNamed(const rt::Json& body, const std::string& name) {
    // The result points into the body that was passed in, so it is good only while that body lives
    // and stays unchanged. The first module with the name wins, and null means that there is none.
    for (const auto& m : body["modules"])
        if (m["name"] == name) return &m;
    return nullptr;
}

// Walks through the job body built from the same scan as the golden report. Names are compared as
// the English texts, while keys and states are fixed words that do not follow the language.
TEST(FullScanJobBody, EngineModulesDataAndNote) {
    const auto& l = texts();
    const auto body = fullScanJobBody(l, QStringLiteral("en"), richScan(), 42);
    // An ASSERT and not an EXPECT, because the next line dereferences the optional.
    ASSERT_TRUE(body.has_value());
    const rt::Json& b = *body;
    EXPECT_EQ(b["source"], "phone_adapter");
    EXPECT_EQ(b["tool"], "ELM327 v1.5");
    EXPECT_EQ(b["scannedAt"], "2024-03-05T10:00:00Z");
    EXPECT_EQ(b["vehicle"]["vin"], "WVWZZZ1KZAW000001");
    // The key is computed from the job number and the scan's instant. Sending the same scan to the
    // same job therefore gives the same key again.
    EXPECT_EQ(b["clientKey"], rt::toUtf8(jobScanClientKey(42, at("2024-03-05T10:00:00Z"))));
    // A real scan leaves the field out instead of sending false.
    EXPECT_FALSE(b.contains("simulated"));

    // The engine: a code both stored and pending is sent once, as current.
    const rt::Json& engine = b["modules"][0];
    EXPECT_EQ(engine["name"], "Engine codes");
    EXPECT_EQ(engine["key"], "engine");
    EXPECT_EQ(engine["state"], "faults");
    // Comparing the whole array also fixes the order of the codes and rules out extra fields, such
    // as an empty suffix.
    EXPECT_EQ(engine["codes"], rt::Json::parse(R"j([{"code":"P0301","status":"current"},{"code":"P0420","status":"permanent"}])j"));

    const rt::Json* brakes = moduleNamed(b, "Brakes (ABS)");
    ASSERT_NE(brakes, nullptr);
    EXPECT_EQ((*brakes)["key"], "abs");
    // Status 0x09 has the failing bit and is sent as current; 0x24 has the pending bit without
    // failing or stored and is sent as pending. C0040 has no suffix, so that field is absent.
    EXPECT_EQ((*brakes)["codes"],
              rt::Json::parse(R"j([{"code":"C0035","suffix":"1C","status":"current"},{"code":"C0040","status":"pending"}])j"));
    const rt::Json* gearbox = moduleNamed(b, "Gearbox");
    ASSERT_NE(gearbox, nullptr);
    // Both the cut and the refused module are sent as not_scanned, since neither delivered a code
    // list that could be called free of faults.
    EXPECT_EQ((*gearbox)["state"], "not_scanned");
    EXPECT_EQ((*gearbox)["key"], "transmission");
    EXPECT_EQ((*moduleNamed(b, "Airbags (SRS)"))["state"], "not_scanned");
    // Silent: the climate module once, the two head-up displays once.
    EXPECT_EQ((*moduleNamed(b, "Air conditioning"))["state"], "no_answer");
    // Adds one for each match, as a bool counts as 0 or 1, because moduleNamed() would stop at the
    // first and hide a duplicate.
    int huds = 0;
    for (const auto& m : b["modules"]) huds += m["name"] == "Head-up display";
    EXPECT_EQ(huds, 1);
    // The engine, plus five from the fixture's six module records after the two head-up displays
    // are merged.
    EXPECT_EQ(b["modules"].size(), 6u);

    // Freeze values (bare figure, unit apart), then the counters since clearing.
    const rt::Json& data = b["data"];
    // Three freeze values, then distance, minutes and warm-ups. The zero lamp distance and the 15
    // lamp minutes are not sent.
    ASSERT_EQ(data.size(), 6u);
    EXPECT_EQ(data[0], rt::Json::parse(R"j({"kind":"freeze","module":"Engine codes","name":"Engine speed (rpm)","value":"812","unit":"rpm"})j"));
    // A value that could not be decoded travels as its raw text, and without a unit.
    EXPECT_EQ(data[2]["value"], "41 9A 00");
    EXPECT_FALSE(data[2].contains("unit"));
    EXPECT_EQ(data[3], rt::Json::parse(R"j({"kind":"live","module":"Engine codes","name":"Distance since the codes were cleared","value":"42","unit":"km"})j"));
    EXPECT_EQ(data[4]["unit"], "min");
    EXPECT_EQ(data[5]["name"], rt::toUtf8(l.oxPWarmups()));
    EXPECT_FALSE(data[5].contains("unit"));

    // The same sentence as in the report, without the bullet. The marks around the job number are
    // Unicode direction isolates, which keep the number in order inside right-to-left text.
    EXPECT_EQ(b["note"], rt::toUtf8(QStringLiteral(u"Clearing the engine codes was tried on Mar 4, 2024 by Karrada Motors "
                                                   u"(job \u2066J-0017\u2069); the car did not accept")));
}

// Checks the length limits first, then reduces the same scan until there is nothing left to send
// and adds one module back.
TEST(FullScanJobBody, LimitsAndNothingToSend) {
    const auto& l = texts();
    FullScan s = richScan();
    s.adapter.name = QString(70, QLatin1Char('A'));
    s.simulated = true;
    s.cleared.clear();
    // The place alone has 320 letters, so the 300 limit is reached inside it whatever the words
    // before it are.
    ClearedLine c;
    c.at = at("2024-03-04T12:00:00Z");
    c.place = QString(320, QLatin1Char('W'));
    c.no = QStringLiteral("9");
    s.cleared = {c};
    auto body = fullScanJobBody(l, QStringLiteral("en"), s, 7);
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ((*body)["tool"], std::string(60, 'A'));
    // The length is measured after decoding to a QString, so it counts UTF-16 units and not UTF-8
    // bytes.
    EXPECT_EQ(QString::fromStdString((*body)["note"].get<std::string>()).size(), 300);
    EXPECT_EQ((*body)["simulated"], true);

    // Neither the codes part nor any module: nothing to send.
    s.parts = {QStringLiteral("readiness"), QStringLiteral("tests")};
    s.modules.reset();
    EXPECT_FALSE(fullScanJobBody(l, QStringLiteral("en"), s, 7).has_value());
    // Modules alone are enough.
    s.modules = ModulesScan{};
    s.modules->m = {module("hud", "7A0", "7A8", "silent")};
    body = fullScanJobBody(l, QStringLiteral("en"), s, 7);
    ASSERT_TRUE(body.has_value());
    // One module and no engine entry, because the codes part was not read.
    EXPECT_EQ((*body)["modules"].size(), 1u);
}

}  // namespace
}  // namespace pro_test
