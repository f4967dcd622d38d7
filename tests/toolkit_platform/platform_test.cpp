// Platform services (through the recording fakes) and pictures.
#include "runtime/modules.h"
#include "toolkit/pictures/pdf_module.h"
#include "tests/support/odd_files.h"
#include "tests/support/png_bytes.h"
#include "toolkit/pictures/svg_cache.h"
#include "toolkit/testing/fake_services.h"
#include "toolkit/testing/tester_ext.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPdfWriter>
#include <QScopeGuard>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tk::testing;

namespace {
// With alpha set, the fill colour has an alpha of 0, so the whole picture is transparent. It then
// needs ARGB32, because RGB32 has no alpha channel to keep that in.
QByteArray png(int w, int h, bool alpha = false) {
    return mtest::pngBytes({w, h}, alpha ? QColor(255, 0, 0, 0) : QColor(200, 30, 30), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}
// Asks the image reader for the size stated in the encoded bytes, without decoding the pixels.
// This checks the file itself and not the width and height reported beside it. Bytes that are no
// picture give an invalid size.
QSize sizeOf(const QByteArray& bytes) {
    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    return QImageReader(&b).size();
}
// Hands the task to track, pumps the tester once and reads the result straight away. It therefore
// suits only tasks that can finish within a single pump, as the ones from the fakes do here.
template <typename T>
T run(WidgetTester& t, rt::Task<T> task) {
    auto p = track(std::move(task));
    t.pump();
    return p.value();
}
}  // namespace

TEST(Links, OnlyWebMailPhoneAndTheAppsOwnSchemeLeave) {
    struct Case {
        const char* url;
        bool allowed;
    };
    // The scheme is matched whatever its case, and a scheme alone is not enough: "https:" and
    // "tel:" are refused because nothing follows them.
    const Case cases[] = {
        {"https://wa.me/9647701234567?text=hi", true}, {"http://example.org/", true}, {"HTTPS://EXAMPLE.ORG", true},
        {"mailto:shop@example.org", true},            {"tel:+9647701234567", true},   {"mervane://car/42", true},
        {"https:", false},                             {"file:///etc/passwd", false},  {"javascript:alert(1)", false},
        {"data:text/html,hi", false},                  {"ftp://example.org/x", false}, {"intent://scan#Intent;end", false},
        {"tel:", false},                               {"", false},                    {"smb://host/share", false},
    };
    for (const auto& c : cases) EXPECT_EQ(tk::isAllowedLinkScheme(QUrl(QString::fromLatin1(c.url))), c.allowed) << c.url;

    WidgetTester t;
    t.pumpWidget(tk::Text("x"));
    FakeLinkOpener links;
    EXPECT_FALSE(run(t, links.open(QUrl("file:///etc/passwd"))));
    EXPECT_TRUE(links.launched.empty());  // refused before the system sees it
    EXPECT_TRUE(run(t, links.open(QUrl("tel:+964770"))));
    // From here the opener reports failure, but it still records the address it was given. The
    // count of 2 below is therefore the tel link and the https link, while the refused file link
    // is not in it.
    links.succeed = false;
    EXPECT_FALSE(run(t, links.open(QUrl("https://example.org"))));
    EXPECT_EQ(links.launched.size(), 2u);
}

TEST(Pictures, ChosenPicturesAreScaledToFit1280AndSavedAsJpegAt80) {
    // The longer side decides the scale: 1280 / 2000 = 0.64, and 1500 x 0.64 = 960.
    const auto big = tk::preparePicture(png(2000, 1500), QStringLiteral("IMG_1.png"));
    ASSERT_TRUE(big);
    EXPECT_EQ(QSize(big->width, big->height), QSize(1280, 960));
    // The reported size and the size inside the JPEG must agree, since callers may lay out by the
    // one and draw the other.
    EXPECT_EQ(sizeOf(big->jpeg), QSize(1280, 960));
    // FF D8 is the marker every JPEG begins with, so the PNG input really was encoded anew and not
    // just renamed.
    EXPECT_TRUE(big->jpeg.startsWith("\xFF\xD8"));
    EXPECT_EQ(big->name, QStringLiteral("IMG_1.jpg"));
    // Here the height is the longer side: 2560 is halved to 1280 and 500 to 250. Only the last
    // part of the path survives in the name, with its ending changed to match the new format.
    const auto tall = tk::preparePicture(png(500, 2560), QStringLiteral("../../etc/t.png"));
    EXPECT_EQ(QSize(tall->width, tall->height), QSize(250, 1280));
    EXPECT_EQ(tall->name, QStringLiteral("t.jpg"));
    const auto small = tk::preparePicture(png(100, 50, true), QString());
    EXPECT_EQ(QSize(small->width, small->height), QSize(100, 50));  // never enlarged
    // Called directly, unreadable bytes give an empty result. The chooser at the end of the limits
    // test reports the same case as a picture with a problem set.
    EXPECT_FALSE(tk::preparePicture(QByteArray("not a picture"), QStringLiteral("x.png")));
    // Quality 80 is smaller than quality 100 of the same picture.
    const auto q100 = tk::preparePicture(png(800, 600), QStringLiteral("a"), 1280, 100);
    // Leaves out the size limit and the quality, so this call also covers the default arguments
    // that the call before it spells out or overrides.
    const auto q80 = tk::preparePicture(png(800, 600), QStringLiteral("a"));
    EXPECT_LT(q80->jpeg.size(), q100->jpeg.size());

    WidgetTester t;
    t.pumpWidget(tk::Text("x"));
    FakePictureChooser chooser;
    chooser.nextBytes = png(1600, 1600);
    const auto chosen = run(t, chooser.choose(tk::PictureSource::camera));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->width, 1280);
    EXPECT_EQ(chooser.asked, (std::vector<tk::PictureSource>{tk::PictureSource::camera}));
    // No bytes at all stands for a user who picked nothing. The result is then empty, which
    // callers can tell from a picture that was refused.
    chooser.nextBytes.reset();
    EXPECT_FALSE(run(t, chooser.choose(tk::PictureSource::gallery)));
}

