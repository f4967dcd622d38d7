// The review of one job scan: the ticks it starts with, the rows of its
// codes, what a save and a drop send, and the viewer of the original file.
#include "lib/core/diagnosis/job_scans.h"
#include "lib/ui/jobscan/job_scan_screen.h"
#include "lib/ui/jobscan/job_scan_words.h"
#include "tests/support/png_bytes.h"
#include "tests/ui/jobscan/jobscan_rig.h"

#include <QImage>
#include <functional>
#include <gtest/gtest.h>

using namespace tk::testing;
using jstest::js;
using mer::JobScan;
using mer::JobScanScreen;

namespace {

// A draft read from a report: P0171 read surely, 1A2B unsure (the report
// said 1A28), a typed U0100 with suffix 87, and the tool's readings.
JobScan draftScan() {
    // Codes are addressed as module.index, counted from zero: P0171 is 0.0, 1A2B is 0.1 and U0100
    // is 1.0. Widget keys and the keep list of a save both use these positions, so reordering the
    // data here changes what the tests below look for. The fields left out matter as well: a code
    // without "sure" counts as surely read.
    return JobScan::fromJson(js(R"({
        "id": 41, "state": "draft", "source": "tool_report", "moment": "received", "tool": "Scanmate S7",
        "hasFile": true,
        "vehicle": {"make": "Toyota", "model": "Camry", "year": 2019, "vin": "4T1BF1FK5CU123456", "odometer": 84200.6, "odometerUnit": "km"},
        "modules": [
          {"name": "Engine", "state": "ok", "codes": [
            {"code": "P0171", "status": "permanent", "statusText": "Permanent", "toolText": "System too lean, bank 1",
             "mervane": {"title": "Lean mixture", "urgency": "check_soon", "reviewed": true}},
            {"code": "1A2B", "sure": false, "readAs": "1A28"}]},
          {"key": "typed", "codes": [{"code": "U0100", "suffix": "87", "origin": "typed", "status": "pending", "statusText": "Pending, confirmed"}]}],
        "data": [{"name": "Battery", "value": 12.4, "unit": "V"}, {"name": "Coolant", "value": "88", "unit": "°C"}]})"));
}

// Pushes the review over a plain home page, so that a test can see whether the review is still
// open or has closed with a value.
struct Review {
    jstest::Rig r;
    std::optional<Pending<std::optional<bool>>> result;

