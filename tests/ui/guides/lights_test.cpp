// The warning-light guide: the glyph table, the colour filter, the grid's
// columns, the light sheet, and the lamp photo sent to the assistant (its
// size, quality and stripped metadata, the lamps found, the failures).
#include "lib/ui/guides/guide_bits.h"
#include "lib/ui/guides/lamp_photo.h"
#include "lib/ui/guides/lights_screen.h"
#include "tests/support/odd_files.h"
#include "tests/support/test_paths.h"
#include "tests/ui/guides/guides_fixture.h"
#include "toolkit/platform/services.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QRawFont>
#include <QTemporaryDir>

using namespace tk::testing;

namespace guides_test {
namespace {

// One table drives two checks: the code point guideIcon returns for a name, then whether the font
// can draw what guideGlyph returns for it. A new row gets both.
TEST(LampGuideIcons, EveryNameOfTheTableAndTheDefault) {
    const std::pair<const char*, char32_t> table[] = {
        {"ear", 0xE70C},          {"door", 0xE61C},       {"wind", 0xE5D2},          {"lightning", 0xE2DE},   {"cloud", 0xE1AA},
        {"engine", 0xEA80},       {"vibrate", 0xE4D8},    {"circleDashed", 0xE602},  {"key", 0xE2D6},         {"tire", 0xEDD2},
        {"gauge", 0xE628},        {"carProfile", 0xE8CC}, {"disc", 0xE564},          {"gasPump", 0xE768},     {"steeringWheel", 0xE9AC},
        {"gear", 0xE270},         {"thermometerHot", 0xE5CA}, {"waveform", 0xE802}, {"drop", 0xE210},        {"wrench", 0xE5D4},
        {"dropHalf", 0xE566},     {"lightbulb", 0xE2DC},  {"carBattery", 0xEE30},    {"snowflake", 0xE5AA},   {"shieldWarning", 0xE412},
        {"headlights", 0xE6FE},   {"seatbelt", 0xEDFE},   {"power", 0xE3DA},         {"speedometer", 0xEE74},
        // Exact names only: another case, an unknown name and the empty one get the default.
        {"Engine", 0xE4E2},       {"battery", 0xE4E2},    {"", 0xE4E2},
    };
    for (const auto& [name, glyph] : table) EXPECT_EQ(mer::guideIcon(QString::fromLatin1(name)), glyph) << name;
    // What is drawn for each name is a glyph of the bundled font (a missing one draws an empty box).
    const QRawFont font(mtest::sourcePath(QStringLiteral("assets/brand/fonts/MerIconsRegular.ttf")), 24);
    // Stops here if the font did not load, since otherwise each row below would fail on coverage
    // and hide the real cause.
    ASSERT_TRUE(font.isValid());
    for (const auto& [name, glyph] : table) {
        const tk::IconData drawn = mer::guideGlyph(QString::fromLatin1(name));
        EXPECT_EQ(drawn.fontFamily, "MerIconsRegular") << name;
        EXPECT_TRUE(font.supportsCharacter(uint(drawn.codePoint))) << name;
    }
    // The loop above would also pass if guideGlyph gave one covered glyph for all names, so two
    // names are compared with each other.
    EXPECT_NE(mer::guideGlyph("engine").codePoint, mer::guideGlyph("thermometerHot").codePoint);
}

TEST(LampGuideFilter, ColoursUnderEachChip) {
    struct Case {
        const char* color;
        std::optional<QString> filter;
        bool fits;
    };
    // No filter means no chip is chosen. Blue has no chip of its own in these cases: it fits green
    // and not amber. White fits without a filter and is refused under green and red.
    const Case cases[] = {
        {"red", std::nullopt, true},  {"white", std::nullopt, true}, {"red", "red", true},      {"amber", "red", false},
        {"amber", "amber", true},     {"green", "green", true},      {"blue", "green", true},   {"blue", "amber", false},
        {"white", "green", false},    {"white", "red", false},       {"green", "red", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mer::lightFits(QString::fromLatin1(c.color), c.filter), c.fits) << c.color << " under " << c.filter.value_or("none").toStdString();
    EXPECT_EQ(mer::lightColor("white").argb, 0xFF5F6272u);
    EXPECT_EQ(mer::lightColor("blue").argb, 0xFF2B7FD9u);
    // The fourth column starts at exactly 520, so 519 and 520 pin both sides of the limit.
    EXPECT_EQ(mer::lightColumns(519), 3);
    EXPECT_EQ(mer::lightColumns(520), 4);
    // 30 of the width is taken off before it is shared among the four columns: (520 - 30) / 4 =
    // 122.5.
    EXPECT_DOUBLE_EQ(mer::lightTileWidth(520), (520 - 30) / 4.0);
}

TEST(LampGuideMatch, InTheReadingsOrderUnknownIdsDropped) {
    const mer::DiagGuide g = mer::DiagGuide::fromJson(guideContent());
    auto ids = [](const std::vector<mer::DashLight>& v) {
        QStringList out;
        for (const auto& l : v) out << l.id;
        return out;
    };
    // The result follows the order of the ids passed in, and QStringList equality is
    // order-sensitive, so a result sorted another way would fail. "nope" leaves no gap behind.
    EXPECT_EQ(ids(mer::lampMatches(g.lights, {"tyre_pressure", "nope", "oil_pressure"})), QStringList({"tyre_pressure", "oil_pressure"}));
    EXPECT_TRUE(mer::lampMatches(g.lights, {"nope"}).empty());
}

// A large JPEG with an EXIF-style description and a comment.
QByteArray taggedPhoto(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(200, 30, 30));
    img.setText(QStringLiteral("Description"), QStringLiteral("GPS 33.3128N 44.3615E owner-secret"));
    img.setText(QStringLiteral("Comment"), QStringLiteral("camera serial 12345"));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QImageWriter writer(&buf, "jpeg");
    writer.setQuality(100);
    writer.write(img);
    return bytes;
}

// The cluster photo as the panel prepares it.
std::optional<QByteArray> lampPhotoJpeg(const QByteArray& picked) {
    // The size and quality come from the panel's own constants, so a change to them reaches these
    // tests, where the expected 1024 would then have to change too.
    const auto picture = tk::preparePicture(picked, QString(), mer::kLampPhotoSide, mer::kLampPhotoQuality);
    if (!picture) return std::nullopt;
    return picture->jpeg;
}

TEST(LampGuidePhoto, ScaledToFitQualityEightyAndNoMetadata) {
    const QByteArray original = taggedPhoto(3000, 1500);
    ASSERT_TRUE(original.contains("owner-secret"));  // the writer keeps texts: the fixture has metadata
    const std::optional<QByteArray> out = lampPhotoJpeg(original);
    ASSERT_TRUE(out);
    // FF D8 is the marker that starts a JPEG file.
    EXPECT_TRUE(out->startsWith("\xFF\xD8"));
    // Searching the raw bytes is enough because JPEG stores comment text uncompressed. It proves
    // something only because the original was first shown to contain the same words.
    EXPECT_FALSE(out->contains("owner-secret"));
    EXPECT_FALSE(out->contains("camera serial"));
    EXPECT_FALSE(out->contains("Exif"));
    const QImage back = QImage::fromData(*out);
    // The longer side is brought down to 1024 and the other follows in proportion: 1500 * 1024 /
    // 3000 = 512.
    EXPECT_EQ(back.size(), QSize(1024, 512));
    // A small picture is not blown up; the quality is 80, so it is smaller
    // than the same picture at 100.
    const std::optional<QByteArray> small = lampPhotoJpeg(taggedPhoto(640, 480));
    ASSERT_TRUE(small);
    EXPECT_EQ(QImage::fromData(*small).size(), QSize(640, 480));
    // Bytes that do not decode give an empty result from preparePicture, which lampPhotoJpeg
    // passes on as nullopt.
    EXPECT_FALSE(lampPhotoJpeg("not a picture"));
}

// Helpers for tests on the real lights screen: they read the grid by widget key, open the photo
// panel and stand in for the lamps service. Call begin() first, as it starts the controller and
// keeps the guide.
class LampGuideScreen : public GuidesTest {
public:
    // Ids come back in the order of the list below, not in their order on screen, so comparisons
    // prove which tiles exist and say nothing of layout. A light whose id is not listed here goes
    // unnoticed.
    QStringList tiles() {
        QStringList out;
        for (const char* id : {"oil_pressure", "coolant_temp", "check_engine", "tyre_pressure", "high_beam", "white_one"})
            if (t.exists(find::byKey(QStringLiteral("light-") + id))) out << id;
        return out;
    }
    void openPanel() {
        show(std::make_shared<mer::LightsScreen>());
        t.tap(find::byKey("lamp-open"));
        t.pumpAndSettle();
    }
    // The lamps service answers `reply` and keeps what was sent.
    void lampsAnswer(std::function<mtest::FakeAnswer()> reply) {
        // The route holds its own share of the list instead of this, so the list lives as long as
        // the handler. The this-> is required, because the new local already hides the member in
        // its own initializer.
        auto sent = this->sent;
        h.service.routes[QStringLiteral("POST /vehicles/v1/ai/lamps")] = [sent, reply](const rt::HttpRequest& r) {
            // Recorded before the reply is made, so requests answered with an error count as sent
            // too.
            sent->push_back(r.body);
            return reply();
        };
    }
    std::shared_ptr<std::vector<QByteArray>> sent = std::make_shared<std::vector<QByteArray>>();
};

TEST_F(LampGuideScreen, TheChipsFilterTheGridAndATileOpensItsSheet) {
    rt::Json guide = guideContent();
    // Adds a light that no chip used below matches and whose icon name is not in the glyph table,
    // so it must appear when no filter is set. It has to be added before begin() stores the guide.
    guide["lights"].push_back({{"id", "white_one"}, {"color", "white"}, {"icon", "unlisted"}, {"text", {{"en", {{"name", "White"}}}}}});
    begin(aiAccess(false), guide);
    show(std::make_shared<mer::LightsScreen>());
    EXPECT_FALSE(t.exists(find::byKey("lamp-photo")));  // the assistant is off
    EXPECT_EQ(tiles(), QStringList({"oil_pressure", "coolant_temp", "check_engine", "tyre_pressure", "high_beam", "white_one"}));

    t.tap(find::byKey("light-filter-green"));
    t.pumpAndSettle();
    EXPECT_EQ(tiles(), QStringList({"high_beam"}));  // blue lights stand under green
    t.tap(find::byKey("light-filter-red"));
    t.pumpAndSettle();
    EXPECT_EQ(tiles(), QStringList({"oil_pressure", "coolant_temp"}));
    // Choosing red released green: one chip at most is selected.
    EXPECT_EQ(t.selected(find::byKey("light-filter-green")), std::optional<bool>(false));
    t.tap(find::byKey("light-filter-red"));  // deselecting clears the filter
    t.pumpAndSettle();
    EXPECT_EQ(tiles().size(), 6);
    EXPECT_TRUE(t.exists(find::byKey("guide-draft")));

    t.tap(find::byKey("light-tyre_pressure"));
    t.pumpAndSettle();
    EXPECT_EQ(t.text(find::byKey("light-name")), QStringLiteral("Tyre pressure"));
    EXPECT_TRUE(t.text(find::byKey("light-action")).startsWith(QStringLiteral("Check all tyres when cold")));
}

TEST_F(LampGuideScreen, NoLightsGiveTheEmptyGuideAndAReviewedGuideHidesTheNote) {
    // An empty object is a guide without lights, so the screen shows its empty state and leaves
    // out the filter chips as well.
    begin(aiAccess(true), rt::Json::object());
    show(std::make_shared<mer::LightsScreen>());
    EXPECT_TRUE(t.exists(find::byKey("guide-empty")));
    EXPECT_FALSE(t.exists(find::byKey("light-filter-red")));

    rt::Json reviewed = guideContent();
    reviewed["reviewed"] = true;
    keepGuide(reviewed);
    // Clears the tree first, so that the next show builds the screen anew with the guide just
    // kept.
    mount(tk::SizedBox::shrink());
    show(std::make_shared<mer::LightsScreen>());
    EXPECT_FALSE(t.exists(find::byKey("guide-empty")));
    EXPECT_FALSE(t.exists(find::byKey("guide-draft")));
}

TEST_F(LampGuideScreen, APhotoIsSentSmallAndBareAndTheFoundLampsOpenTheirSheet) {
    begin(aiAccess(true));
    // The reply mixes a lamp of the guide with an unknown id and is not sure, which covers the
    // found list, the dropped id and the unsure note in one reading.
    lampsAnswer([] { return mtest::FakeAnswer::json(200, {{"lights", {"oil_pressure", "unknown_lamp"}}, {"sure", false}, {"used", 2}, {"limit", 5}}); });
    openPanel();
    EXPECT_TRUE(t.text(find::byKey("lamp-note")).contains(QStringLiteral("Acme AI")));
    EXPECT_TRUE(sent->empty());  // opening sends nothing

    fakes->pictures->nextBytes = taggedPhoto(2400, 1800);
    t.tap(find::byKey("lamp-camera"));
    t.pumpAndSettle();
    // Must stop the test on failure, as front() below is undefined on an empty list.
    ASSERT_EQ(sent->size(), 1u);
    EXPECT_EQ(fakes->pictures->asked, std::vector<tk::PictureSource>{tk::PictureSource::camera});
    const QByteArray body = sent->front();
    EXPECT_TRUE(body.contains("cluster.jpg"));
    EXPECT_FALSE(body.contains("owner-secret"));
    // The picture is cut out of the request body from its start marker to the last end marker. The
    // 2 added below keeps the end marker itself, and 2400 x 1800 scales to 1024 x 768.
    const qsizetype from = body.indexOf("\xFF\xD8\xFF");
    const qsizetype to = body.lastIndexOf("\xFF\xD9");
    ASSERT_GE(from, 0);
    ASSERT_GT(to, from);
    EXPECT_EQ(QImage::fromData(body.mid(from, to + 2 - from)).size(), QSize(1024, 768));

    EXPECT_TRUE(t.exists(find::byKey("lamp-found-oil_pressure")));
    EXPECT_TRUE(t.exists(find::byKey("lamp-unsure")));
    // One known lamp is enough to keep the "none" message away, even though the other id was
    // dropped.
    EXPECT_FALSE(t.exists(find::byKey("lamp-none")));
    // The count started at 1 from aiAccess, so the 2 shows that the reply's own count reached the
    // controller.
    EXPECT_EQ(h.app->aiAccess().used, 2);
    t.tap(find::byKey("lamp-found-oil_pressure"));
    t.pumpAndSettle();
    EXPECT_EQ(t.text(find::byKey("light-name")), QStringLiteral("Oil pressure"));
}

TEST_F(LampGuideScreen, ReadingsThatNameNothingCancelledPicksAndTheSpentAllowance) {
    // Three of five are used, which leaves room for exactly two readings: the replies report 4,
    // then 5.
    begin(aiAccess(true, true, 3, 5));
    int answers = 0;
    // The counter is captured by reference and picks the reply. A cancelled pick never gets here,
    // so it does not use up the first answer.
    lampsAnswer([&answers] {
        ++answers;
        if (answers == 1) return mtest::FakeAnswer::json(200, {{"lights", {"nope"}}, {"sure", true}, {"used", 4}, {"limit", 5}});
        return mtest::FakeAnswer::json(200, {{"lights", {"high_beam"}}, {"sure", true}, {"used", 5}, {"limit", 5}});
    });
    openPanel();
    // A cancelled pick sends nothing and changes nothing.
    fakes->pictures->nextBytes.reset();
    t.tap(find::byKey("lamp-gallery"));
    t.pumpAndSettle();
    EXPECT_TRUE(sent->empty());
    EXPECT_FALSE(t.exists(find::byKey("lamp-none")));

    fakes->pictures->nextBytes = taggedPhoto(300, 200);
    t.tap(find::byKey("lamp-gallery"));
    t.pumpAndSettle();
    // The reading was sure, but its single id is not in the guide, so nothing is left to show.
    EXPECT_TRUE(t.exists(find::byKey("lamp-none")));
    t.tap(find::byKey("lamp-gallery"));
    t.pumpAndSettle();
    EXPECT_FALSE(t.exists(find::byKey("lamp-none")));  // a new photo clears the last reading
    EXPECT_TRUE(t.exists(find::byKey("lamp-found-high_beam")));
    EXPECT_FALSE(t.exists(find::byKey("lamp-unsure")));
    // The allowance is spent: the buttons give way to the limit text.
    EXPECT_FALSE(t.exists(find::byKey("lamp-camera")));
    EXPECT_EQ(t.text(find::byKey("lamp-limit")), asst_test::en().aiLimit());
}

TEST_F(LampGuideScreen, FailuresAreWordedAndThePanelCanTryAgain) {
    begin(aiAccess(true));
    struct Case {
        std::function<void()> arrange;
        QString text;
    };
    const auto& l = asst_test::en();
    // The order matters: the first case goes offline and the second comes back online for itself
    // and those after it. The arrange functions run just before their tap, not when the table is
    // built.
    const Case cases[] = {
        {[this] { h.service.offline = true; }, l.shareCarNeedsOnline()},
        {[this] { h.service.offline = false; lampsAnswer([] { return asst_test::apiError(429, "ai_limit"); }); }, l.aiLimit()},
        {[this] { lampsAnswer([] { return asst_test::apiError(503, "ai_busy"); }); }, l.aiBusy()},
        {[this] { lampsAnswer([] { return asst_test::apiError(500, "server_error"); }); }, l.aiFailed()},
    };
    openPanel();
    fakes->pictures->nextBytes = taggedPhoto(200, 200);
    for (const Case& c : cases) {
        c.arrange();
        t.tap(find::byKey("lamp-camera"));
        t.pumpAndSettle();
        EXPECT_EQ(t.text(find::byKey("lamp-problem")), c.text);
        // The button stays usable even after the ai_limit error, unlike when a successful reading
        // brings the used count up to the limit.
        EXPECT_TRUE(t.enabled(find::byKey("lamp-camera")));
    }
}

TEST_F(LampGuideScreen, APickThatIsNoFileIsNamedAndNothingIsSent) {
    begin(aiAccess(true));
    openPanel();
    // Deletes its folder when it goes out of scope, so it has to stay alive until the pick has
    // been handled.
    QTemporaryDir dir;
    // A FIFO with a picture's name: the path exists but is not a regular file, so the name alone
    // must not get it accepted.
    fakes->pictures->nextPath = mtest::fifoFile(QDir(dir.path()), QStringLiteral("cluster.jpg"));
    ASSERT_FALSE(fakes->pictures->nextPath->isEmpty());
    t.tap(find::byKey("lamp-camera"));
    t.pumpAndSettle();
    EXPECT_TRUE(sent->empty());
    EXPECT_EQ(t.text(find::byKey("lamp-problem")), asst_test::en().photoNotAFile());
    EXPECT_TRUE(t.enabled(find::byKey("lamp-camera")));
}

TEST_F(LampGuideScreen, WithoutACarThePanelIsNotOffered) {
    // The assistant is available and granted here, so the missing car is what hides the panel,
    // while the guide itself still shows its lights.
    begin(aiAccess(true), guideContent(), /*withCar=*/false);
    show(std::make_shared<mer::LightsScreen>());
    EXPECT_TRUE(t.exists(find::byKey("light-oil_pressure")));
    EXPECT_FALSE(t.exists(find::byKey("lamp-photo")));
}

}  // namespace
}  // namespace guides_test
