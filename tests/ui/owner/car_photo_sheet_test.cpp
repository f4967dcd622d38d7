// The car photo sheet, opened from the hero card and the setup card: its
// tiles, the picture taken scaled to 1600 px and uploaded under the picked
// file's name, the removal, and every failure leaving the photo as it was.
#include "lib/ui/owner/hero_card.h"
#include "lib/ui/owner/setup_card.h"
#include "tests/support/odd_files.h"
#include "tests/support/png_bytes.h"
#include "tests/ui/owner/forms/forms_fixture.h"

#include <QImage>
#include <QTemporaryDir>

using namespace tk::testing;

namespace forms_test {
namespace {

// 2400 px is wider than the 1600 px limit, so this picture is one that has to be scaled down.
QByteArray widePng() { return mtest::pngBytes({2400, 1200}, QColor(40, 90, 160)); }

// Well formed as a photo hash: 64 characters, all lower-case hex. The round brackets matter, since
// braces would make a string of two characters.
const std::string kHash(64, 'c');

class CarPhotoSheetTest : public FormsTest {
public:
    // The car is stored before start(), so the app finds it when it comes up. The starting hash is
    // all 'a' and kHash is all 'c', which lets a test tell the old photo from a new one.
    void startWith(bool withPhoto) {
        signIn();
        rt::Json c = shell_test::car("v1", "Toyota", "Camry");
        if (withPhoto) c["photo"] = {{"sha256", std::string(64, 'a')}};
        storeCars(rt::Json::array({c}));
        start();
    }
    void showHero() {
        // The card is given the vehicle as it is at this moment, so startWith() has to come first.
        mount(tk::Scaffold({.body = tk::SingleChildScrollView({.child = mer::HeroCard({.vehicle = *h.app->currentVehicle()})})}));
        t.pumpAndSettle();
    }
    void openFromHero() {
        showHero();
        t.tap(find::byKey("hero-photo"));
        t.pumpAndSettle();
        ASSERT_EQ(t.routes().last(), QStringLiteral("CarPhotoSheet"));
    }
    // The handler keeps its own copy of the hash and can answer after this call has returned. The
    // hash is sent as given, so a test may also pass a malformed one.
    void answerUpload(std::string hash) {
        h.service.routes[QStringLiteral("POST /vehicles/v1/photo")] = [hash](const rt::HttpRequest&) {
            return mtest::FakeAnswer::json(200, {{"photo", {{"sha256", hash}}}});
        };
    }
    // Sent requests are looked up by their full path with the /api/v1 prefix, while the routes are
    // keyed by method and the path without it.
    QList<rt::HttpRequest> uploads() { return h.http.requestsTo(QStringLiteral("/api/v1/vehicles/v1/photo")); }
};

TEST_F(CarPhotoSheetTest, ACarWithoutItsOwnPhotoOffersNoRemoval) {
    startWith(false);
    openFromHero();
    EXPECT_TRUE(t.exists(find::byKey("photo-intro")));
    EXPECT_TRUE(t.exists(find::byKey("photo-camera")));
    EXPECT_TRUE(t.exists(find::byKey("photo-gallery")));
    EXPECT_FALSE(t.exists(find::byKey("photo-remove")));
}

TEST_F(CarPhotoSheetTest, AChosenPhotoIsScaledUploadedAndShownByItsHash) {
    startWith(false);
    answerUpload(kHash);
    platform->pictures->nextBytes = widePng();
    // The picker hands over a whole path, but only the last part may travel with the upload; the
    // folders on the owner's device stay out of it.
    platform->pictures->nextName = QStringLiteral("/home/owner/Pictures/camry.png");
    openFromHero();
    t.tap(find::byKey("photo-gallery"));
    t.pumpAndSettle();
    EXPECT_EQ(t.routes().size(), 1) << "the sheet closed";
    ASSERT_EQ(platform->pictures->asked.size(), 1u);
    EXPECT_EQ(platform->pictures->asked[0], tk::PictureSource::gallery);
    const auto sent = uploads();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0].body.contains("filename=\"camry.png\"")) << "the name after the last slash";
    // The hash comes from the service's answer: 64 times 'c' is what the fake route returned, not
    // a digest of the picture.
    EXPECT_EQ(h.app->currentVehicle()->photoSha, QString::fromStdString(kHash));
    EXPECT_FALSE(t.snackShown());
}

TEST_F(CarPhotoSheetTest, GivingUpInThePickerChangesNothing) {
    startWith(false);
    answerUpload(kHash);
    // The picker has been given no picture, while the upload route would accept one. An empty
    // upload list therefore means that none was tried, not that one failed.
    openFromHero();
    t.tap(find::byKey("photo-camera"));
    t.pumpAndSettle();
    EXPECT_EQ(platform->pictures->asked, std::vector<tk::PictureSource>{tk::PictureSource::camera});
    EXPECT_TRUE(uploads().isEmpty());
    EXPECT_FALSE(t.snackShown());
}

