// The accident page of the car history: a new accident stored before its
// first photo, only the photos that fit, chips and note that clear to null,
// the answer on back, and deleting.
#include "lib/ui/papers/car_accident_screen.h"
#include "tests/ui/papers/papers_rig.h"
#include "toolkit/navigator.h"
#include "toolkit/testing/tester_ext.h"

#include <gtest/gtest.h>

using namespace tk::testing;

namespace papers_car_accident_screen_test {

using mtest::FakeAnswer;
using mtest::PapersRig;
using J = rt::Json;

// Records each request the service receives, so the tests can check what was sent and in which
// order as well as what the page shows.
struct EditRig : PapersRig {
    EditRig() { h.service.trace = &trace; }

    // Opens the page over a first page; its answer arrives in the result.
    Pending<std::optional<bool>> open(std::optional<mer::OwnAccident> accident = std::nullopt) {
        // The first page has to be built before the push, which takes its context as the starting
        // point. The returned result stays pending until the accident page is closed.
        show(tk::Scaffold({.body = tk::Text(QStringLiteral("first"), {.key = "first"})}));
        t.pump();
        auto shown = track(tk::Navigator::push<bool>(
            t.first(find::byKey("first")),
            tk::pageRoute<bool>(mer::CarAccidentScreen({.vehicleId = QStringLiteral("v1"), .accident = std::move(accident)}))));
        t.pumpAndSettle();
        return shown;
    }
    // Settles after the tap, so requests and the page's reaction to them are finished when this
    // returns.
    void tapKey(const QString& key) {
        t.tap(find::byKey(key));
        t.pumpAndSettle();
    }
    void tapKey(const char* key) { tapKey(QString::fromUtf8(key)); }
    bool shows(const QString& key) { return t.exists(find::byKey(key)); }
    bool shows(const char* key) { return shows(QString::fromUtf8(key)); }
    // Fills the accident report's slots 0 to count - 1, from which the page takes its pictures.
    // Each gets a slightly different colour, so no two are equal.
    void keep(int count) {
        for (int i = 0; i < count; ++i) h.run(h.blobs.write(QStringLiteral("accident-%1").arg(i), mtest::paperPng(0xFF336699 + i)));
    }
    // The changes asked of the accidents (photo fetches left out), without
    // the prefix "/vehicles/v1/accidents/".
    QStringList calls() {
        QStringList out;
        // "POST /vehicles/v1/accidents/a1/photos" becomes "POST a1/photos". Fetches are dropped
        // because their number depends on how often the tiles are built.
        for (const QString& line : trace)
            if (line.contains(u"/accidents/") && !line.startsWith(u"GET ")) out << line.section(u' ', 0, 0) + u' ' + line.section(QStringLiteral("/accidents/"), 1);
        return out;
    }
    // Photos answered by the service for accident `id`, counting from `count`.
    void photosFor(const QString& id, int count) {
        // From here the count lives in the rig: an upload answers one more, a deletion one less,
        // as the service would. It has to begin at the count the opened accident has, or the
        // page's numbers will jump.
        photos = count;
        const QString base = QStringLiteral("/vehicles/v1/accidents/") + id;
        h.service.routes[QStringLiteral("POST ") + base + QStringLiteral("/photos")] = [this, id](const rt::HttpRequest&) {
            return FakeAnswer::json(200, {{"id", id.toStdString()}, {"happenedOn", "2024-03-05"}, {"photos", ++photos}});
        };
        // Covers indexes 0 to 7, the page's limit of eight. A fetch is answered whatever the count
        // is, so a tile that should be gone is not hidden by a failing fetch.
        for (int i = 0; i < 8; ++i) {
            h.service.routes[QStringLiteral("GET %1/photos/%2").arg(base).arg(i)] = [](const rt::HttpRequest&) {
                return FakeAnswer::status(200, mtest::paperPng(0xFF884422), {{"content-type", "image/png"}});
            };
            h.service.routes[QStringLiteral("DELETE %1/photos/%2").arg(base).arg(i)] = [this, id](const rt::HttpRequest&) {
                return FakeAnswer::json(200, {{"id", id.toStdString()}, {"happenedOn", "2024-03-05"}, {"photos", --photos}});
            };
        }
    }
    // An accident with everything filled in, so a test can clear single fields. The day is a free
    // text to allow one that is not a date.
    static mer::OwnAccident accident(qint64 photos, const char* day = "2024-03-05") {
        return mer::OwnAccident::fromJson(rt::Json{{"id", "a1"}, {"happenedOn", day}, {"damage", "heavy"}, {"repaired", true}, {"note", "Door"}, {"photos", photos}});
    }

