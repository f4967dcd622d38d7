// Workshop job scans: typed code lists, the answer records and the calls.
#include "lib/core/base/format_error.h"
#include "lib/core/diagnosis/job_scans.h"
#include "lib/core/service/desk_entry.h"
#include "tests/core/diagnosis/diag_fixture.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace job_scans_test {

using diagtest::js;
using mer::JobScan;
using mer::TypedCodes;
using mtest::FakeAnswer;

// Reading stops at the first word that is no code. That word is reported as typed, along with the
// codes found before it, so "P0171 2019 P0300" gives 2019 and P0171 and never reaches P0300.
TEST(TypedScanCodes, ReadingTypedLists) {
    struct Case {
        QString text;
        std::optional<QString> bad;
        QStringList codes;
    };
    // The same code in two sets of digits: the Arabic-Indic ones, from U+0660, are turned into 0
    // to 9, while the Persian ones, from U+06F0, are not and make the word a bad one.
    const QString arabicP0171 = QStringLiteral("P") + QChar(0x0660) + QChar(0x0661) + QChar(0x0667) + QChar(0x0661);
    const QString persianP0171 = QStringLiteral("P") + QChar(0x06F0) + QChar(0x06F1) + QChar(0x06F7) + QChar(0x06F1);
    // Letters are raised to capitals, and blanks, commas, semicolons and the Arabic comma all
    // separate. Four characters may be a code, as 1A2B and 2100 are, but 1999 and 2019, which look
    // like years, are refused, and so is ABCD with no digit in it. P01718 has a length that fits
    // no form, while P017187 with one character more is taken. Repeats are kept once.
    const Case cases[] = {
        {QStringLiteral("p0171, u0100-87; 1a2b"), std::nullopt, {"P0171", "U0100-87", "1A2B"}},
        {QStringLiteral("P0171 P0171"), std::nullopt, {"P0171"}},
        {QStringLiteral("P0171 2019 P0300"), QStringLiteral("2019"), {"P0171"}},
        {QStringLiteral("ABCD"), QStringLiteral("ABCD"), {}},
        {QStringLiteral("1234567"), QStringLiteral("1234567"), {}},
        {QStringLiteral("P01718"), QStringLiteral("P01718"), {}},
        {QStringLiteral("P017187 B1234:1A"), std::nullopt, {"P017187", "B1234:1A"}},
        {QStringLiteral("c0035\u060C c0040"), std::nullopt, {"C0035", "C0040"}},
        {arabicP0171, std::nullopt, {"P0171"}},
        {persianP0171, persianP0171, {}},
        {QStringLiteral("  \t "), std::nullopt, {}},
        {QString(), std::nullopt, {}},
        {QStringLiteral("P4171"), QStringLiteral("P4171"), {}},
        {QStringLiteral("1999 x"), QStringLiteral("1999"), {}},
        {QStringLiteral("2100"), std::nullopt, {"2100"}},
    };
    for (const Case& c : cases) EXPECT_EQ(mer::typedScanCodes(c.text), (TypedCodes{c.bad, c.codes})) << c.text.toStdString();
}