// A photo of 48 megapixels (8000 x 6000, a few MB as JPEG) would take
// 192 MB decoded whole, beyond what the image reader may allocate here; it is
// decoded at the size it is shrunk to instead, as JPEG and as PNG alike.
TEST(Pictures, APhotoOfManyMegapixelsIsDecodedAtItsShrunkSize) {
    QByteArray jpeg, pngFile;
    {
        // The full-size image lives only in this inner block, so its memory is given back before
        // the decoding starts. Building it directly is not subject to the image reader's
        // allocation limit.
        QImage big(8000, 6000, QImage::Format_RGB32);
        big.fill(QColor(200, 30, 30));
        QPainter p(&big);
        p.fillRect(4000, 0, 4000, 6000, QColor(30, 60, 200));  // the right half blue
        // The painter has to be finished before the image is encoded, so that no painting is still
        // open on it.
        p.end();
        QBuffer out(&jpeg);
        out.open(QIODevice::WriteOnly);
        QImageWriter w(&out, "jpeg");
        w.setQuality(60);
        ASSERT_TRUE(w.write(big));
        pngFile = mtest::pngBytes(big);
    }
    // 8 << 20 is 8,388,608 bytes. The file itself must stay small, so that the number of pixels is
    // the only thing that could make decoding it too large.
    ASSERT_LT(jpeg.size(), 8 << 20);
    // The allocation limit belongs to the whole process and not to one reader. It is remembered
    // here so that later tests run under the value they expect.
    const int limit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(64);  // MB: a third of the photo's full size
    // A scope guard puts the limit back even when an ASSERT below leaves the test early. It runs
    // at the end of the test, so the chooser part further down is held to 64 MB as well.
    const auto restore = qScopeGuard([limit] { QImageReader::setAllocationLimit(limit); });
    for (const QByteArray* bytes : {&jpeg, &pngFile}) {
        SCOPED_TRACE(bytes == &jpeg ? "JPEG" : "PNG");
        const auto picture = tk::preparePicture(*bytes, QStringLiteral("IMG_48MP.jpg"));
        ASSERT_TRUE(picture);
        EXPECT_EQ(QSize(picture->width, picture->height), QSize(1280, 960));
        // Decoding the result again proves the content as well as the size: a picture that was
        // cropped or left blank could have the right dimensions too.
        const QImage back = QImage::fromData(picture->jpeg);
        ASSERT_EQ(back.size(), QSize(1280, 960));
        // The samples lie at a quarter and three quarters of the width, 320 and 960 of 1280, well
        // away from the colour edge at 640. Each tested channel was painted at 200, and the bound
        // of 150 leaves room for JPEG loss.
        EXPECT_GT(qRed(back.pixel(320, 480)), 150);
        EXPECT_GT(qBlue(back.pixel(960, 480)), 150);
    }
    // Every picture a user picks takes this path.
    WidgetTester t;
    t.pumpWidget(tk::Text("x"));
    FakePictureChooser chooser;
    chooser.nextBytes = jpeg;
    // The caller's own limit replaces the default: 8000 becomes 1600, a factor of 0.2, and 6000
    // becomes 1200.
    const auto chosen = run(t, chooser.choose(tk::PictureSource::gallery, 1600, 85));
    ASSERT_TRUE(chosen);
    EXPECT_FALSE(chosen->problem);
    EXPECT_EQ(QSize(chosen->width, chosen->height), QSize(1600, 1200));
}

