/*
 * Drives form widgets and small readers through a widget tester, with fake platform services in
 * place of the camera, the network and the stores. The fixtures fill the stores first, then start
 * the harness and mount a page, so the widgets find their data when they are built. A test then
 * taps by key, lets the page settle, and compares what is on screen with what the stores hold or
 * what a callback received. The number, span and empty-key tests at the middle call the functions
 * directly, with no page.
 */
#include "lib/ui/kit/form_bits.h"

#include "lib/core/storage/blob_store.h"
#include "lib/core/storage/photo_slots.h"
#include "tests/ui/kit/app_frame.h"
#include "tests/ui/kit/kit_test_support.h"
#include "tests/support/elm_sim_link.h"
#include "tests/support/odd_files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tk::testing;

namespace mer {
namespace {

using kit_test::appOptions;
using kit_test::mountApp;
using kit_test::pngOf;

// The store key is fixed to "accident", and the strip's widget keys are built around that word:
// "accident-photo-0", "accident-delete-0", "photo-add-accident". A change here must be made in the
// tests' lookups and in the fixture's slot names too.
class StripPage : public tk::StatelessWidget {
public:
    explicit StripPage(int max) : tk::StatelessWidget(tk::Key{}), max(max) {}
    tk::WidgetPtr build(tk::BuildContext&) const override {
        return tk::Scaffold({.body = tk::Column({.children = {PhotoStrip({.storeKey = QStringLiteral("accident"), .max = max}),
                                                             MicButton({.controller = std::make_shared<tk::TextEditingController>(),
                                                                        .maxLength = 1500,
                                                                        .keyName = QStringLiteral("case-mic"),
                                                                        .key = QStringLiteral("case-mic")})}})});
    }
    int max;
};

// Photos go in beneath the widget through the blob store and are read back in two ways: slot()
// shows the raw bytes of one slot, kept() the list as PhotoSlots reports it.
class PhotoStripTest : public ::testing::Test {
protected:
    // Photo i lands in slot i, from 0 up with no gaps. Call it before show(), so that the strip is
    // built over photos already stored.
    void keep(const std::vector<QByteArray>& photos) {
        for (std::size_t i = 0; i < photos.size(); ++i) h.run(h.blobs.write(photoSlot(QStringLiteral("accident"), int(i)), photos[i]));
    }
    // Starting comes before mounting, and settling comes last so that a test's first lookup sees
    // the loaded strip.
    void show(int max) {
        h.start();
        mountApp(t, h, std::make_shared<StripPage>(max), fakes->services());
        t.pumpAndSettle();
    }
    // An emptied slot gives an empty array, which differs from nullopt, so a comparison with
    // QByteArray() also proves that the slot could be read.
    std::optional<QByteArray> slot(int i) { return h.run(h.blobs.read(photoSlot(QStringLiteral("accident"), i))); }
    // The default of 8 lies above the strip limits used here (6 and 3), so a photo written past
    // the limit would be counted as well.
    std::vector<QByteArray> kept(int max = 8) { return h.run(PhotoSlots(h.blobs).photos(QStringLiteral("accident"), max)); }