TEST(JobScanRecords, DefaultsAndComputedFields) {
    const JobScan bare = JobScan::fromJson(js(R"({"id": 12.7, "state": "", "tool": ""})"));
    EXPECT_EQ(bare.id, 12);
    EXPECT_EQ(bare.state, QStringLiteral("kept"));
    EXPECT_EQ(bare.source, QStringLiteral("typed"));
    EXPECT_EQ(bare.moment, QStringLiteral("received"));
    // An empty tool counts as no tool, whereas an empty state above falls back to its default.
    EXPECT_FALSE(bare.tool);
    EXPECT_FALSE(bare.odometer());

    const JobScan s = JobScan::fromJson(js(R"({"id": 3, "vehicle": {"odometer": 84200},
        "modules": [{"codes": [{"code": "U0100", "suffix": "87", "sure": null},
                               {"code": "P0420", "sure": false, "readAs": "PO42O", "mervane": {"title": ""}}]},
                    "x", {"name": "ABS", "key": "abs", "codes": [{"code": 1234, "mervane": {"title": "Wheel"}}]}],
        "data": [{"a": 1}, 2], "hasFile": true, "shown": "true"})"));
    // Without a unit the number stands alone; with one, as further down, a space and the unit
    // follow.
    EXPECT_EQ(s.odometer(), QStringLiteral("84200"));
    ASSERT_EQ(s.modules.size(), 2u);
    EXPECT_EQ(s.modules[0].key, QStringLiteral("obd"));
    // Joins the codes of all modules in their order: two from the first and one from ABS, as the
    // "x" between them is skipped.
    const auto codes = s.codes();
    ASSERT_EQ(codes.size(), 3u);
    // A null here counts as sure; only an explicit false takes that away, as with the next code.
    EXPECT_TRUE(codes[0].sure);
    EXPECT_EQ(codes[0].full(), QStringLiteral("U0100-87"));
    EXPECT_TRUE(codes[0].standard());
    EXPECT_EQ(codes[0].origin, QStringLiteral("report"));
    EXPECT_FALSE(codes[1].sure);
    // An explanation with an empty title counts as none.
    EXPECT_FALSE(codes[1].mervane);
    EXPECT_EQ(codes[2].code, QStringLiteral("1234"));
    // The number 1234 has become text, but without the leading letter of a code like U0100 it is
    // not a standard one.
    EXPECT_FALSE(codes[2].standard());
    EXPECT_EQ(codes[2].mervane->title, QStringLiteral("Wheel"));
    EXPECT_EQ(s.data.size(), 1u);
    EXPECT_TRUE(s.hasFile);
    EXPECT_FALSE(s.shown);
    EXPECT_EQ(JobScan::fromJson(js(R"({"vehicle": {"odometer": 84200, "odometerUnit": "km"}})")).odometer(),
              QStringLiteral("84200 km"));
    // An odometer given as text is not shown, even though it holds a number.
    EXPECT_FALSE(JobScan::fromJson(js(R"({"vehicle": {"odometer": "84200"}})")).odometer());
    // The fraction is cut off: rounding would have given 84201.
    EXPECT_EQ(JobScan::fromJson(js(R"({"vehicle": {"odometer": 84200.6, "odometerUnit": "km"}})")).odometer(),
              QStringLiteral("84200 km"));
}

TEST(JobScanRecords, ComparisonAndListing) {
    EXPECT_FALSE(mer::ScanCompare::fromJson(js("[]")).any());
    EXPECT_TRUE(mer::ScanCompare::fromJson(js(R"({"after": true})")).any());
    // Codes that have gone don't count by themselves; any() stays false until something like the
    // "after" flag above is set.
    EXPECT_FALSE(mer::ScanCompare::fromJson(js(R"({"gone": [{"code": "P0420"}]})")).any());
    const auto list = mer::JobScans::fromJson(js(R"({"data": [{"id": 1}, {"id": 2}], "open": true,
        "compare": {"arrival": true, "new": [{"code": "P0300", "mervane": {"title": "Misfire"}}]}})"));
    EXPECT_EQ(list.scans.size(), 2u);
    EXPECT_TRUE(list.open);
    EXPECT_EQ(list.moment, QStringLiteral("received"));
    ASSERT_EQ(list.compare.newCodes.size(), 1u);
    EXPECT_EQ(list.compare.newCodes[0].mervane->title, QStringLiteral("Misfire"));
    // The scan is the one part a reading can't do without. A missing "report", in contrast, counts
    // as true.
    EXPECT_THROW(mer::ScanReading::fromJson(js(R"({"report": false})")), mer::FormatError);
    const auto reading = mer::ScanReading::fromJson(js(R"({"scan": {"state": "draft"}, "read": "unreadable", "ai": "failed"})"));
    EXPECT_TRUE(reading.report);
    EXPECT_EQ(reading.scan.state, QStringLiteral("draft"));
    EXPECT_EQ(reading.read, QStringLiteral("unreadable"));
}

struct JobScansApiTest : diagtest::ServiceFixture {
    mer::JobScansApi calls{api, mer::noDesk()};
};