// Whatever a chooser hands over is held to the caller's limit; a file on
// disk is read through the bounded reader, and what it refuses is named.
TEST(Files, ChoosersKeepToTheCallersLimitAndNameWhatTheyRefuse) {
    WidgetTester t;
    t.pumpWidget(tk::Text("x"));
    FakeFileChooser files;
    // One byte more than the limit of 100. The refusal still comes back as a file, with the
    // problem named and the bytes dropped, so the caller can say which file was too large.
    files.next = tk::ChosenFile{QStringLiteral("a.csv"), QByteArray(101, 'a')};
    auto over = run(t, files.chooseFile({}, 100));
    ASSERT_TRUE(over);
    EXPECT_EQ(over->problem, tk::PickProblem::tooLarge);
    EXPECT_TRUE(over->bytes.isEmpty());
    files.next = tk::ChosenFile{QStringLiteral("a.csv"), QByteArray(101, 'a')};
    // The same 101 bytes pass a limit of 101, so the limit itself is still allowed.
    EXPECT_EQ(run(t, files.chooseFile({}, 101))->bytes.size(), 101);
    EXPECT_EQ(files.limits, (std::vector<qint64>{100, 101}));

    // The directory and what was made in it are removed when this object goes out of scope, so it
    // has to outlive each read below.
    QTemporaryDir dir;
    const QDir at(dir.path());
    QFile ok(at.filePath(QStringLiteral("ok.jpg")));
    ASSERT_TRUE(ok.open(QIODevice::WriteOnly));
    ok.write(png(40, 30));
    // Closing writes out what the file object still buffers. Without it, a reader that opens the
    // path could find the file empty or cut short.
    ok.close();
    struct Case {
        QString path;
        std::optional<tk::PickProblem> problem;
    };
    // The cast to qint64 comes before the shift because 2 << 30 is 2,147,483,648, one more than a
    // 32-bit int can hold. The .jpg endings show that the kind of file is decided by what is on
    // disk and not by its name.
    const Case cases[] = {
        {ok.fileName(), std::nullopt},
        {mtest::sparseFile(at, QStringLiteral("huge.jpg"), qint64(2) << 30), tk::PickProblem::tooLarge},
        {mtest::fifoFile(at, QStringLiteral("pipe.jpg")), tk::PickProblem::notAFile},
        {mtest::linkToZero(at, QStringLiteral("zero.jpg")), tk::PickProblem::notAFile},
        {at.filePath(QStringLiteral("gone.jpg")), tk::PickProblem::unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Each path goes through the reader on its own and then through a chooser, and both have
        // to name the same problem.
        const tk::ChosenFile got = tk::readChosenFile(c.path, tk::PictureChooser::kMaxPictureBytes);
        // The name is filled in even for a refused file, so a message can mention it.
        EXPECT_EQ(got.name, QFileInfo(c.path).fileName());
        EXPECT_EQ(got.problem, c.problem);
        FakePictureChooser pictures;
        pictures.nextPath = c.path;
        const auto chosen = run(t, pictures.choose(tk::PictureSource::camera));
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen->problem, c.problem);
        // The picture's bytes are empty exactly when a problem is set; there is no half result
        // that carries both.
        EXPECT_EQ(chosen->jpeg.isEmpty(), c.problem.has_value());
    }
    FakePictureChooser pictures;
    // These bytes can be read without trouble but do not decode, so the problem is notAPicture and
    // not one of the reading problems above.
    pictures.nextBytes = QByteArray("plain text");
    EXPECT_EQ(run(t, pictures.choose(tk::PictureSource::camera))->problem, tk::PickProblem::notAPicture);
}