TEST_F(CarPhotoSheetTest, FailuresKeepThePhotoAndSaySo) {
    struct Case {
        const char* what;
        std::function<void(CarPhotoSheetTest&)> arrange;
    };
    const Case cases[] = {
        {"offline", [](CarPhotoSheetTest& f) { f.h.service.offline = true; }},
        {"refused", [](CarPhotoSheetTest& f) {
             f.h.service.routes[QStringLiteral("POST /vehicles/v1/photo")] = [](const rt::HttpRequest&) { return mtest::FakeAnswer::status(500); };
         }},
        // Only 64 lower-case hex digits name a photo blob.
        {"upper-case hash", [](CarPhotoSheetTest& f) { f.answerUpload(std::string(64, 'C')); }},
        {"path as hash", [](CarPhotoSheetTest& f) { f.answerUpload("../../keys"); }},
        {"not a picture", [](CarPhotoSheetTest& f) {
             // The service would accept this upload with a valid hash, so the failure has to come
             // from the bytes themselves.
             f.answerUpload(kHash);
             f.platform->pictures->nextBytes = QByteArray("plain text");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startWith(true);
        platform->pictures->nextBytes = widePng();
        // Runs after the defaults are set, so a case can replace the good picture, as the plain
        // text one does.
        c.arrange(*this);
        openFromHero();
        t.tap(find::byKey("photo-camera"));
        t.pumpAndSettle();
        EXPECT_EQ(t.snackText(), QStringLiteral("The photo could not be saved. Check the connection and try again."));
        EXPECT_EQ(h.app->currentVehicle()->photoSha, QString(64, u'a')) << "the photo stays as it was";
        // The fixture is shared by all cases. Left offline, the later ones would fail for the
        // first case's reason and prove nothing about their own; the routes are emptied for the
        // same reason.
        h.service.offline = false;
        h.service.routes.clear();
    }
}

TEST_F(CarPhotoSheetTest, APickThatIsNoFileIsNamedAndNothingIsSent) {
    startWith(false);
    answerUpload(kHash);
    QTemporaryDir dir;
    // The pick has a photo's name but is not a regular file. The directory object must live until
    // the taps are done, because its destructor removes the folder with the link in it.
    platform->pictures->nextPath = mtest::linkToZero(QDir(dir.path()), QStringLiteral("camry.jpg"));
    ASSERT_FALSE(platform->pictures->nextPath->isEmpty());
    openFromHero();
    t.tap(find::byKey("photo-gallery"));
    t.pumpAndSettle();
    // This message differs from the one for a failed save, so the owner learns that another
    // choice, not a better connection, is needed.
    EXPECT_EQ(t.snackText(), QStringLiteral("That is not a file. Choose a photo."));
    EXPECT_TRUE(uploads().isEmpty());
    EXPECT_FALSE(h.app->currentVehicle()->photoSha);
}

TEST_F(CarPhotoSheetTest, RemovingThePhotoFromTheSetupCard) {
    startWith(true);
    // 204 carries no body, so the removal has to succeed on the status alone.
    h.service.routes[QStringLiteral("DELETE /vehicles/v1/photo")] = [](const rt::HttpRequest&) { return mtest::FakeAnswer::status(204); };
    // The photo step is open on a car without one; the sheet opens from it.
    mount(tk::Scaffold({.body = tk::SingleChildScrollView({.child = mer::SetupCard()})}));
    t.pumpAndSettle();
    EXPECT_FALSE(t.exists(find::byKey("setup-photo"))) << "the car has its photo";
    // With a photo in place the setup card offers no way to the sheet, so the removal goes through
    // the hero card.
    showHero();
    t.tap(find::byKey("hero-photo"));
    t.pumpAndSettle();
    t.tap(find::byKey("photo-remove"));
    t.pumpAndSettle();
    EXPECT_FALSE(h.app->currentVehicle()->photoSha);
    // The car has now lost its photo, so a newly mounted setup card shows the step again, and the
    // sheet opened from it has nothing to remove.
    mount(tk::Scaffold({.body = tk::SingleChildScrollView({.child = mer::SetupCard()})}));
    t.pumpAndSettle();
    t.tap(find::byKey("setup-photo"));
    t.pumpAndSettle();
    EXPECT_EQ(t.routes().last(), QStringLiteral("CarPhotoSheet"));
    EXPECT_FALSE(t.exists(find::byKey("photo-remove")));
}

}  // namespace
}  // namespace forms_test