TEST_F(JobScansApiTest, PathsAndBodies) {
    // One answer has to serve all seven calls. The "scan" member is there for readScanText, which
    // throws without it, as the end of this test shows.
    http.setFallback(FakeAnswer::json(200, js(R"({"id": 9, "scan": {"id": 9}})")));
    rt::waitFor(calls.jobScans(41));
    rt::waitFor(calls.addTypedScan(41, {QStringLiteral("P0171")}, QStringLiteral("after"), false));
    // The fourth argument says that the tool found no codes. It is sent as "none" only when true,
    // and the tool name only when given; the first typed scan therefore has neither in its body.
    rt::waitFor(calls.addTypedScan(41, {}, QStringLiteral("received"), true, QStringLiteral("Tool X")));
    rt::waitFor(calls.readScanText(41, QStringLiteral("P0171 found"), QStringLiteral("after")));
    // The extra codes come before the kept ones in the arguments, but the body names "keep" first.
    // Both are lists of texts, so swapping them would still compile.
    rt::waitFor(calls.confirmScan(41, 9, {QStringLiteral("P0300")}, {QStringLiteral("0.2")}, QStringLiteral("after"), true));
    rt::waitFor(calls.dropScan(41, 9));
    rt::waitFor(calls.addAdapterScan(41, js(R"({"source": "phone_adapter"})")));
    const auto& r = http.requests();
    ASSERT_EQ(r.size(), 7);
    EXPECT_EQ(r[0].method + " " + target(r[0]).toUtf8(), "GET /api/v1/shop/jobs/41/scans");
    EXPECT_EQ(rt::dumpJson(bodyOf(r[1])), R"({"source":"typed","codes":["P0171"],"moment":"after","shown":false})");
    EXPECT_EQ(rt::dumpJson(bodyOf(r[2])),
              R"({"source":"typed","codes":[],"none":true,"moment":"received","tool":"Tool X","shown":false})");
    EXPECT_EQ(r[3].method + " " + target(r[3]).toUtf8(), "POST /api/v1/shop/jobs/41/scans/read");
    EXPECT_EQ(rt::dumpJson(bodyOf(r[3])), R"({"text":"P0171 found","moment":"after"})");
    EXPECT_EQ(r[4].method + " " + target(r[4]).toUtf8(), "PUT /api/v1/shop/jobs/41/scans/9");
    EXPECT_EQ(rt::dumpJson(bodyOf(r[4])), R"({"keep":["0.2"],"extra":["P0300"],"moment":"after","shown":true})");
    EXPECT_EQ(r[5].method + " " + target(r[5]).toUtf8(), "DELETE /api/v1/shop/jobs/41/scans/9");
    // The adapter's document goes out as the body just as it was passed in.
    EXPECT_EQ(rt::dumpJson(bodyOf(r[6])), R"({"source":"phone_adapter"})");

    // A 200 answer is not enough: without a scan in it the reading fails as a format error and not
    // as an API one.
    http.setFallback(FakeAnswer::json(200, js(R"({"read": "text"})")));
    EXPECT_THROW(rt::waitFor(calls.readScanText(41, QStringLiteral("x"), QStringLiteral("after"))), mer::FormatError);
}

TEST_F(JobScansApiTest, FileCallsAndTheRunner) {
    int runs = 0;
    // The optional third argument is a runner that gets the request as a function and decides when
    // to call it. This one counts and passes it on. It holds runs by reference, so runs has to
    // outlive it.
    mer::JobScansApi counted{api, mer::noDesk(), [&runs](mer::AuthedRequest request) {
                                 ++runs;
                                 return request();
                             }};
    // A file comes back as raw bytes and is not read as JSON.
    http.setFallback(FakeAnswer::status(200, "PDFDATA"));
    EXPECT_EQ(rt::waitFor(counted.scanFile(41, 9)), QByteArray("PDFDATA"));
    EXPECT_EQ(target(http.requests().back()), QStringLiteral("/api/v1/shop/jobs/41/scans/9/file"));
    EXPECT_EQ(http.requests().back().headerTimeout, std::chrono::milliseconds(60000));
    http.setFallback(FakeAnswer::json(200, js(R"({"scan": {"id": 5}, "ai": "read"})")));
    const auto reading = rt::waitFor(counted.readScanFile(41, "bytes", QStringLiteral("report.pdf"), true, QStringLiteral("after")));
    EXPECT_EQ(reading.scan.id, 5);
    const auto& upload = http.requests().back();
    EXPECT_EQ(target(upload), QStringLiteral("/api/v1/shop/jobs/41/scans/read"));
    // Reading a file is given twice as long as fetching one, 120 seconds against 60.
    EXPECT_EQ(upload.headerTimeout, std::chrono::milliseconds(120000));
    // In a multipart body a blank line parts the headers of a field from its value, hence the two
    // line ends before "after".
    EXPECT_TRUE(upload.body.contains("name=\"moment\"\r\n\r\nafter"));
    EXPECT_TRUE(upload.body.contains("name=\"ai\"\r\n\r\n1"));
    EXPECT_TRUE(upload.body.contains("filename=\"report.pdf\""));
    // One run for the fetch and one for the upload: both file calls go through the runner, exactly
    // once each.
    EXPECT_EQ(runs, 2);
    rt::waitFor(counted.readScanFile(41, "bytes", QStringLiteral("r.txt"), false, QStringLiteral("after")));
    // With the flag false the field is left out altogether and not sent as 0.
    EXPECT_FALSE(http.requests().back().body.contains("name=\"ai\""));
}

}  // namespace job_scans_test
