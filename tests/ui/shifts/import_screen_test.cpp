// The document import: refusals before upload, the AI switch, the reading of
// an invoice and of a report's codes with their corrections, and the
// confirmation.
#include "lib/ui/transfer/import_screen.h"
#include "tests/support/odd_files.h"
#include "tests/ui/shifts/shift_rig.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tk::testing;

namespace import_screen_test {

using mtest::FakeAnswer;
using mtest::ShiftRig;
using mtest::texts;

// Drives the import screen against scripted service routes and fake pickers, then checks what the
// screen shows and what it sends. A test builds the rig, may swap a route or an answer, calls
// open() and then pickFile(), which hands over a file and lets the upload finish. The upload route
// counts requests and keeps the last body, and the confirm route keeps the codes it was sent. Both
// handlers capture the rig and read its answers when a request arrives, so a changed answer counts
// from the next request, and the rig must stay where it was built.
struct ImportRig : ShiftRig {
    explicit ImportRig(mer::ImportScreenArgs args = {}) {
        signIn();
        h.service.routes["POST /vehicles/v1/attachments"] = [this](const rt::HttpRequest& q) {
            ++uploads;
            lastUpload = q.body;
            return FakeAnswer::json(201, attachment);
        };
        h.service.routes["POST /vehicles/v1/attachments/a1/confirm-codes"] = [this](const rt::HttpRequest& q) {
            confirmed = rt::Json::parse(q.body.toStdString());
            return FakeAnswer::json(200, events);
        };
        // The arguments are kept for open() and the screen is not shown yet, so a test can still
        // change routes and answers first.
        showArgs = std::move(args);
    }
    void open() {
        show(std::make_shared<mer::ImportScreen>(showArgs));
        t.pump();
    }
    // Queues the file that the fake picker returns, then presses the button the owner would press.
    // The queue must be filled before the tap, because the tap starts the read. The settle lets
    // the upload and its answer finish, so a caller can check the screen and the counters on the
    // next line.
    void pickFile(const char* name, QByteArray bytes) {
        fakes->files->next = tk::ChosenFile{QString::fromLatin1(name), std::move(bytes)};
        tapKey("import-file");
        settle();
    }
    mer::ImportScreenArgs showArgs;
    // The default answer covers both kinds of code. The first was read cleanly on page 2, while
    // the second has the letter O where P0420 has a zero and carries a suggestion.
    rt::Json attachment{{"id", "a1"}, {"kind", "report"}, {"ocrStatus", "analyzed"}, {"fileAnalyzed", true}, {"originalName", "report.pdf"},
                        {"extracted", {{"codes", rt::Json::array({{{"raw", "P0301"}, {"code", "P0301"}, {"page", 2}},
                                                                  {{"raw", "PO420"}, {"code", "PO420"}, {"suggestion", {{"correctedCode", "P0420"}}}}})}}}};
    // One event comes back even when two codes are confirmed, which lets a test tell the count in
    // the answer from the count in the request.
    rt::Json events{{"events", rt::Json::array({{{"id", "e1"}, {"type", "dtc"}, {"origin", "document"}, {"code", "P0301"}, {"readings", {{"document", {{"page", 2}}}}}}})}};
    rt::Json confirmed;
    QByteArray lastUpload;
    int uploads = 0;
};

TEST(ImportScreenView, FilesTooLargeOrOfAnotherTypeAreRefusedBeforeUpload) {
    ImportRig r;
    r.open();
    // The limit of 8 MiB is 8,388,608 bytes, so 9,000,000 is over it. The name ends in an accepted
    // extension, which leaves the size as the reason for the refusal.
    r.pickFile("big.pdf", QByteArray(9'000'000, 'x'));
    EXPECT_EQ(r.shown("import-error"), texts().impFileTooLarge());
    // Small enough to send and even holding a code, this file is refused for its type alone.
    r.pickFile("notes.txt", QByteArray("P0301"));
    EXPECT_EQ(r.shown("import-error"), texts().errUploadInvalid());
    EXPECT_EQ(r.uploads, 0);
    EXPECT_EQ(r.fakes->files->asked.back(), mer::ImportScreen::extensions());
    // The limit itself is still accepted. This upload must also clear the message left by the
    // refusal before it.
    r.pickFile("edge.pdf", QByteArray(mer::ImportScreen::kMaxBytes, 'x'));
    EXPECT_EQ(r.uploads, 1) << "8 MiB exactly is uploaded";
    EXPECT_FALSE(r.t.exists(find::byKey("import-error")));
}

// The file and the photo buttons read what was picked within the screen's
// limit: what is too large, no file or unreadable is named and not sent.
TEST(ImportScreenView, PickedFilesAreReadWithinTheLimitOrRefusedByName) {
    ImportRig r;
    r.open();
    QTemporaryDir dir;
    const QDir at(dir.path());
    struct Case {
        const char* what;
        const char* button;
        QString path;
        QString text;
    };
    const Case cases[] = {
        {"a sparse PDF of 2 GiB", "import-file", mtest::sparseFile(at, QStringLiteral("huge.pdf"), qint64(2) << 30), texts().impFileTooLarge()},
        {"a pipe", "import-file", mtest::fifoFile(at, QStringLiteral("pipe.pdf")), texts().impNotAFile()},
        {"a link to /dev/zero", "import-file", mtest::linkToZero(at, QStringLiteral("zero.pdf")), texts().impNotAFile()},
        {"gone", "import-file", at.filePath(QStringLiteral("gone.pdf")), texts().impFileUnreadable()},
        {"a photo that is a pipe", "import-gallery", mtest::fifoFile(at, QStringLiteral("pipe.jpg")), texts().photoNotAFile()},
        {"a photo of 2 GiB", "import-camera", mtest::sparseFile(at, QStringLiteral("huge.jpg"), qint64(2) << 30), texts().photoTooLarge()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.path.isEmpty());
        // Both fake pickers get the path, so the same loop body serves whichever button the case
        // presses. The expected words still differ: a pipe has one text for files and another for
        // photos.
        r.fakes->files->nextPath = c.path;
        r.fakes->pictures->nextPath = c.path;
        r.tapKey(c.button);
        r.settle();
        EXPECT_EQ(r.shown("import-error"), c.text);
    }
    EXPECT_EQ(r.fakes->files->limits.back(), mer::ImportScreen::kMaxBytes);
    // Checked once after the loop, the counter covers the six cases together.
    EXPECT_EQ(r.uploads, 0);
}

TEST(ImportScreenView, TheAiSwitchIsOffNamesTheProviderAndIsSentOnlyWhileAvailable) {
    ImportRig r;
    r.open();
    EXPECT_FALSE(r.t.exists(find::byKey("import-ai"))) << "the assistant is off";
    r.h.service.routes["GET /me/ai"] = [](const rt::HttpRequest&) { return FakeAnswer::json(200, {{"available", true}, {"provider", "Lumen"}}); };
    // The quota is fetched while the screen is already open, so the switch has to appear without
    // the screen being opened again.
    r.h.run(r.h.app->aiQuota());
    r.t.pump();
    ASSERT_TRUE(r.t.exists(find::byKey("import-ai")));
    EXPECT_EQ(r.t.selected(find::byKey("import-ai")), std::optional<bool>(false));
    EXPECT_TRUE(r.t.exists(find::text(texts().impAiReadHint(QStringLiteral("Lumen")))));
    r.pickFile("a.jpg", QByteArray("jpeg"));
    // The flag is looked for as a form field in the raw request body. With the switch off the
    // field is left out, not sent with a false value.
    EXPECT_FALSE(r.lastUpload.contains("name=\"ai\"")) << "off by default";
    r.tapKey("import-ai");
    r.pickFile("a.jpg", QByteArray("jpeg"));
    EXPECT_TRUE(r.lastUpload.contains("name=\"ai\""));
    // Switched off on the server meanwhile: sent without the flag.
    r.h.service.routes["GET /me/ai"] = [](const rt::HttpRequest&) { return FakeAnswer::json(200, {{"available", false}}); };
    r.h.run(r.h.app->aiQuota());
    // The switch was ticked earlier and not tapped since, so the field can be absent here only
    // because the assistant is no longer available.
    r.pickFile("a.jpg", QByteArray("jpeg"));
    EXPECT_FALSE(r.lastUpload.contains("name=\"ai\""));
}

TEST(ImportScreenView, CodesAreOfferedWithTheirCorrectionNeverAppliedSilently) {
    ImportRig r;
    r.open();
    r.pickFile("report.pdf", QByteArray("%PDF"));
    ASSERT_TRUE(r.t.exists(find::byKey("import-status")));
    EXPECT_TRUE(r.t.exists(find::byKey("import-ocr-analyzed")));
    EXPECT_EQ(r.t.selected(find::byKey("import-code-0")), std::optional<bool>(true));
    EXPECT_TRUE(r.t.exists(descendantOf(find::byKey("import-code-1"), find::text(QStringLiteral("PO420")))));
    // Row and suggestion share an index. Row 0 has no suggestion in the answer and so gets no such
    // control.
    EXPECT_EQ(r.t.selected(find::byKey("import-suggest-1")), std::optional<bool>(false)) << "offered, not applied";
    EXPECT_FALSE(r.t.exists(find::byKey("import-suggest-0")));

    // A code typed by hand.
    r.tapKey("import-add-code");
    r.t.pumpAndSettle();
    // Spaces, lower case and two letters o stand in for careless typing. The attachment lists two
    // codes, so the suggestion expected at index 2 has to be worked out for the typed text.
    r.t.enterText(find::byKey("import-add-code-field"), QStringLiteral(" po3o1 "));
    r.tapKey("import-add-code-ok");
    r.t.pumpAndSettle();
    EXPECT_TRUE(r.t.exists(descendantOf(find::byKey("import-code-2"), find::text(texts().impCodeManual()))));
    EXPECT_TRUE(r.t.exists(find::byKey("import-suggest-2")));
    // A blank one adds nothing.
    r.tapKey("import-add-code");
    r.t.pumpAndSettle();
    r.t.enterText(find::byKey("import-add-code-field"), QStringLiteral("   "));
    r.tapKey("import-add-code-ok");
    r.t.pumpAndSettle();
    EXPECT_FALSE(r.t.exists(find::byKey("import-code-3")));

    // Taking the suggestion changes the code shown in row 1 from PO420 to P0420. The text as read
    // is kept beside it and goes out as "raw".
    r.tapKey("import-suggest-1");
    r.tapKey("import-code-2");  // untick the typed one
    EXPECT_TRUE(r.t.exists(descendantOf(find::byKey("import-code-1"), find::text(QStringLiteral("P0420")))));
    r.tapKey("import-confirm");
    r.settle();
    const rt::Json& sent = r.confirmed["codes"];
    // Three rows stand on the screen and the typed one is unticked, so two are sent, in the order
    // of the rows.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["code"], "P0301");
    EXPECT_EQ(sent[1]["code"], "P0420");
    EXPECT_EQ(sent[1]["raw"], "PO420");
    // Two codes went out, but the answer holds one event, and the message counts the events.
    EXPECT_EQ(r.shown("import-confirmed"), texts().impCodesConfirmed(1));
    EXPECT_TRUE(r.t.exists(find::byKey("import-event-e1")));
    EXPECT_FALSE(r.t.exists(find::byKey("import-confirm")));
    EXPECT_FALSE(r.t.enabled(find::byKey("import-code-0"))) << "frozen once confirmed";
}

TEST(ImportScreenView, WithEveryCodeUntickedNothingCanBeConfirmed) {
    ImportRig r;
    r.open();
    r.pickFile("report.pdf", QByteArray("%PDF"));
    // Codes start ticked, so one tap on each row leaves none chosen.
    r.tapKey("import-code-0");
    r.tapKey("import-code-1");
    EXPECT_FALSE(r.t.enabled(find::byKey("import-confirm")));
    // Switching the kind hides the results until the next upload.
    r.tapKey("import-kind-1");
    EXPECT_FALSE(r.t.exists(find::byKey("import-status")));
    EXPECT_FALSE(r.t.exists(find::byKey("import-codes")));
}

TEST(ImportScreenView, AnInvoiceShowsWhatWasFoundAndLeadsToTheRecordForm) {
    ImportRig r({.kind = QStringLiteral("invoice")});
    // Replaced before the upload, since the route reads this member when the request arrives. The
    // amount is a plain 85000 in the answer and is expected with a thousands separator and its
    // currency.
    r.attachment = {{"id", "a1"}, {"kind", "invoice"}, {"ocrStatus", "analyzed"}, {"fileAnalyzed", true},
                    {"extracted", {{"amounts", rt::Json::array({{{"amount", 85000}, {"currency", "IQD"}}})}, {"dates", rt::Json::array({"2024-03-02"})}, {"odometerKm", 120400}}}};
    r.open();
    EXPECT_EQ(r.t.selected(find::byKey("import-kind-1")), std::optional<bool>(true));
    r.pickFile("invoice.jpg", QByteArray("jpeg"));
    ASSERT_TRUE(r.t.exists(find::byKey("import-invoice")));
    EXPECT_TRUE(r.t.exists(find::text(texts().impInvoiceFound())));
    EXPECT_TRUE(r.t.exists(find::text(mer::ltrIsolate(QStringLiteral("85,000 IQD")))));
    r.tapKey("import-to-record");
    r.t.pumpAndSettle();
    // The import screen stays beneath the record form, so two routes are open and back() returns
    // to it.
    EXPECT_EQ(r.t.routes().size(), 2);

    // Swapping the answer does not touch the screen until the next pickFile(). This one has no
    // "extracted" part at all, which the screen must take as nothing found, with the way to the
    // record form still open.
    r.attachment = {{"id", "a2"}, {"kind", "invoice"}, {"ocrStatus", "unreadable"}};
    r.t.back();
    r.t.pumpAndSettle();
    r.pickFile("blank.jpg", QByteArray("jpeg"));
    EXPECT_TRUE(r.t.exists(find::text(texts().impInvoiceNothing())));
    EXPECT_TRUE(r.t.enabled(find::byKey("import-to-record")));
}

TEST(ImportScreenView, AFailedUploadIsShownInTheScreensWords) {
    ImportRig r;
    // This handler takes the place of the one that counts, so the rig's upload counter stays at 0
    // in this test.
    r.h.service.routes["POST /vehicles/v1/attachments"] = [](const rt::HttpRequest&) { return FakeAnswer::json(500, {{"error", {{"code", "internal"}}}}); };
    r.open();
    r.pickFile("report.pdf", QByteArray("%PDF"));
    ASSERT_TRUE(r.t.exists(find::byKey("import-error")));
    // Some text is required here, whatever its wording.
    EXPECT_FALSE(r.shown("import-error").isEmpty());
    EXPECT_TRUE(r.t.enabled(find::byKey("import-file"))) << "the owner can try again";
}

}  // namespace import_screen_test
