// Adding a scan to a job: typed codes kept at once, pasted text and files
// read by the service and reviewed, and the input that never leaves the screen.
#include "lib/core/diagnosis/job_scans.h"
#include "lib/ui/jobscan/add_job_scan_screen.h"
#include "lib/ui/jobscan/job_scan_screen.h"
#include "tests/support/odd_files.h"
#include "tests/ui/jobscan/jobscan_rig.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tk::testing;
using jstest::js;
using mer::AddJobScanScreen;

namespace {

// Opens the add-scan screen as a pushed page, works it by widget key and checks the requests that
// reached two faked routes, one that keeps typed codes and one that reads text or files. Each Add
// owns a fresh rig, so nothing carries over from one case to the next. Where a route is needed, it
// is set once the screen is up and before the tap that sends. The page's result is tracked, which
// lets a test tell a screen that is still open from one that closed with true.
const char* kTyped = "POST /shop/jobs/7/scans";
const char* kRead = "POST /shop/jobs/7/scans/read";

// Holds the rig and the pushed page's result together. The result is optional because the push
// needs a context, which exists only after the rig has started and shown its first page.
struct Add {
    jstest::Rig r;
    // The outer Pending is not done while the page is open. The inner optional holds the value the
    // page closed with.
    std::optional<Pending<std::optional<bool>>> result;