TEST(Services, ScreensReachThemThroughTheScope) {
    auto fakes = FakePlatform::make();
    // Declared after the fakes, so it is destroyed before them, and the widgets never outlive the
    // services they refer to.
    WidgetTester t;
    t.pumpWidget(tk::PlatformScope({.services = fakes->services(),
                                    .child = tk::Builder([](tk::BuildContext& ctx) -> tk::WidgetPtr {
                                        // The press handlers keep this reference after the builder
                                        // has returned. That holds only while the scope still owns
                                        // the services it hands out.
                                        const auto& s = tk::PlatformScope::of(ctx);
                                        return tk::Column({.children = {
                                                               tk::TextButton({.onPressed = [&s] { rt::spawn([](std::shared_ptr<tk::LinkOpener> l) -> rt::Task<void> {
                                                                                                   // The lambda captures nothing and takes the opener
                                                                                                   // as a parameter. A coroutine keeps its parameters
                                                                                                   // in its own frame, whereas captures would live in
                                                                                                   // the temporary lambda and be gone if the task
                                                                                                   // resumed later.
                                                                                                   auto t = l->open(QUrl("https://example.org"));
                                                                                                   co_await std::move(t);
                                                                                               }(s.links)); },
                                                                               .child = tk::Text("open")}),
                                                               tk::TextButton({.onPressed = [&s] { s.clipboard->setText("VIN123"); }, .child = tk::Text("copy")}),
                                                               tk::Text(s.speech->available() ? "mic" : "no mic"),
                                                           }});
                                    })}));
    t.tap(find::text("open"));
    t.tap(find::text("copy"));
    // The tap only starts the task that opens the link; the pump gives it its turn before the
    // recorded links are read.
    t.pump();
    EXPECT_EQ(fakes->links->launched, (std::vector<QUrl>{QUrl("https://example.org")}));
    EXPECT_EQ(fakes->clipboard->text(), QStringLiteral("VIN123"));
    EXPECT_TRUE(t.exists(find::text("no mic")));  // speech input is absent unless the platform has it

    EXPECT_TRUE(run(t, fakes->share->shareFile("report.pdf", "%PDF", "application/pdf")));
    EXPECT_EQ(fakes->share->files.at(0).name, QStringLiteral("report.pdf"));
    EXPECT_TRUE(run(t, fakes->printing->printPdf("%PDF", "Report")));
    EXPECT_EQ(fakes->printing->jobs.at(0).name, QStringLiteral("Report"));

    // Without a scope every service is there and does nothing.
    const auto none = tk::PlatformServices::none();
    EXPECT_FALSE(run(t, none.links->open(QUrl("https://example.org"))));
    EXPECT_FALSE(none.speech->available());
}