    // Must stay ahead of the harness: members are initialised in declaration order, and h takes
    // this tester's clock.
    WidgetTester t{appOptions()};
    mtest::AppHarness h{t.clock()};
    std::shared_ptr<FakePlatform> fakes = FakePlatform::make();
    // Three different colours give three different byte arrays, so a moved photo can be recognised
    // by comparing bytes.
    const QByteArray red = pngOf(qRgb(255, 0, 0)), green = pngOf(qRgb(0, 255, 0)), blue = pngOf(qRgb(0, 0, 255));
};

TEST_F(PhotoStripTest, DeletingTheFirstMovesTheOthersUpAndEmptiesTheLastSlot) {
    keep({red, green, blue});
    show(6);
    ASSERT_TRUE(t.exists(find::byKey("accident-photo-2")));
    t.tap(find::byKey("accident-delete-0"));
    t.pumpAndSettle();
    EXPECT_FALSE(t.exists(find::byKey("accident-photo-2")));
    EXPECT_EQ(slot(0), green);
    EXPECT_EQ(slot(1), blue);
    EXPECT_EQ(slot(2), QByteArray());  // written empty, read as no photo
    EXPECT_EQ(kept(), (std::vector<QByteArray>{green, blue}));
}

TEST_F(PhotoStripTest, TheAddButtonGoesAtTheLimitAndComesBackAfterADelete) {
    keep({red, green, blue, red, green, blue});
    show(6);
    EXPECT_FALSE(t.exists(find::byKey("photo-add-accident")));
    // Slot 5 is the last of six, so nothing has to move up; five photos against a limit of 6 bring
    // the button back.
    t.tap(find::byKey("accident-delete-5"));
    t.pumpAndSettle();
    ASSERT_TRUE(t.exists(find::byKey("photo-add-accident")));
    EXPECT_EQ(t.text(find::byKey("photo-add-accident")), QStringLiteral("Add a photo"));

    // The user gives up: nothing is added.
    t.tap(find::byKey("photo-add-accident"));
    t.pumpAndSettle();
    EXPECT_EQ(kept().size(), 5u);
    // A picture: it is appended, written to slot 5, and the strip is full again.
    fakes->pictures->nextBytes = pngOf(qRgb(10, 20, 30), 2000, 1000);
    t.tap(find::byKey("photo-add-accident"));
    t.pumpAndSettle();
    EXPECT_EQ(fakes->pictures->asked.back(), tk::PictureSource::camera);
    EXPECT_FALSE(t.exists(find::byKey("photo-add-accident")));
    const auto photos = kept();
    // Stops the test here if the photo was not added, since photos[5] is read next.
    ASSERT_EQ(photos.size(), 6u);
    const QImage added = QImage::fromData(photos[5]);
    EXPECT_EQ(added.width(), 1280);  // scaled to fit 1280 by 1280
    // The longer side sets the scale: 1280 / 2000 = 0.64, and 1000 * 0.64 = 640, so the shape is
    // kept.
    EXPECT_EQ(added.height(), 640);
}

// A photo that cannot be taken is named, and nothing is added.
TEST_F(PhotoStripTest, APhotoThatCannotBeTakenIsNamed) {
    // One photo against a limit of 3 leaves the add button in place for all the failing attempts
    // below.
    keep({red});
    show(3);
    // Outlives the loop, because the arranged files must still be there when the tap makes the app
    // open them.
    QTemporaryDir dir;
    const QDir at(dir.path());
    const auto& l = kit_test::enTexts();
    struct Case {
        const char* what;
        // Runs inside the loop, just before the tap, and not while the table is built; otherwise
        // the last case's settings would hold for all of them.
        std::function<void()> arrange;
        QString text;
    };
    // The cases share one fake chooser and run in order. The first four each overwrite nextPath.
    // The size is cast to qint64 before the shift because 2 << 30 is 2147483648, one more than a
    // 32-bit int can hold.
    const Case cases[] = {
        {"a photo of 2 GiB", [&] { fakes->pictures->nextPath = mtest::sparseFile(at, QStringLiteral("huge.jpg"), qint64(2) << 30); },
         l.photoTooLarge()},
        {"a pipe", [&] { fakes->pictures->nextPath = mtest::fifoFile(at, QStringLiteral("pipe.jpg")); }, l.photoNotAFile()},
        {"a link to /dev/zero", [&] { fakes->pictures->nextPath = mtest::linkToZero(at, QStringLiteral("zero.jpg")); }, l.photoNotAFile()},
        {"gone", [&] { fakes->pictures->nextPath = at.filePath(QStringLiteral("gone.jpg")); }, l.photoUnreadable()},
        {"no picture", [&] {
             // The path of the "gone" case is still set at this point, so it is cleared before
             // bytes are supplied instead.
             fakes->pictures->nextPath.reset();
             fakes->pictures->nextBytes = QByteArray("plain text");
         },
         l.photoNotAPicture()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        t.tap(find::byKey("photo-add-accident"));
        t.pumpAndSettle();
        EXPECT_EQ(t.snackText(), c.text);
        EXPECT_EQ(kept().size(), 1u);
    }
    EXPECT_EQ(fakes->pictures->limits.back(), tk::PictureChooser::kMaxPictureBytes);
}

TEST_F(PhotoStripTest, AnUndecodablePhotoIsShownBrokenAndKept) {
    // Slot 0 holds bytes that are no image and slot 1 a real PNG, so the broken one must neither
    // vanish nor hide its neighbour.
    keep({QByteArray("not a picture"), red});
    show(3);
    EXPECT_TRUE(t.exists(find::byKey("accident-photo-0")));
    EXPECT_TRUE(t.exists(find::byKey("accident-photo-1")));
    EXPECT_EQ(kept().size(), 2u);
    // The microphone takes no room on the desktop.
    EXPECT_TRUE(t.exists(find::byKey("case-mic")));
    // The widget with the key is present, but it has no button inside it.
    EXPECT_FALSE(t.exists(find::descendant(find::byKey("case-mic"), find::byType<tk::IconButton>())));
}

TEST(FormBits, KeptPhotosOfAnUnknownKeyIsEmpty) {
    rt::FakeClock clock;
    MemoryBlobStore blobs;
    // Asking for up to 8 photos gives an empty list, not 8 empty entries.
    EXPECT_TRUE(mer::sim::runFaked(clock, PhotoSlots(blobs).photos(QStringLiteral("nothing"), 8)).empty());
}

TEST(FormBits, NumberReaders) {
    struct Case {
        const char* text;
        // What numOf gives; nullopt means the text was refused. "12,50" is refused because two
        // digits after a comma are no thousands group, while "1,250" gives 1250.
        std::optional<double> num;
        // What intOf gives. It refuses a fraction that numOf accepts: "12.5" is 12.5 there and
        // nullopt here.
        std::optional<qint64> whole;
    };
    // One rule for every typed number: the market's digits, commas only
    // where they mark thousands, no sign, a point between digits.
    const Case cases[] = {
        {"12,5", std::nullopt, std::nullopt}, {"  12.5 ", 12.5, std::nullopt}, {"007", 7, 7},
        {"", std::nullopt, std::nullopt},     {"  ", std::nullopt, std::nullopt}, {"-3", std::nullopt, std::nullopt},
        {"12.5", 12.5, std::nullopt},         {"abc", std::nullopt, std::nullopt}, {"1 000", std::nullopt, std::nullopt},
        {"1,250", 1250, 1250},                {"1,250.75", 1250.75, std::nullopt}, {"12,50", std::nullopt, std::nullopt},
        {"12.", std::nullopt, std::nullopt},  {"1e3", std::nullopt, std::nullopt}, {"+5", std::nullopt, std::nullopt},
        {"\u0661\u0662\u066B\u0665", 12.5, std::nullopt}, {"\u06F1\u066C\u06F2\u06F5\u06F0", 1250, 1250},
    };
    for (const Case& c : cases) {
        const tk::TextEditingController field(QString::fromUtf8(c.text));
        EXPECT_EQ(numOf(field), c.num) << c.text;
        EXPECT_EQ(intOf(field), c.whole) << c.text;
    }
}

TEST(FormBits, SpanTexts) {
    const auto& l = kit_test::enTexts();
    // One minute is 60'000'000 microseconds.
    const auto minutes = [](qint64 m) { return rt::Micros(m * 60'000'000); };
    // 1640 minutes are 1 day, 3 hours and 20 minutes; once there are days, the minutes are left
    // out.
    EXPECT_EQ(fmtSpanIn(l, minutes(24 * 60 + 3 * 60 + 20)), l.spanDays(1, 3));
    EXPECT_EQ(fmtSpanIn(l, minutes(59)), l.spanMinutes(59));
    EXPECT_EQ(fmtSpanIn(l, minutes(2 * 60 + 5)), l.spanHours(2, 5));
    EXPECT_EQ(fmtSpanIn(l, minutes(59) + rt::Micros(59'000'000)), l.spanMinutes(59));  // seconds are dropped
}


// Appends what the button reads to a vector owned by the test, which must therefore outlive the
// mounted page.
class MeterPage : public tk::StatelessWidget {
public:
    explicit MeterPage(std::vector<MeterReading>* got) : tk::StatelessWidget(tk::Key{}), got(got) {}
    tk::WidgetPtr build(tk::BuildContext&) const override {
        // The callback copies this pointer instead of capturing the widget, so it does not depend
        // on the widget's lifetime.
        auto* out = got;
        return tk::Scaffold({.body = tk::Column({.children = {tk::Text(QStringLiteral("form")),
                                                             MeterPhotoButton({.onRead = [out](MeterReading r) { out->push_back(r); }})}})});
    }
    std::vector<MeterReading>* got;
};

class MeterPhotoTest : public ::testing::Test {
protected:
    // The car, the access record and the route are all set before the start. The handler reads
    // answer when a request arrives, so a test may replace it after show().
    void show(bool aiOn) {
        kit_test::storeOneCar(h);
        h.run(h.kv.setJson(QStringLiteral("ai.access"), rt::Json{{"available", aiOn}, {"provider", "Reader"}}));
        h.service.routes["POST /vehicles/car-1/ai/meter"] = [this](const rt::HttpRequest&) {
            ++calls;
            return answer;
        };
        h.start();
        mountApp(t, h, std::make_shared<MeterPage>(&got), fakes->services());
        t.pumpAndSettle();
    }
    // Takes the key of the dialog button to press, or null when no dialog is expected; with null,
    // the caller must check for itself that none appeared.
    void tapAndAnswer(const char* consent) {
        t.tap(find::byKey("meter-photo"));
        t.pumpAndSettle();
        if (consent) {
            EXPECT_EQ(t.text(find::byKey("confirm-yes")), QStringLiteral("Agree"));
            t.tap(find::byKey(consent));
            t.pumpAndSettle();
        }
    }
    std::optional<QString> note() { return t.exists(find::byKey("meter-note")) ? std::optional(t.text(find::byKey("meter-note"))) : std::nullopt; }

    WidgetTester t{appOptions()};
    mtest::AppHarness h{t.clock()};
    std::shared_ptr<FakePlatform> fakes = FakePlatform::make();
    std::vector<MeterReading> got;
    mtest::FakeAnswer answer = mtest::FakeAnswer::json(200, {{"amount", 25000}, {"liters", 31.5}, {"odometerKm", 120450.7}});
    int calls = 0;
};

TEST_F(MeterPhotoTest, HiddenWhileTheAssistantIsOff) {
    show(false);
    EXPECT_FALSE(t.exists(find::byKey("meter-photo")));
}

TEST_F(MeterPhotoTest, ConsentIsAskedUntilGivenThenTheFiguresAreHandedOn) {
    show(true);
    fakes->pictures->nextBytes = pngOf(qRgb(1, 2, 3));
    // Declined: nothing is read and the next tap asks again.
    tapAndAnswer("confirm-no");
    // Consent comes before the camera: after a refusal the chooser was not even asked for a
    // picture.
    EXPECT_TRUE(fakes->pictures->asked.empty());
    EXPECT_EQ(h.kv.getString(QStringLiteral("meter.consent")), std::nullopt);
    tapAndAnswer("confirm-yes");
    EXPECT_EQ(h.kv.getString(QStringLiteral("meter.consent")), QStringLiteral("1"));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].amount, 25000);
    EXPECT_EQ(got[0].liters, 31.5);
    // The answer holds 120450.7; the fraction is cut off, as rounding would give 120451.
    EXPECT_EQ(got[0].odometerKm, 120450);
    EXPECT_EQ(note(), QStringLiteral("Check the figures before saving."));
    // Agreed once: no dialog again. A photo with no clear figures.
    answer = mtest::FakeAnswer::json(200, rt::Json::object());
    tapAndAnswer(nullptr);
    EXPECT_FALSE(t.exists(find::byKey("confirm-yes")));
    ASSERT_EQ(got.size(), 2u);
    // An empty answer still counts as a reading and is handed on, with all three figures unset.
    EXPECT_FALSE(got[1].amount || got[1].liters || got[1].odometerKm);
    EXPECT_EQ(note(), QStringLiteral("No clear figures. Type them."));
}

TEST_F(MeterPhotoTest, AFailedReadingShowsTheAssistantsWordingAndHandsNothingOn) {
    // Consent is stored beforehand, so the taps below go straight to the photo with no dialog.
    h.storeText("meter.consent", "1");
    show(true);
    fakes->pictures->nextBytes = pngOf(qRgb(1, 2, 3));
    answer = mtest::FakeAnswer::json(429, {{"error", {{"code", "ai_limit"}, {"message", "limit"}}}});
    tapAndAnswer(nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(note(), kit_test::enTexts().aiLimit());
    // Offline: the connection wording. No photo chosen: nothing at all.
    h.service.offline = true;
    tapAndAnswer(nullptr);
    EXPECT_EQ(note(), kit_test::enTexts().shareCarNeedsOnline());
    fakes->pictures->nextBytes.reset();
    // Back online, so that the missing photo alone explains why no further request is made.
    h.service.offline = false;
    tapAndAnswer(nullptr);
    // Still the one request from the first tap: neither the offline attempt nor the one without a
    // photo reached the route.
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(t.enabled(find::byKey("meter-photo")));
}

}  // namespace
}  // namespace mer