    std::vector<QString> trace;
    int photos = 0;
};

TEST(CarAccidentScreen, ANewAccidentIsStoredBeforeItsFirstPhoto) {
    EditRig r;
    auto answer = r.open();
    EXPECT_FALSE(r.shows("ah-delete"));
    EXPECT_FALSE(r.shows("ah-pics-0"));

    // Nothing kept by the accident report: said, nothing sent.
    r.tapKey("ah-from-report");
    EXPECT_EQ(r.t.snackText(), "The accident report on this phone has no photos.");
    EXPECT_TRUE(r.calls().isEmpty());

    // The first upload fails: the accident is stored, the photo is not.
    r.keep(2);
    // Chosen but not saved yet: taking pictures from the report has to store the accident by
    // itself first, since a photo needs an accident to belong to.
    r.tapKey("ah-damage-medium");
    r.t.enterText(find::byKey("ah-note"), QStringLiteral("   "));
    std::optional<J> stored;
    r.tapKey("ah-from-report");
    QStringList calls = r.calls();
    // One PUT and one POST although two pictures wait: after the first failed upload the second is
    // not tried.
    ASSERT_EQ(calls.size(), 2) << calls.join(u',').toStdString();
    // The page makes the id itself, so the test learns it from the request and can script the
    // photo routes for it only now.
    const QString id = calls[0].section(u' ', 1);
    EXPECT_TRUE(calls[0].startsWith(u"PUT "));
    EXPECT_EQ(calls[1], QStringLiteral("POST ") + id + QStringLiteral("/photos"));
    EXPECT_EQ(id.size(), 36) << "a UUID made on the device";
    EXPECT_TRUE(r.shows("ah-delete")) << "stored";
    EXPECT_EQ(r.t.text(find::byKey("ah-photos")), "Photos (0 of 8)");

    // Stored already: the next try only uploads, both pictures.
    r.photosFor(id, 0);
    // Replaces the answer to storing and notes the body. The note staying empty through the next
    // try proves that the accident is not stored a second time.
    r.h.service.routes[QStringLiteral("PUT /vehicles/v1/accidents/") + id] = [&](const rt::HttpRequest& q) {
        stored = J::parse(q.body.toStdString());
        return FakeAnswer::json(200, {{"id", id.toStdString()}, {"photos", r.photos}});
    };
    r.tapKey("ah-from-report");
    calls = r.calls();
    // The two earlier requests and one upload for each of the two pictures.
    ASSERT_EQ(calls.size(), 4);
    EXPECT_FALSE(stored);
    EXPECT_EQ(r.t.text(find::byKey("ah-photos")), "Photos (2 of 8)");
    // The first number in a tile's key counts the rounds of fetching, the second is the photo's
    // index. The finished upload began round 1; the failed one did not.
    EXPECT_TRUE(r.shows("ah-pic-1-1"));

    r.tapKey("ah-save");
    ASSERT_TRUE(stored);
    // Compares the whole body: a choice never made and a note of spaces are both sent as null, not
    // left out or sent as empty text.
    EXPECT_EQ(*stored, (J{{"happenedOn", rt::dayText(r.today()).toStdString()}, {"damage", "medium"}, {"repaired", nullptr}, {"note", nullptr}}));
    EXPECT_EQ(r.t.snackText(), "Saved");
    r.t.back();
    r.t.pumpAndSettle();
    ASSERT_TRUE(answer.done());
    // Something was stored, so the page answers true and the caller knows that its list is out of
    // date.
    EXPECT_EQ(answer.value(), std::optional<bool>(true));
}

TEST(CarAccidentScreen, OnlyThePhotosThatFitAreSentAndTheButtonsFollowTheCount) {
    EditRig r;
    r.photosFor(QStringLiteral("a1"), 6);
    r.keep(5);
    r.open(EditRig::accident(6));
    EXPECT_TRUE(r.shows("ah-pic-0-5"));
    // Six photos are there and the report has five, but eight is the limit, so two are sent and
    // three stay behind.
    r.tapKey("ah-from-report");
    EXPECT_EQ(r.calls().filter(QStringLiteral("POST")).size(), 2);
    EXPECT_EQ(r.t.text(find::byKey("ah-photos")), "Photos (8 of 8)");
    // At eight photos both ways of adding one disappear; the deletion below brings them back.
    EXPECT_FALSE(r.shows("ah-photo"));
    EXPECT_FALSE(r.shows("ah-from-report"));

    // Deleting index 0 moves the other photos down by one, so old tiles would show the wrong
    // pictures. After the upload's round 1 this begins round 2, with indexes 0 to 6.
    r.tapKey("ah-pic-delete-0");
    EXPECT_EQ(r.calls().last(), "DELETE a1/photos/0");
    EXPECT_TRUE(r.shows("ah-photo"));
    EXPECT_TRUE(r.shows("ah-pics-2")) << "new tiles fetch again";
    EXPECT_FALSE(r.shows("ah-pic-2-7"));
}

TEST(CarAccidentScreen, ClearedChipsAndABlankNoteAreSentAsNullAndAnOddDayIsToday) {
    EditRig r;
    std::optional<J> stored;
    r.h.service.routes["PUT /vehicles/v1/accidents/a1"] = [&](const rt::HttpRequest& q) {
        stored = J::parse(q.body.toStdString());
        return FakeAnswer::json(200, {{"id", "a1"}, {"photos", 0}});
    };
    // The stored day cannot be read as a date, so the page falls back to today, as the saved body
    // shows.
    r.open(EditRig::accident(0, "some day"));
    EXPECT_EQ(r.t.selected(find::byKey("ah-damage-heavy")), true);
    // Tapping the chip that is already chosen clears it; that is how a damage or a repair state
    // goes back to unknown.
    r.tapKey("ah-damage-heavy");
    r.tapKey("ah-repaired-yes");
    r.t.enterText(find::byKey("ah-note"), QStringLiteral(" \n "));
    r.tapKey("ah-save");
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, (J{{"happenedOn", rt::dayText(r.today()).toStdString()}, {"damage", nullptr}, {"repaired", nullptr}, {"note", nullptr}}));