TEST(Files, SafeFileNames) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Both kinds of slash end a directory part, and only what follows the last one is kept.
    // Characters such as : * ? are dropped, so "a:b*c?.pdf" becomes "abc.pdf", and leading dots go
    // too. When nothing is left, as with "..", the name is "file".
    const Case cases[] = {{"report.pdf", "report.pdf"}, {"../../etc/passwd", "passwd"}, {"C:\\x\\y.txt", "y.txt"},
                          {"..", "file"},               {"", "file"},                   {"a:b*c?.pdf", "abc.pdf"},
                          {".hidden", "hidden"}};
    for (const auto& c : cases) EXPECT_EQ(tk::safeFileName(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

// A drawing shown again (the same page opened twice, the same icon on two
// pages) is read and drawn once; another colour, size or drawing is drawn
// anew, and a drawing that cannot be read stays an empty box.
TEST(Pictures, SvgPicturesAreDrawnOncePerDrawingSizeAndColour) {
    const QString svg = QStringLiteral(
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 20'><rect width='10' height='20' fill='currentColor'/></svg>");
    // Returns the shared image and not a copy, so a test can compare pointers to learn whether two
    // showings use the same picture.
    auto shown = [](WidgetTester& t) {
        const auto& raw = t.widget<tk::RawImage>(find::byType<tk::RawImage>());
        return raw.image;
    };
    auto page = [&](tk::Color c, double width) {
        return tk::Center(tk::SvgPicture::string(svg, {.width = width, .currentColor = c}));
    };
    WidgetTester t;
    // The counter runs on across tests in the process, so only the difference from this starting
    // value means anything.
    const std::uint64_t before = tk::svgPicturesDrawn();
    t.pumpWidget(page(tk::Color(0xFF00FF00), 30));
    const auto first = shown(t);
    ASSERT_TRUE(first);
    // Only the width was given. The view box is 10 x 20, so the height is 30 x 20 / 10 = 60.
    EXPECT_EQ(first->size(), QSize(30, 60));  // the height follows the drawing's proportions
    EXPECT_EQ(first->pixelColor(15, 30), QColor(0, 255, 0));
    EXPECT_EQ(tk::svgPicturesDrawn() - before, 1u);

    // The page closed and opened again: a new state, the same picture.
    t.pumpWidget(tk::Text("away"));
    t.pumpWidget(page(tk::Color(0xFF00FF00), 30));
    // Comparing addresses is stricter than comparing pixels: a second drawing would look the same
    // but be another object.
    EXPECT_EQ(shown(t).get(), first.get());
    EXPECT_EQ(tk::svgPicturesDrawn() - before, 1u);

    // Another colour and another size are pictures of their own.
    t.pumpWidget(page(tk::Color(0xFFFF0000), 30));
    EXPECT_EQ(shown(t)->pixelColor(15, 30), QColor(255, 0, 0));
    t.pumpWidget(page(tk::Color(0xFFFF0000), 40));
    EXPECT_EQ(shown(t)->size(), QSize(40, 80));
    EXPECT_EQ(tk::svgPicturesDrawn() - before, 3u);
    // And the first one is still kept.
    t.pumpWidget(page(tk::Color(0xFF00FF00), 30));
    EXPECT_EQ(shown(t)->pixelColor(15, 30), QColor(0, 255, 0));
    EXPECT_EQ(tk::svgPicturesDrawn() - before, 3u);

    // No error builder is given, so a failed drawing leaves no image in the tree. Asking a second
    // time covers a repeated failure, which must not bring up a picture either.
    t.pumpWidget(tk::Center(tk::SvgPicture::string(QStringLiteral("<nope"), {.width = 12, .height = 12})));
    EXPECT_FALSE(t.exists(find::byType<tk::RawImage>()));
    t.pumpWidget(tk::Center(tk::SvgPicture::string(QStringLiteral("<nope"), {.width = 12, .height = 12})));
    EXPECT_FALSE(t.exists(find::byType<tk::RawImage>()));
}

// A drawing's size is read from its root's view box when it names one, as
// the SVG reader itself gives it; a drawing whose root reads but whose body
// does not still takes its error builder.
TEST(Pictures, SvgSizesAreTheDrawingsViewBox) {
    const QByteArray head = "<svg xmlns='http://www.w3.org/2000/svg' ";
    const QByteArray body = "><rect width='10' height='10'/></svg>";
    // Each root is placed between head and body to make a whole drawing. In the offset row the
    // first two numbers are an origin, so the size is 30.5 x 12 whatever they are.
    const struct {
        const char* what;
        QByteArray root;
    } cases[] = {
        {"spaces", "viewBox='0 0 200 48'"},
        {"commas", "viewBox='0,0,30,12'"},
        {"both, offset", "viewBox=' -4, 2  30.5 12 '"},
        {"width and height only", "width='24' height='12'"},
        {"an empty view box", "viewBox='0 0 0 10' width='8' height='4'"},
        {"three numbers", "viewBox='0 0 10' width='8' height='4'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray svg = head + c.root + body;
        // Qt's own SVG renderer supplies the expected size, so the rows need no numbers of their
        // own. This matters most for the last ones, whose view boxes are missing or unusable.
        QSvgRenderer reference(svg);
        // Stops here if the renderer cannot read the row, since comparing with the size of a
        // drawing that failed to load would prove nothing.
        ASSERT_TRUE(reference.isValid());
        EXPECT_EQ(tk::svgSize(svg), reference.viewBoxF().size());
    }
    // Text that does not parse and a well-formed document whose root is not svg both give an empty
    // size.
    EXPECT_TRUE(tk::svgSize("<nope").isEmpty());
    EXPECT_TRUE(tk::svgSize("<html><body/></html>").isEmpty());

    // The root is complete and names a view box, but the text breaks off inside the rectangle.
    // Reading the size alone would not notice this; drawing it does.
    const QString broken = QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'><rect width='10' height=");
    WidgetTester t;
    t.pumpWidget(tk::Center(tk::SvgPicture::string(
        broken, {.width = 12, .height = 12, .errorBuilder = [](tk::BuildContext&) -> tk::WidgetPtr { return tk::Text("no drawing"); }})));
    EXPECT_TRUE(t.exists(find::text("no drawing")));
    EXPECT_FALSE(t.exists(find::byType<tk::RawImage>()));
}

// A large drawing (a car across the window) is kept as an icon is; what is
// kept holds a bounded number of pixels, the least recently shown making
// room for a new one.
TEST(Pictures, LargeSvgPicturesAreKeptWithinABudget) {
    const QString svg = QStringLiteral(
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 4'><rect width='10' height='4' fill='#00f'/></svg>");
    // Gives only the width, so the height is 0.4 of it, and each new width counts as a picture of
    // its own.
    auto page = [&](double width) { return tk::Center(tk::SvgPicture::string(svg, {.width = width})); };
    WidgetTester t;
    const std::uint64_t before = tk::svgPicturesDrawn();
    t.pumpWidget(page(900));  // 900 x 360 pixels
    t.pumpWidget(tk::Text("away"));
    t.pumpWidget(page(900));
    EXPECT_EQ(tk::svgPicturesDrawn() - before, 1u);

    // Five drawings of a million pixels each (1,600 x 640) are more than is
    // kept: the first two make room, the later ones stay.
    for (int i = 0; i < 5; ++i) t.pumpWidget(page(1600 + i));
    EXPECT_EQ(tk::svgPicturesDrawn() - before, 6u);
    // The pictures expected to be kept are shown first. A miss draws a new picture that may push
    // out a kept one, so asking for 1600 earlier could spoil these two checks.
    t.pumpWidget(page(1604));
    t.pumpWidget(page(1602));
    EXPECT_EQ(tk::svgPicturesDrawn() - before, 6u);
    // Both the first large one and the 900 wide one had made room, so each is drawn again: 6 + 2 =
    // 8.
    t.pumpWidget(page(1600));
    t.pumpWidget(page(900));
    EXPECT_EQ(tk::svgPicturesDrawn() - before, 8u);
}

TEST(Pictures, SvgQrPdfAndImagesDecodedAtTheirWidth) {
    const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'><rect width='10' height='10' fill='currentColor'/></svg>";
    auto img = tk::renderSvg(svg, QSize(20, 20), tk::Color(0xFF00FF00));
    ASSERT_TRUE(img);
    EXPECT_EQ(img->pixelColor(10, 10), QColor(0, 255, 0));
    EXPECT_EQ(tk::svgSize(svg), QSizeF(10, 10));
    EXPECT_FALSE(tk::renderSvg("<nope", QSize(10, 10), std::nullopt));

    const auto modules = tk::qrModules("https://example.org");
    // A QR code has 17 + 4 x version modules on a side, which is 17 + 8 = 25 here.
    EXPECT_EQ(modules.size(), 25u);  // version 2 at level M
    EXPECT_TRUE(modules[0][0]);  // a finder pattern corner

    auto decoded = tk::decodeAtWidth(png(1000, 500), 200);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size(), QSize(200, 100));
    // A picture narrower than the wanted width keeps its own size, 100 x 50.
    EXPECT_EQ(tk::decodeAtWidth(png(100, 50), 200)->size(), QSize(100, 50));
    EXPECT_FALSE(tk::decodeAtWidth("junk", 200));
    // Cover takes the larger of the scales 100 / 200 and 100 / 100, so the picture stays 200 wide
    // and starts at (100 - 200) / 2 = -50. Contain takes the smaller, 0.5, giving 100 x 50 with
    // (100 - 50) / 2 = 25 above it.
    EXPECT_EQ(tk::ImagePainter::placement(QSizeF(200, 100), {100, 100}, tk::BoxFit::cover), QRectF(-50, 0, 200, 100));
    EXPECT_EQ(tk::ImagePainter::placement(QSizeF(200, 100), {100, 100}, tk::BoxFit::contain), QRectF(0, 25, 100, 50));

    QByteArray pdf;
    {
        // The order of declaration matters: the painter is destroyed first, then the writer, then
        // the buffer. The PDF is complete only after the painter has ended, so the bytes are used
        // only after this block.
        QBuffer b(&pdf);
        b.open(QIODevice::WriteOnly);
        QPdfWriter w(&b);
        QPainter p(&w);
        p.drawText(100, 100, "one");
        w.newPage();
        p.drawText(100, 100, "two");
    }
    const auto pages = tk::renderPdfPages(pdf, 300);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0]->width(), 300);
    // A document that starts like a PDF but cannot be read gives an empty list, which is how
    // callers recognise the failure.
    EXPECT_TRUE(tk::renderPdfPages("%PDF-broken", 300).empty());

    WidgetTester t;
    t.pumpWidget(tk::PdfView(pdf, {.pageWidth = 300}));
    EXPECT_EQ(t.count(find::byType<tk::RawImage>()), 2);
    t.pumpWidget(tk::PdfView("nope", {.errorBuilder = [](tk::BuildContext&) -> tk::WidgetPtr { return tk::Text("cannot show"); }}));
    EXPECT_TRUE(t.exists(find::text("cannot show")));
}

// A module is loaded at first use through its one entry: its table is
// found once and kept; a missing module gives null, not a crash, and is told
// apart from an installed one without loading it.
struct NoSuchModule {
    // The name under which the module is looked up. No table has to be declared beside it, because
    // the lookup finds nothing and returns null.
    static constexpr const char* kModule = "no-such-module";
};

TEST(Modules, LoadedAtFirstUseAndMissesAreNull) {
    EXPECT_EQ(rt::module<NoSuchModule>(), nullptr);
    EXPECT_FALSE(rt::moduleInstalled("no-such-module"));
    EXPECT_TRUE(rt::moduleInstalled("pdf"));
    const tk::PdfModule* pdf = rt::module<tk::PdfModule>();
    ASSERT_NE(pdf, nullptr);
    // The same pointer comes back the second time, so callers may keep the table instead of asking
    // again.
    EXPECT_EQ(rt::module<tk::PdfModule>(), pdf);
    EXPECT_NE(pdf->renderPages, nullptr);
    EXPECT_NE(pdf->print, nullptr);
}

TEST(ZoomView, ZoomsWithinItsLimitsAndPansOnlyWhenZoomed) {
    auto img = std::make_shared<const QImage>(QImage(100, 100, QImage::Format_RGB32));
    WidgetTester t;
    t.pumpWidget(tk::ZoomView(img, {.maxScale = 2, .width = 200, .height = 200, .key = "zoom"}));
    // At the initial scale the drag must leave the offset at 0.
    drag(t, find::byKey("zoom"), 30, 0);
    EXPECT_EQ(paintedParameters(t, find::byKey("zoom"))["dx"].toDouble(), 0.0);
    // The repeated presses have to stop at maxScale, 2, and not go on growing.
    for (int i = 0; i < 5; ++i) sendKey(t, find::byKey("zoom"), Qt::Key_Plus);
    t.pump();
    EXPECT_DOUBLE_EQ(paintedParameters(t, find::byKey("zoom"))["scale"].toDouble(), 2.0);
    // The drag moves the picture by the same 30 as the pointer; the distance is not multiplied by
    // the scale.
    drag(t, find::byKey("zoom"), 30, 0);
    t.pump();
    EXPECT_DOUBLE_EQ(paintedParameters(t, find::byKey("zoom"))["dx"].toDouble(), 30.0);
    sendKey(t, find::byKey("zoom"), Qt::Key_0);
    t.pump();
    EXPECT_DOUBLE_EQ(paintedParameters(t, find::byKey("zoom"))["dx"].toDouble(), 0.0);
}
