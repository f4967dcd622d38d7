/*
 * Opens attachments and a PDF report in a mounted app and checks what the viewers show, with a
 * fake service answering the downloads. The fixture serves bytes under one route, starts the
 * harness, mounts a home page and opens the attachment from that page's context. The link function
 * yields the path of that same route, so the two must agree. The downloaded bytes then decide
 * between picture, PDF preview and broken note, while a failed download or missing link ends in
 * the error text. Tester and harness share one clock, so delays pass only as the test pumps.
 */
#include "lib/ui/kit/viewers.h"

#include "lib/ui/kit/format.h"
#include "tests/ui/kit/app_frame.h"
#include "tests/ui/kit/kit_test_support.h"
#include "toolkit/pictures/pictures.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <gtest/gtest.h>

using namespace tk::testing;

namespace mer {
namespace {

using kit_test::appOptions;
using kit_test::mountApp;

// A one-page PDF with a line of text.
QByteArray makePdf() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // Declared after the writer and so destroyed before it. Ending the painter completes the
        // document, and the block makes that happen before the bytes are returned.
        QPainter p(&writer);
        p.drawText(QPointF(200, 200), QStringLiteral("Invoice 42"));
    }
    return bytes;
}

class HomePage : public tk::StatelessWidget {
public:
    // The key is what the tests look up to get a context below the app for opening the viewer.
    HomePage() : tk::StatelessWidget(QStringLiteral("home")) {}
    tk::WidgetPtr build(tk::BuildContext&) const override { return tk::Scaffold({.body = tk::Text(QStringLiteral("home"))}); }
};

// The link the owner features would hand out: a file path on the service.
AttachmentLink linkTo(QString path) {
    // Both ids are ignored. The path lives in the closure and not in the coroutine's own frame, so
    // the closure has to outlast the task.
    return [path](QString, QString) -> rt::Task<QString> { co_return path; };
}

class Viewer : public ::testing::Test {
protected:
    void serve(const QByteArray& bytes) {
        // The handler keeps its own copy of the bytes, so a caller may pass a temporary.
        h.service.routes[QStringLiteral("GET /files/a1")] = [bytes](const rt::HttpRequest&) { return mtest::FakeAnswer::status(200, bytes); };
    }
    void open(std::optional<int> page = std::nullopt, bool settle = true) {
        h.start();
        mountApp(t, h, std::make_shared<HomePage>());
        // Opened from the home page's context, so the viewer lies on top of it and going back
        // leads there.
        shown.emplace(openAttachment(t.first(find::byKey("home")), QStringLiteral("car-1"), QStringLiteral("a1"), page,
                                     linkTo(QStringLiteral("/files/a1"))));
        if (settle)
            t.pumpAndSettle();
        else
            for (int i = 0; i < 3; ++i) t.pump();
    }

    WidgetTester t{appOptions()};
    // Built from the tester's clock, so it must stay declared after the tester.
    mtest::AppHarness h{t.clock()};
    // Empty until an attachment is opened; it is done once the viewer has been left.
    std::optional<Pending<void>> shown;
};

// All five bytes "%PDF-" have to stand at the very start: four are too few, and one leading "x" is
// enough to fail.
TEST(Viewers, PdfSignature) {
    struct Case {
        QByteArray bytes;
        bool pdf;
    };
    const Case cases[] = {{"%PDF", false}, {"%PDF-", true}, {"%PDX-1", false}, {"", false}, {"x%PDF-1.4", false}};
    for (const Case& c : cases) EXPECT_EQ(isPdf(c.bytes), c.pdf) << c.bytes.toStdString();
}

TEST_F(Viewer, APictureOpensZoomableUpToSixTimes) {
    serve(kit_test::pngOf(qRgb(200, 40, 40), 64, 48));
    open();
    EXPECT_TRUE(t.exists(find::text(QStringLiteral("Original file"))));
    ASSERT_TRUE(t.exists(find::byKey("attachment-image")));
    EXPECT_EQ(t.widget<tk::ZoomView>(find::byKey("attachment-image")).args.maxScale, 6);
    EXPECT_EQ(t.text(find::byKey("attachment-note")), QStringLiteral("The link is private and expires after 5 minutes."));
}