    // With open set to false the review only shows the scan and offers no changes. The message is
    // a note from the reading step, shown on the review itself.
    explicit Review(JobScan scan, bool open = true, std::optional<QString> message = std::nullopt) {
        r.start();
        r.show(tk::Scaffold({.body = tk::Text("home", {.key = "anchor"})}));
        result.emplace(track(tk::Navigator::push<bool>(
            r.t.first(find::byKey("anchor")),
            tk::pageRoute<bool>(JobScanScreen({.job = 7, .scan = std::move(scan), .open = open, .message = std::move(message)})))));
        r.t.pumpAndSettle();
    }
};

TEST(JobScanWords, EveryValueAndTheFallbacks) {
    const auto& l = jstest::en();
    EXPECT_EQ(mer::jsSourceText(l, "phone_adapter"), l.jsSrcAdapter());
    EXPECT_EQ(mer::jsSourceText(l, "typed"), l.jsSrcTyped());
    EXPECT_EQ(mer::jsSourceText(l, "tool_report"), l.jsSrcReport());
    // An unknown source is worded as a report and, further down, an unknown moment as received. An
    // unknown status or state gives nullopt instead, so no wrong wording is shown for it.
    EXPECT_EQ(mer::jsSourceText(l, "else"), l.jsSrcReport());
    EXPECT_EQ(mer::jsMomentText(l, "after"), "After the repair");
    EXPECT_EQ(mer::jsMomentText(l, "delivery"), l.jsMomentDelivery());
    EXPECT_EQ(mer::jsMomentText(l, "later"), l.jsMomentReceived());
    // The expected words are written out in English here, so this also pins the translations
    // themselves and not just which one is picked.
    const std::pair<const char*, const char*> statuses[] = {{"current", "Current"}, {"pending", "Pending"}, {"history", "History"},
                                                            {"permanent", "Permanent"}, {"intermittent", "Intermittent"}};
    for (const auto& [status, text] : statuses) EXPECT_EQ(mer::jsStatusText(l, QString::fromLatin1(status)), QString::fromLatin1(text));
    EXPECT_EQ(mer::jsStatusText(l, QStringLiteral("stored")), std::nullopt);
    EXPECT_EQ(mer::jsStatusText(l, std::nullopt), std::nullopt);
    EXPECT_EQ(mer::jsModuleName(l, "security"), l.jsSecurity());
    EXPECT_EQ(mer::jsModuleName(l, "typed"), l.jsSystemTyped());
    EXPECT_EQ(mer::jsModuleName(l, "obd"), l.jsSystemNone());
    EXPECT_EQ(mer::jsStateText(l, QStringLiteral("no_answer")), l.jsStateNoAnswer());
    EXPECT_EQ(mer::jsStateText(l, QStringLiteral("odd")), std::nullopt);
}

TEST(JobScanScreen, ADraftShowsEachCodeAsItWasRead) {
    Review v(draftScan(), true, QStringLiteral("Read by the AI reader."));
    auto& t = v.r.t;
    const auto& l = jstest::en();
    EXPECT_EQ(t.text(find::byKey("js-reading-said")), "Read by the AI reader.");
    EXPECT_TRUE(t.exists(find::text(l.jsDraft())));  // the title
    EXPECT_TRUE(t.exists(find::byKey("js-read-note")));
    EXPECT_EQ(t.text(find::byKey("js-read-note")), l.jsDraftNote());
    EXPECT_TRUE(t.exists(find::byKey("js-original")));
    // The fraction is cut off, not rounded: 84200.6 becomes 84200, where rounding would give
    // 84201. U+2066 and U+2069 isolate the number and its unit, so they keep their left-to-right
    // order inside right-to-left text.
    EXPECT_EQ(t.text(find::byKey("js-odometer")), l.jsOdometer(QStringLiteral("\u206684200 km\u2069")));
    EXPECT_TRUE(t.text(find::byKey("js-car")).contains("4T1BF1FK5CU123456"));

    // P0171: ticked, one pill (the tool's words equal the status text), the tool's and the service's words.
    EXPECT_EQ(t.value(find::byKey("js-tick-0.0")), true);
    // The status "permanent" is worded the same as the tool's own text, so it is shown once. The
    // pending code below has a differing text and shows both, with a dot between.
    EXPECT_EQ(t.text(find::byKey("js-status-0.0")), "Permanent");
    EXPECT_TRUE(t.exists(find::byKey("js-tool-0.0")));
    EXPECT_TRUE(t.exists(find::textContaining("Scanmate S7")));
    EXPECT_TRUE(t.exists(find::byKey("js-mervane-0.0")));
    EXPECT_TRUE(t.exists(find::textContaining("Lean mixture")));
    // The entry is marked as reviewed, so the note for those that are not must be missing.
    EXPECT_FALSE(t.exists(find::textContaining(l.jsNotReviewed())));
    // 1A2B: not ticked, the read-as warning and the maker's-number note.
    EXPECT_EQ(t.value(find::byKey("js-tick-0.1")), false);
    // The text the report had comes first and the code it was taken for second, each isolated like
    // the odometer value.
    EXPECT_EQ(t.text(find::byKey("js-readas-0.1")), l.jsReadAs("\u20661A28\u2069", "\u20661A2B\u2069"));
    EXPECT_EQ(t.text(find::byKey("js-makers-0.1")), l.jsMakersTick());
    EXPECT_FALSE(t.exists(find::byKey("js-mervane-0.1")));
    // The typed U0100-87: no tick box, the typed note, its status with the tool's own words.
    EXPECT_FALSE(t.exists(find::byKey("js-tick-1.0")));
    EXPECT_TRUE(t.exists(find::text("U0100-87")));
    EXPECT_EQ(t.text(find::byKey("js-typed-1.0")), l.jsSrcTyped());
    EXPECT_TRUE(t.text(find::byKey("js-status-1.0")).startsWith("Pending · "));
    // U0100 has no entry from the service, so a note says so in its place, and the button to
    // explain the code is still offered.
    EXPECT_EQ(t.text(find::byKey("js-silent-1.0")), l.jsMervaneSilent());
    EXPECT_TRUE(t.exists(find::byKey("js-explain-1.0")));
    EXPECT_TRUE(t.exists(find::byKey("js-data")));
    EXPECT_TRUE(t.exists(find::byKey("js-extra")));
    EXPECT_EQ(t.text(find::byKey("js-keep")), l.jsKeep());
}

TEST(JobScanScreen, SavingSendsTheTicksAndTheExtraCodes) {
    // Each case changes the open review in its own way, then names the positions to be kept and
    // the extra codes expected in the saved body.
    struct Case {
        const char* name;
        std::function<void(WidgetTester&)> change;
        rt::Json keep, extra;
    };
    // The keep list holds positions and not the codes themselves. Unchanged, it is just 0.0: 0.1
    // starts unticked because it was read unsurely, and the typed 1.0 has no tick box and is not
    // listed. Extra codes are put into capitals, so p0300 is sent as P0300.
    const Case cases[] = {
        {"unchanged", [](WidgetTester&) {}, js(R"(["0.0"])"), js("[]")},
        {"unticked, one extra",
         [](WidgetTester& t) {
             t.tap(find::byKey("js-tick-0.0"));
             t.enterText(find::byKey("js-extra"), "p0300");
         },
         js("[]"), js(R"(["P0300"])")},
        {"ticked later",
         [](WidgetTester& t) {
             t.tap(find::byKey("js-tick-0.1"));
             t.tap(find::byKey("js-at-after"));
             t.tap(find::byKey("js-shown"));
         },
         js(R"(["0.0", "0.1"])"), js("[]")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Review v(draftScan());
        v.r.route("PUT /shop/jobs/7/scans/41", mtest::FakeAnswer::json(200, js(R"({"id": 41, "state": "kept"})")));
        c.change(v.r.t);
        // Lets the screen rebuild with the changes before the save is tapped.
        v.r.t.pump();
        v.r.t.tap(find::byKey("js-keep"));
        v.r.t.pumpAndSettle();
        ASSERT_EQ(v.r.requests("PUT /shop/jobs/7/scans/41").size(), 1u);
        const rt::Json body = jstest::bodyOf(v.r.requests("PUT /shop/jobs/7/scans/41")[0]);
        EXPECT_EQ(body["keep"], c.keep);
        EXPECT_EQ(body["extra"], c.extra);
        // The case is recognised by its name, so renaming it above means changing it here as well.
        // The other cases keep the draft's own moment, received, and leave shown at false.
        const bool changedMoment = QByteArrayView(c.name) == "ticked later";
        EXPECT_EQ(body["moment"], changedMoment ? "after" : "received");
        EXPECT_EQ(body["shown"], changedMoment);
        ASSERT_TRUE(v.result->done());
        // Closing with true tells the page underneath that something changed.
        EXPECT_EQ(v.result->value(), std::optional<bool>(true));
        EXPECT_EQ(v.r.t.snackText(), jstest::en().jsKept());
    }
}

TEST(JobScanScreen, AnExtraPieceThatIsNoCodeSendsNothing) {
    Review v(draftScan());
    v.r.route("PUT /shop/jobs/7/scans/41", mtest::FakeAnswer::json(200, js(R"({"id": 41})")));
    // P0300 is a proper code and 2019 is not. One bad piece holds back the whole save, and the
    // message names that piece.
    v.r.t.enterText(find::byKey("js-extra"), "P0300 2019");
    v.r.t.tap(find::byKey("js-keep"));
    v.r.t.pumpAndSettle();
    EXPECT_TRUE(v.r.requests("PUT /shop/jobs/7/scans/41").empty());
    EXPECT_EQ(v.r.t.text(find::byKey("js-error")), jstest::en().jsBadCode("2019"));
    EXPECT_FALSE(v.result->done());
}

TEST(JobScanScreen, AFailedSaveKeepsEveryChoice) {
    Review v(draftScan());
    // The answer carries a message of its own, and the review shows it word for word.
    v.r.route("PUT /shop/jobs/7/scans/41",
              mtest::FakeAnswer::json(422, js(R"({"error": {"code": "shop_says", "message": "The job is closed."}})")));
    // A tick that differs from the starting state, so the check after the failure can tell a kept
    // choice from a reset one.
    v.r.t.tap(find::byKey("js-tick-0.1"));
    v.r.t.tap(find::byKey("js-keep"));
    v.r.t.pumpAndSettle();
    EXPECT_EQ(v.r.t.text(find::byKey("js-error")), "The job is closed.");
    EXPECT_EQ(v.r.t.value(find::byKey("js-tick-0.1")), true);
    EXPECT_FALSE(v.result->done());
    // The button works again after the failure, so the same choices can be sent once more.
    EXPECT_TRUE(v.r.t.enabled(find::byKey("js-keep")));
}

TEST(JobScanScreen, AKeptScanSavesItsSureReportCodesAndAClosedJobOnlyShows) {
    JobScan kept = draftScan();
    // Changing just the state turns the same data into a scan that is already kept, so the
    // differences below come from the state alone.
    kept.state = QStringLiteral("kept");
    {
        Review v(kept);
        const auto& l = jstest::en();
        // A kept scan has no tick boxes and takes no extra codes. The save button remains, with
        // another label.
        EXPECT_FALSE(v.r.t.exists(find::byKey("js-tick-0.0")));
        EXPECT_FALSE(v.r.t.exists(find::byKey("js-extra")));
        EXPECT_EQ(v.r.t.text(find::byKey("js-keep")), l.save());
        EXPECT_EQ(v.r.t.text(find::byKey("js-read-note")), l.jsReadNote());
        EXPECT_EQ(v.r.t.text(find::byKey("js-makers-0.1")), l.jsMakersOwn());
        v.r.route("PUT /shop/jobs/7/scans/41", mtest::FakeAnswer::json(200, js(R"({"id": 41})")));
        v.r.t.tap(find::byKey("js-keep"));
        v.r.t.pumpAndSettle();
        ASSERT_EQ(v.r.requests("PUT /shop/jobs/7/scans/41").size(), 1u);
        // Without tick boxes the list is made from the scan: 0.0 was read surely and stays, 0.1
        // was unsure and is left out, and so is the typed 1.0.
        EXPECT_EQ(jstest::bodyOf(v.r.requests("PUT /shop/jobs/7/scans/41")[0])["keep"], js(R"(["0.0"])"));
    }
    {
        // The same kept scan on a closed job: the controls for moment, sharing, saving and
        // dropping go away, while the rows of codes are still shown.
        Review v(kept, false);
        for (const char* key : {"js-at-received", "js-shown", "js-keep", "js-drop", "js-extra"}) EXPECT_FALSE(v.r.t.exists(find::byKey(key))) << key;
        EXPECT_TRUE(v.r.t.exists(find::byKey("js-code-0.0")));
    }
}

TEST(JobScanScreen, AScanWithoutModulesSaysNoCodes) {
    // Without a state or modules the scan is not treated as a draft, so the wording of its source
    // appears where the draft wording would be. Having no codes is said outright instead of
    // leaving the page blank.
    Review v(JobScan::fromJson(js(R"({"id": 3, "source": "typed"})")));
    EXPECT_EQ(v.r.t.text(find::byKey("js-no-codes")), "No codes");
    EXPECT_FALSE(v.r.t.exists(find::byKey("js-read-note")));
    EXPECT_TRUE(v.r.t.exists(find::text(jstest::en().jsSrcTyped())));
}

TEST(JobScanScreen, DroppingAsksFirstAndAFailureStaysOnTheScreen) {
    Review v(draftScan());
    v.r.route("DELETE /shop/jobs/7/scans/41", mtest::FakeAnswer::status(204));
    v.r.t.tap(find::byKey("js-drop"));
    v.r.t.pumpAndSettle();
    v.r.t.tap(find::byKey("confirm-no"));
    v.r.t.pumpAndSettle();
    EXPECT_TRUE(v.r.requests("DELETE /shop/jobs/7/scans/41").empty());

    // The route is still set, so being offline is what makes this drop fail. The review has to
    // stay open with the reason shown.
    v.r.h.service.offline = true;
    v.r.t.tap(find::byKey("js-drop"));
    v.r.t.pumpAndSettle();
    v.r.t.tap(find::byKey("confirm-yes"));
    v.r.t.pumpAndSettle();
    EXPECT_FALSE(v.result->done());
    EXPECT_EQ(v.r.t.text(find::byKey("js-error")), jstest::en().errOffline());

    v.r.h.service.offline = false;
    v.r.t.tap(find::byKey("js-drop"));
    v.r.t.pumpAndSettle();
    v.r.t.tap(find::byKey("confirm-yes"));
    v.r.t.pumpAndSettle();
    // Of the three attempts one reached the route: the first was declined and the second was made
    // offline.
    EXPECT_EQ(v.r.requests("DELETE /shop/jobs/7/scans/41").size(), 1u);
    ASSERT_TRUE(v.result->done());
    // A drop closes the review with true, the same value as a save, so the caller cannot tell the
    // two apart by the result.
    EXPECT_EQ(v.result->value(), std::optional<bool>(true));
}

TEST(JobScanOriginal, PdfPictureOrNothingDecodable) {
    struct Case {
        QByteArray bytes;
        const char* shown;
    };
    const QByteArray png = mtest::pngBytes({4, 4}, Qt::red);
    // The first sample has the opening mark of a PDF but no document behind it, so it ends at the
    // same message as bytes that are no picture.
    const Case cases[] = {{QByteArray("%PDF"), "js-original-broken"}, {png, "js-original-image"}, {QByteArray("not a picture"), "js-original-broken"}};
    for (const Case& c : cases) {
        Review v(draftScan());
        // All three samples come with the same general content type, so what is shown depends on
        // the bytes and not on the header.
        v.r.route("GET /shop/jobs/7/scans/41/file", mtest::FakeAnswer::status(200, c.bytes, {{"content-type", "application/octet-stream"}}));
        v.r.t.tap(find::byKey("js-original"));
        v.r.t.pumpAndSettle();
        EXPECT_TRUE(v.r.t.exists(find::byKey(c.shown))) << c.shown;
        // The message is compared in the broken cases alone, since the picture has no text to
        // read.
        if (QByteArrayView(c.shown) == "js-original-broken") EXPECT_EQ(v.r.t.text(find::byKey(c.shown)), jstest::en().errServer());
    }
}

}  // namespace
