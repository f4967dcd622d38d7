// The side picture of a variant: the fallback until a checked picture is
// there, the picture with its label, and the fallback again for a variant
// without an entry or with bytes that are no picture.
#include "lib/core/storage/blob_store.h"
#include "lib/ui/vehicle/car_side_picture.h"
#include "tests/ui/vehicle/vehicle_test_support.h"

#include <gtest/gtest.h>

namespace vehicle_test {
namespace {

using namespace tk::testing;

// Mounts the side picture over a fake service and moves the tester's clock to see whether the
// fallback or the picture is on screen. SetUp registers a catalogue and an answer for each of its
// files, show mounts the widget for one variant id, and each test then pumps until the delayed
// answers are in. The catalogue's hashes are worked out here, so an entry can agree with its bytes
// or contradict them. Downloads are counted from the harness's request trace, and kept bytes are
// looked up in its blob store by hash.
QString sha(const QByteArray& bytes) { return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()); }

class SidePictureTest : public ::testing::Test {
protected:
    // Must stay above h: members are built in the order they are declared, and h takes this
    // tester's clock.
    WidgetTester t;
    mtest::AppHarness h{t.clock()};
    const QByteArray picture = photo(QColor(200, 30, 30), {120, 48});
    const QByteArray garbage = QByteArray("not a picture at all");

    void SetUp() override {
        h.start();
        // On the tester's clock, so no answer arrives until a test pumps time; that leaves the
        // first frame with the fallback to look at.
        h.service.delay = rt::milliseconds(100);
        // The hash of v3 fits its bytes, so only decoding can reject them; v4 announces the hash
        // of other bytes but is served a good picture, so only the hash can reject it. v2 has no
        // entry.
        const Json catalogue = {{"variants",
                                 {{"v1", {{"url", "/files/v1.png"}, {"sha256", sha(picture).toStdString()}}},
                                  {"v3", {{"url", "/files/v3.png"}, {"sha256", sha(garbage).toStdString()}}},
                                  {"v4", {{"url", "/files/v4.png"}, {"sha256", sha("other bytes").toStdString()}}}}}};
        h.service.routes["GET /catalog/side-images"] = [catalogue](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, catalogue); };
        h.service.routes["GET /files/v1.png"] = [this](const rt::HttpRequest&) { return mtest::FakeAnswer::status(200, picture); };
        h.service.routes["GET /files/v3.png"] = [this](const rt::HttpRequest&) { return mtest::FakeAnswer::status(200, garbage); };
        h.service.routes["GET /files/v4.png"] = [this](const rt::HttpRequest&) { return mtest::FakeAnswer::status(200, picture); };
    }

    void show(const char* variant) {
        mount(t, h, tk::Scaffold({.body = tk::SizedBox(
                                      {.height = 160,
                                       .child = mer::CarSidePicture({.app = h.app.get(),
                                                                     .variantId = QString::fromLatin1(variant),
                                                                     .name = "Corolla",
                                                                     .fallback = [](tk::BuildContext&) -> tk::WidgetPtr {
                                                                         return tk::Text("drawn", {.key = QStringLiteral("fallback")});
                                                                     }})})}));
    }

    // The catalogue request has another path and is not counted.
    int downloads() const {
        return int(std::count_if(h.trace.begin(), h.trace.end(), [](const QString& l) { return l.startsWith(u"GET /files/"); }));
    }
};

TEST_F(SidePictureTest, FallbackUntilTheCheckedPictureArrivesThenThePictureWithItsLabel) {
    show("v1");
    EXPECT_TRUE(t.exists(find::byKey("fallback")));
    // One second outlasts the 100 ms delay of the catalogue answer and of the file answer that
    // follows it.
    t.pump(rt::seconds(1));
    t.pump();
    ASSERT_TRUE(t.exists(find::byKey("hero-car-profile")));
    EXPECT_TRUE(t.exists(find::byKey("hero-illustration-label")));
    EXPECT_TRUE(t.exists(find::text("Illustration")));
    EXPECT_TRUE(t.exists(find::bySemanticsLabel("An illustration of a Corolla, not a photo of your car")));
    EXPECT_FALSE(t.exists(find::byKey("fallback")));
    EXPECT_EQ(downloads(), 1);
    // Kept under its hash.
    EXPECT_EQ(h.run(h.blobs.read(sha(picture))), std::optional<QByteArray>(picture));

    // Another variant id starts over: no entry, so the fallback and no download.
    show("v2");
    t.pump(rt::seconds(1));
    EXPECT_TRUE(t.exists(find::byKey("fallback")));
    EXPECT_FALSE(t.exists(find::byKey("hero-car-profile")));
    // The trace covers the whole test, so this 1 is still the download of v1.
    EXPECT_EQ(downloads(), 1);
}

TEST_F(SidePictureTest, BytesThatAreNoPictureOrDoNotMatchLeaveTheFallback) {
    show("v3");
    t.pump(rt::seconds(1));
    t.pump();
    t.pump();
    EXPECT_TRUE(t.exists(find::byKey("fallback")));
    EXPECT_FALSE(t.exists(find::byType<tk::RawImage>()));

    show("v4");  // the download's hash differs from the catalogue's: dropped
    t.pump(rt::seconds(1));
    t.pump();
    EXPECT_TRUE(t.exists(find::byKey("fallback")));
    EXPECT_FALSE(h.run(h.blobs.read(sha("other bytes"))));
    // v4 is served the same bytes as v1, and v1 is not shown in this test, so finding them here
    // would mean the rejected download was kept under its real hash.
    EXPECT_FALSE(h.run(h.blobs.read(sha(picture))));
}

}  // namespace
}  // namespace vehicle_test