    // The picker offers no day after today.
    r.tapKey("ah-day");
    const QString tomorrow = QStringLiteral("day-") + rt::dayText(rt::addDays(r.today(), 1));
    // On the last day of a month tomorrow may not be on the page shown at all; on other days it is
    // there but cannot be chosen.
    EXPECT_TRUE(!r.shows(tomorrow) || !r.t.enabled(find::byKey(tomorrow)));
}

TEST(CarAccidentScreen, BackAfterOnlyFailuresAnswersFalseAndDeletingAnswersTrue) {
    EditRig r;
    // The service refuses each save, so this visit changes nothing that the caller would have to
    // load again.
    r.h.service.routes["PUT /vehicles/v1/accidents/a1"] = [](const rt::HttpRequest&) { return FakeAnswer::json(503, {{"error", "busy"}}); };
    auto failed = r.open(EditRig::accident(0));
    r.t.enterText(find::byKey("ah-note"), QStringLiteral("Scratch"));
    r.tapKey("ah-save");
    EXPECT_NE(r.t.snackText(), "Saved");
    EXPECT_EQ(r.t.controller(find::byKey("ah-note"))->text(), "Scratch") << "the field keeps what was typed";
    r.t.back();
    r.t.pumpAndSettle();
    ASSERT_TRUE(failed.done());
    // Going back gives a plain false, not an empty result, when nothing was stored.
    EXPECT_EQ(failed.value(), std::optional<bool>(false));

    auto deleted = r.open(EditRig::accident(0));
    r.tapKey("ah-delete");
    r.tapKey("confirm-no");
    // Refusing the question leaves the page open and its answer still pending.
    EXPECT_FALSE(deleted.done());
    r.tapKey("ah-delete");
    EXPECT_TRUE(r.t.exists(find::text("Delete this accident and its photos?")));
    r.tapKey("confirm-yes");
    ASSERT_TRUE(deleted.done());
    EXPECT_EQ(deleted.value(), std::optional<bool>(true));
    // The last request names the accident itself, with no photo path after it: the photos are not
    // deleted one by one afterwards.
    EXPECT_EQ(r.calls().last(), "DELETE a1");
}

}  // namespace papers_car_accident_screen_test