TEST_F(Viewer, APdfGoesToThePreviewAndThePageIsNamedLeftToRight) {
    serve(makePdf());
    // The document has a single page. The number 3 is checked only in the note, where it stands in
    // a left-to-right isolate after the sentence about the link.
    open(3);
    EXPECT_TRUE(t.exists(find::byKey("attachment-pdf")));
    EXPECT_FALSE(t.exists(find::byKey("attachment-image")));
    const QString note = t.text(find::byKey("attachment-note"));
    EXPECT_TRUE(note.endsWith(kit_test::enTexts().impDocPosition(QChar(0x2066) + QStringLiteral("3") + QChar(0x2069)))) << note.toStdString();
    EXPECT_TRUE(note.startsWith(QStringLiteral("The link is private and expires after 5 minutes. ")));
}

// One byte short of the signature, the answer is treated as a picture, and as it can't be decoded
// the broken note appears instead.
TEST_F(Viewer, TheFourSignatureBytesAloneAreABrokenPicture) {
    serve("%PDF");
    open();
    EXPECT_FALSE(t.exists(find::byKey("attachment-pdf")));
    EXPECT_EQ(t.text(find::byKey("attachment-broken")), QStringLiteral("Server error. Try again later."));
}

TEST_F(Viewer, AFailedDownloadOrAMissingLinkShowsTheErrorAndIsNotRetried) {
    open();  // no route: the service answers 404
    ASSERT_TRUE(t.exists(find::byKey("attachment-error")));
    EXPECT_FALSE(t.text(find::byKey("attachment-error")).isEmpty());
    // Counted after the first failure has settled. Comparing with this number, not with a fixed
    // one, shows that thirty more seconds add no request.
    const auto downloads = std::count(h.trace.begin(), h.trace.end(), QStringLiteral("GET /files/a1"));
    t.pump(rt::seconds(30));
    EXPECT_EQ(std::count(h.trace.begin(), h.trace.end(), QStringLiteral("GET /files/a1")), downloads);

    WidgetTester t2{appOptions()};
    mtest::AppHarness h2{t2.clock()};
    h2.start();
    // The viewer is mounted directly, with no link function among its arguments, and must reach
    // the same error text.
    mountApp(t2, h2, std::make_shared<AttachmentViewerScreen>(AttachmentViewerArgs{.vehicleId = QStringLiteral("car-1"),
                                                                                   .attachmentId = QStringLiteral("a1")}));
    t2.pumpAndSettle();
    EXPECT_TRUE(t2.exists(find::byKey("attachment-error")));
}

TEST_F(Viewer, LeavingBeforeTheDownloadEndsChangesNothing) {
    serve(kit_test::pngOf(qRgb(0, 0, 0)));
    h.start();
    // Set after the start, so that only later answers are held back. The viewer is left about 0.8
    // seconds in, well before the 5 seconds are over.
    h.service.delay = rt::seconds(5);  // every answer from now on
    mountApp(t, h, std::make_shared<HomePage>());
    shown.emplace(openAttachment(t.first(find::byKey("home")), QStringLiteral("car-1"), QStringLiteral("a1"), std::nullopt,
                                 linkTo(QStringLiteral("/files/a1"))));
    t.pump();
    t.pump(rt::milliseconds(400));
    EXPECT_TRUE(t.exists(find::byType<tk::CircularProgressIndicator>()));
    t.back();
    t.pump(rt::milliseconds(400));
    EXPECT_TRUE(shown->done());
    // Carries the clock past the moment the late answer arrives, when the viewer is already gone;
    // the home page must still be the only route.
    t.pump(rt::seconds(6));
    t.pump();
    EXPECT_EQ(t.routes(), QStringList{QStringLiteral("HomePage")});
}

TEST(PdfView, SharesThePassportUnderItsFileName) {
    WidgetTester t{appOptions()};
    mtest::AppHarness h{t.clock()};
    h.start();
    auto fakes = FakePlatform::make();
    const QByteArray pdf = makePdf();
    // The name given is just "en"; the screen makes the full file name for sharing from it. The
    // fake platform's services are passed in so that the shared file can be read back.
    mountApp(t, h, std::make_shared<PdfViewScreen>(PdfViewScreenArgs{.bytes = pdf, .name = QStringLiteral("en")}), fakes->services());
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::text(QStringLiteral("Passport report"))));
    EXPECT_TRUE(t.exists(find::byKey("pdf-preview")));
    t.tap(find::byKey("pdf-share"));
    t.pumpAndSettle();
    ASSERT_EQ(fakes->share->files.size(), 1u);
    EXPECT_EQ(fakes->share->files[0].name, QStringLiteral("Mervane-passport-en.pdf"));
    EXPECT_EQ(fakes->share->files[0].mimeType, QStringLiteral("application/pdf"));
    // The shared bytes must equal the ones passed in, not a PDF written anew from the preview.
    EXPECT_EQ(fakes->share->files[0].bytes, pdf);
}

}  // namespace
}  // namespace mer