    explicit Add(QString moment = QStringLiteral("after")) {
        r.start();
        // The plain home page gives the push a context to start from and leaves a page underneath
        // when the add screen closes.
        r.show(tk::Scaffold({.body = tk::Text("home", {.key = "anchor"})}));
        result.emplace(track(tk::Navigator::push<bool>(r.t.first(find::byKey("anchor")),
                                                       tk::pageRoute<bool>(AddJobScanScreen({.job = 7, .moment = std::move(moment)})))));
        r.t.pumpAndSettle();
    }
    WidgetTester& t() { return r.t; }
    // Returns an empty string when no notice is shown, so comparing it with an expected message
    // also catches a missing notice. The key sits on a wrapper, hence the search for the Text
    // inside it.
    QString said() { return t().exists(find::byKey("js-said")) ? t().text(find::descendant(find::byKey("js-said"), find::byType<tk::Text>())) : QString(); }
};

// The extra text lands after the closing brace of "scan", inside the outer object, so it must
// begin with a comma. For example, `, "ai": "read"` gives {"scan": {...}, "ai": "read"}, and the
// empty default still leaves valid JSON.
rt::Json reading(const char* extra = "") {
    return js((std::string(R"({"scan": {"id": 55, "state": "draft", "source": "tool_report", "modules": []})") + extra + "}").c_str());
}

TEST(AddJobScan, TypedCodesAreKeptAtOnce) {
    Add a;
    a.r.route(kTyped, mtest::FakeAnswer::json(201, js(R"({"id": 9, "source": "typed"})")));
    // The moment handed to the screen is the one selected at first; the next tap replaces it with
    // delivery.
    EXPECT_EQ(a.t().selected(find::byKey("js-moment-after")), true);
    a.t().tap(find::byKey("js-moment-delivery"));
    a.t().tap(find::byKey("js-how-typed"));
    a.t().pump();
    // Mixes lower case, a suffix, a plain comma, an Arabic comma (U+060C) and a repeated code.
    // Four pieces become P0171, U0100-87 and B1234: upper case, in typed order, with the second
    // p0171 dropped.
    a.t().enterText(find::byKey("js-codes"), QString::fromUtf8("p0171, u0100-87 \u060C B1234 p0171"));
    a.t().enterText(find::byKey("js-tool"), "  Autel MK808 ");
    a.t().tap(find::byKey("js-typed-keep"));
    a.t().pumpAndSettle();
    ASSERT_EQ(a.r.requests(kTyped).size(), 1u);
    const rt::Json body = jstest::bodyOf(a.r.requests(kTyped)[0]);
    // The whole body is compared, so an unexpected extra field fails as well. The tool name
    // arrives without its outer spaces.
    EXPECT_EQ(body, js(R"({"source": "typed", "codes": ["P0171", "U0100-87", "B1234"], "moment": "delivery",
                          "tool": "Autel MK808", "shown": false})"));
    ASSERT_TRUE(a.result->done());
    EXPECT_EQ(a.result->value(), std::optional<bool>(true));
    EXPECT_EQ(a.t().snackText(), jstest::en().jsKept());
}

TEST(AddJobScan, NoCodesAndTheChecksBeforeSending) {
    const auto& l = jstest::en();
    {
        Add a;
        a.r.route(kTyped, mtest::FakeAnswer::json(201, js(R"({"id": 9})")));
        a.t().tap(find::byKey("js-how-typed"));
        a.t().pump();
        a.t().tap(find::byKey("js-typed-keep"));
        a.t().pump();
        EXPECT_EQ(a.said(), l.jsEmpty());
        // A code followed by a lone 87 is refused, and the message names just the piece at fault.
        // With a dash, as in U0100-87, the same digits pass as a suffix.
        a.t().enterText(find::byKey("js-codes"), "P0171 87");
        a.t().tap(find::byKey("js-typed-keep"));
        a.t().pump();
        EXPECT_EQ(a.said(), l.jsBadCode("87"));
        // Ticked "no codes" while the disabled field still holds a bad piece: still refused.
        a.t().tap(find::byKey("js-none"));
        a.t().pump();
        EXPECT_FALSE(a.t().enabled(find::byKey("js-codes")));
        a.t().tap(find::byKey("js-typed-keep"));
        a.t().pump();
        EXPECT_EQ(a.said(), l.jsBadCode("87"));
        // Covers all three taps above. The route would have answered, so an empty list means the
        // screen held the input back.
        EXPECT_TRUE(a.r.requests(kTyped).empty());
    }
    {
        // Starts from a fresh screen, because text left in the codes field would block the save
        // even with "no codes" ticked.
        Add a;
        a.r.route(kTyped, mtest::FakeAnswer::json(201, js(R"({"id": 9})")));
        a.t().tap(find::byKey("js-how-typed"));
        a.t().pump();
        a.t().tap(find::byKey("js-none"));
        a.t().pump();
        a.t().tap(find::byKey("js-typed-keep"));
        a.t().pumpAndSettle();
        ASSERT_EQ(a.r.requests(kTyped).size(), 1u);
        const rt::Json body = jstest::bodyOf(a.r.requests(kTyped)[0]);
        EXPECT_EQ(body["codes"], js("[]"));
        EXPECT_EQ(body["none"], true);
        // A tool field left untouched is omitted from the body instead of being sent as an empty
        // string.
        EXPECT_FALSE(body.contains("tool"));
    }
}

TEST(AddJobScan, PastedTextIsReadThenReviewedAndTheScreenCloses) {
    Add a;
    const auto& l = jstest::en();
    a.r.route(kRead, mtest::FakeAnswer::json(200, reading(R"(, "read": "not_run", "ai": "read")")));
    a.t().tap(find::byKey("js-how-paste"));
    a.t().pump();
    // Spaces and line breaks alone count as empty, so nothing is sent.
    a.t().enterText(find::byKey("js-text"), "  \n ");
    a.t().tap(find::byKey("js-read"));
    a.t().pump();
    EXPECT_EQ(a.said(), l.jsEmpty());
    EXPECT_TRUE(a.r.requests(kRead).empty());

    a.t().enterText(find::byKey("js-text"), "\n\nLaunch report\nP0171 System too lean");
    a.t().tap(find::byKey("js-read"));
    a.t().pumpAndSettle();
    ASSERT_EQ(a.r.requests(kRead).size(), 1u);
    // The text goes out exactly as pasted, leading blank lines included.
    EXPECT_EQ(jstest::bodyOf(a.r.requests(kRead)[0]), js(R"({"text": "\n\nLaunch report\nP0171 System too lean", "moment": "after"})"));
    // The review of the read scan, with the notes joined by one space.
    EXPECT_EQ(a.t().text(find::byKey("js-reading-said")), l.jsNoReader() + " " + l.jsAiDone());
    // The add screen is still waiting beneath the review, so its own result is not there yet.
    EXPECT_FALSE(a.result->done());
    // Leaving the review with the back action still closes the add screen with true.
    a.t().back();
    a.t().pumpAndSettle();
    ASSERT_TRUE(a.result->done());
    EXPECT_EQ(a.result->value(), std::optional<bool>(true));
}

TEST(AddJobScan, ReadingNotes) {
    const auto& l = jstest::en();
    struct Case {
        const char* answer;
        std::optional<QString> message;
    };
    // The note on the reading comes first and the AI note second, joined by one space. An
    // unreadable text gives that note alone, even though report is false too. A reading with
    // nothing to say gives nullopt, not an empty string.
    const Case cases[] = {
        {"", std::nullopt},
        {R"(, "read": "unreadable", "report": false)", l.jsUnreadable()},
        {R"(, "report": false, "ai": "failed")", l.jsNotReport() + " " + l.jsAiFailed()},
        {R"(, "ai": "read")", l.jsAiDone()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mer::readingMessage(l, mer::ScanReading::fromJson(reading(c.answer))), c.message) << c.answer;
}

TEST(AddJobScan, FilesUpToEightMebibytesAreSent) {
    // Tests both sides of the limit: a file of exactly the maximum size is sent, and one byte more
    // is refused.
    for (const qsizetype size : {mer::kMaxScanFileBytes, mer::kMaxScanFileBytes + 1}) {
        Add a;
        a.r.route(kRead, mtest::FakeAnswer::json(200, reading()));
        a.r.fakes->files->next = tk::ChosenFile{.name = "report.pdf", .bytes = QByteArray(size, 'x')};
        a.t().tap(find::byKey("js-how-file"));
        a.t().pumpAndSettle();
        // The picker is asked for bare extensions, without dots.
        EXPECT_EQ(a.r.fakes->files->asked.back(), (QStringList{"pdf", "jpg", "jpeg", "png", "webp"}));
        if (size == mer::kMaxScanFileBytes) {
            ASSERT_EQ(a.r.requests(kRead).size(), 1u);
            const QByteArray sent = a.r.requests(kRead)[0].body;
            EXPECT_TRUE(sent.contains("filename=\"report.pdf\""));
            EXPECT_TRUE(sent.contains("name=\"moment\""));
            // The multipart body carries the file and the moment, but no ai part when nobody has
            // chosen one.
            EXPECT_FALSE(sent.contains("name=\"ai\""));
            EXPECT_TRUE(a.t().exists(find::byType<mer::JobScanScreen>()));
        } else {
            EXPECT_TRUE(a.r.requests(kRead).empty());
            EXPECT_EQ(a.said(), jstest::en().impFileTooLarge());
        }
    }
}

// A report picked as a file or a photo is read within the same limit; a
// pipe, a device or a huge file is refused unread.
TEST(AddJobScan, PickedReportsAreReadWithinTheLimitOrRefusedByName) {
    QTemporaryDir dir;
    const QDir at(dir.path());
    const auto& l = jstest::en();
    struct Case {
        const char* way;
        QString path;
        QString text;
    };
    // The first file is 2 << 30 = 2147483648 bytes long. The 2 is widened to qint64 before the
    // shift, as the result does not fit a 32-bit int. The last path was never created, which
    // stands for a picture that has gone by the time it is read.
    const Case cases[] = {
        {"js-how-file", mtest::sparseFile(at, QStringLiteral("huge.pdf"), qint64(2) << 30), l.impFileTooLarge()},
        {"js-how-file", mtest::fifoFile(at, QStringLiteral("pipe.pdf")), l.impNotAFile()},
        {"js-how-gallery", mtest::linkToZero(at, QStringLiteral("zero.jpg")), l.impNotAFile()},
        {"js-how-camera", at.filePath(QStringLiteral("gone.jpg")), l.impFileUnreadable()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        ASSERT_FALSE(c.path.isEmpty());
        Add a;
        a.r.route(kRead, mtest::FakeAnswer::json(200, reading()));
        // Both fakes get the path, since the button under test decides which of them is asked.
        a.r.fakes->files->nextPath = c.path;
        a.r.fakes->pictures->nextPath = c.path;
        a.t().tap(find::byKey(QString::fromLatin1(c.way)));
        a.t().pumpAndSettle();
        EXPECT_TRUE(a.r.requests(kRead).empty());
        EXPECT_EQ(a.said(), c.text);
        // Wrapping the key in a QByteArray compares the characters; two plain char pointers would
        // be compared by address.
        const std::vector<qint64>& limits = QByteArray(c.way) == "js-how-file" ? a.r.fakes->files->limits : a.r.fakes->pictures->limits;
        // One recorded limit shows that the picker was asked once, and the value shows that the
        // screen passed its own maximum on.
        ASSERT_EQ(limits.size(), 1u);
        EXPECT_EQ(limits.back(), mer::kMaxScanFileBytes);
    }
}

TEST(AddJobScan, AGivenUpPickerSaysNothingAndAFailedCallKeepsTheWay) {
    Add a;
    // The fake has no picture to hand over, which is how a picker closed without a choice looks to
    // the screen.
    a.t().tap(find::byKey("js-how-gallery"));
    a.t().pumpAndSettle();
    EXPECT_EQ(a.r.fakes->pictures->asked.size(), 1u);
    EXPECT_FALSE(a.t().exists(find::byKey("js-said")));

    a.r.h.service.offline = true;
    a.t().tap(find::byKey("js-how-paste"));
    a.t().pump();
    a.t().enterText(find::byKey("js-text"), "P0171");
    a.t().tap(find::byKey("js-read"));
    a.t().pumpAndSettle();
    EXPECT_EQ(a.said(), jstest::en().errOffline());
    // After the failed call the pasted text and the read button are still there, so the user can
    // try again without pasting anew.
    EXPECT_EQ(a.t().controller(find::byKey("js-text"))->text(), "P0171");
    EXPECT_TRUE(a.t().exists(find::byKey("js-read")));
    EXPECT_FALSE(a.result->done());
}

}  // namespace
