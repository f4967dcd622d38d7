// The in-car screen's snapshot: every word, the car's name and odometer, one
// alert per code, the service items' texts, the papers in expiry order, and
// nothing but the words without a car; the page that shows it.
#include "lib/controller/facades/app_facade.h"
#include "lib/core/carlog/documents.h"
#include "lib/core/carlog/owner/owner_features.h"
#include "lib/ui/carcheck/car_screen_snapshot.h"
#include "runtime/clock.h"
#include "tests/ui/carhistory/history_fixture.h"
#include "toolkit/testing/tester_ext.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace tk::testing;

namespace {

using mtest::FakeAnswer;
using mtest::HistoryRig;
using mtest::texts;

// Reads a JSON value as text. The getter throws when the value is not a string, so a null cannot
// pass for the empty texts some checks expect.
QString str(const rt::Json& v) { return QString::fromStdString(v.get<std::string>()); }

// A rig with a fixed set of reminders and helpers for papers. The snapshot is a plain call that
// returns what the app holds at that moment, so a test first puts the car in place, syncs or
// refreshes, saves its papers, and takes the snapshot last.
struct SnapshotRig : HistoryRig {
    SnapshotRig() {
        // Each reminder stands for one outcome: "a" is past both limits (negative numbers), "b"
        // has distance left and zero days, "c" has no baseline and gets no entry, and "d" has a
        // state but no numbers, which leaves its text empty.
        h.service.routes["GET /vehicles/v1/reminders"] = [](const rt::HttpRequest&) {
            return FakeAnswer::json(200, {{"data", rt::Json::array({
                                                            {{"id", "a"}, {"title", "Oil change"}, {"state", "overdue"}, {"remainingKm", -1500}, {"remainingDays", -3}},
                                                            {{"id", "b"}, {"title", "Tyres"}, {"state", "upcoming"}, {"remainingKm", 12000}, {"remainingDays", 0}},
                                                            {{"id", "c"}, {"title", "Brake fluid"}, {"state", "no_baseline"}},
                                                            {{"id", "d"}, {"title", "Wipers"}, {"state", "due_soon"}},
                                                        })}});
        };
    }
    // Saves a paper that expires `inDays` days from today: -2 is two days past, 0 is today, and
    // nullopt leaves it without an expiry date. An empty title is not set at all.
    void paper(const char* id, const char* kind, const char* title, std::optional<int> inDays) {
        mer::CarDocument d;
        d.id = QString::fromLatin1(id);
        d.vehicleId = QStringLiteral("v1");
        d.kind = QString::fromLatin1(kind);
        if (*title) d.title = QString::fromLatin1(title);
        if (inDays) {
            // Today is taken from the app's clock and not from the machine's, so the day counts in
            // the snapshot do not depend on when the test runs.
            const rt::LocalDate today = rt::localDate(h.app->clock().now());
            d.expiresOn = QDate(today.year, today.month, today.day).addDays(*inDays).toString(Qt::ISODate);
        }
        h.run(owner().documents().save(d));
    }
    // The one app object fills all three parameters of the snapshot function.
    rt::Json snapshot() { return mer::carScreenSnapshot(*h.app, *h.app, *h.app); }
};

// Without a car the shape stays complete: the same keys are present, the car is null and the lists
// are empty, so a reader of the snapshot needs no check for missing keys.
TEST(CarScreenSnapshot, WithoutACarOnlyTheWords) {
    mtest::ScreenRig r;
    r.h.withFeatures = true;
    r.h.start();
    const rt::Json s = mer::carScreenSnapshot(*r.h.app, *r.h.app, *r.h.app);
    QStringList keys;
    for (const auto& [k, v] : s.items()) keys << QString::fromStdString(k);
    // The comparison includes the order, so the keys have to come out as they were put in; sorted
    // by name, "alerts" would lead.
    EXPECT_EQ(keys, QStringList({"words", "car", "alerts", "service", "papers", "centers"}));
    // This number has to move along when a word is added to the snapshot or taken out.
    EXPECT_EQ(s["words"].size(), 13u);
    EXPECT_EQ(str(s["words"]["noCar"]), texts().carFeedNoCar());
    EXPECT_EQ(str(s["words"]["go"]), texts().carFeedGo());
    EXPECT_TRUE(s["car"].is_null());
    for (const char* list : {"alerts", "service", "papers", "centers"}) EXPECT_TRUE(s[list].empty()) << list;
}

// Feeds events, reminders and papers in, each with entries that must be merged, dropped or
// reordered, and checks what is left in the snapshot.
TEST(CarScreenSnapshot, TheCarsAlertsServiceAndPapers) {
    SnapshotRig r;
    r.carOnService({{"id", "v1"}, {"usageCountry", "IQ"}, {"nickname", "Blue Camry"}, {"odometerKm", 123456}});
    // Three events share one code, the middle one flagged as simulated, and the fourth is an alert
    // without a code.
    r.h.service.events["v1"] = {{{"id", "e1"}, {"seq", 1}, {"type", "dtc"}, {"origin", "sim"}, {"code", "P0301"}},
                                {{"id", "e2"}, {"seq", 2}, {"type", "dtc"}, {"origin", "sim"}, {"code", "P0301"}, {"simulated", true}},
                                {{"id", "e3"}, {"seq", 3}, {"type", "dtc"}, {"origin", "sim"}, {"code", "P0301"}},
                                {{"id", "e4"}, {"seq", 4}, {"type", "alert"}, {"origin", "sim"}}};
    r.h.run(r.h.app->syncAll());
    // The sync and this refresh both run to their end before the snapshot is taken, since events
    // and service items come from the service.
    r.h.run(r.owner().refreshReminders(QStringLiteral("v1")));
    // The papers are saved out of order, at 10, -2, none and 0 days. The snapshot has to give -2,
    // 0, 10 and leave out the one that never expires.
    r.paper("p1", "insurance", "", 10);
    r.paper("p2", "registration", "Blue card", -2);
    r.paper("p3", "other", "No end", std::nullopt);
    r.paper("p4", "inspection", "", 0);

    const rt::Json s = r.snapshot();
    EXPECT_EQ(str(s["car"]["name"]), QStringLiteral("Blue Camry"));
    // U+2066 and U+2069 isolate the number as left-to-right, so it keeps its order inside Arabic
    // text. The odometer gets a thousands comma, while the distances of the service items below do
    // not.
    EXPECT_EQ(str(s["car"]["km"]), texts().unitKm(QStringLiteral("\u2066123,456\u2069")));

    // Three alerts of one code give one entry (the newest); no code, no entry.
    ASSERT_EQ(s["alerts"].size(), 1u);
    EXPECT_EQ(str(s["alerts"][0]["title"]), QStringLiteral("\u2066P0301\u2069"));
    EXPECT_EQ(str(s["alerts"][0]["text"]), QString());
    // With no text known for the code, the entry falls back to general words instead of staying
    // blank.
    EXPECT_EQ(str(s["alerts"][0]["body"]), texts().carFeedUnknown());

    // Four reminders give three entries, because "no_baseline" has nothing to count from.
    ASSERT_EQ(s["service"].size(), 3u);
    // The sign picks the wording and is then dropped: -1500 km and -3 days become "over by" 1500
    // and 3, joined by a middle dot.
    EXPECT_EQ(str(s["service"][0]["text"]), texts().remOverKm(texts().unitKm(QStringLiteral("\u20661500\u2069"))) + QStringLiteral(" · ") +
                                                texts().remOverDays(3));
    EXPECT_TRUE(s["service"][0]["late"].get<bool>());
    // Zero days left still counts as remaining, not as overdue.
    EXPECT_EQ(str(s["service"][1]["text"]), texts().remRemainingKm(texts().unitKm(QStringLiteral("\u206612000\u2069"))) + QStringLiteral(" · ") +
                                                texts().remRemainingDays(0));
    EXPECT_EQ(str(s["service"][2]["title"]), QStringLiteral("Wipers"));
    // With neither distance nor days there is no text, and no lone separator either.
    EXPECT_EQ(str(s["service"][2]["text"]), QString());

    ASSERT_EQ(s["papers"].size(), 3u);
    EXPECT_EQ(str(s["papers"][0]["title"]), QStringLiteral("Blue card"));
    EXPECT_EQ(str(s["papers"][0]["text"]), texts().docExpiredDays(2));
    EXPECT_TRUE(s["papers"][0]["late"].get<bool>());
    // A paper that expires today has 0 days left and is not late yet; lateness starts at -1.
    EXPECT_EQ(s["papers"][1]["days"].get<qint64>(), 0);
    EXPECT_FALSE(s["papers"][1]["late"].get<bool>());
    EXPECT_EQ(str(s["papers"][1]["text"]), texts().docDaysLeft(0));
    EXPECT_EQ(s["papers"][2]["days"].get<qint64>(), 10);
}

TEST(CarScreenSnapshot, ThousandsAsTheCarScreenWritesThem) {
    // The values sit around the places where a comma appears: none at 999, the first at 1,000, the
    // second past a million.
    const struct {
        qint64 n;
        const char* text;
    } cases[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {123456, "123,456"}, {1234567, "1,234,567"}};
    for (const auto& c : cases) EXPECT_EQ(mer::snapshotThousands(c.n), QString::fromLatin1(c.text)) << c.n;
}

// Checks the page in both of its states, with two rigs that share nothing: one has a car, the
// other was started without one.
TEST(CarScreenSnapshotScreen, ShowsTheTilesOrTheNoCarWords) {
    SnapshotRig r;
    r.carOnService({{"id", "v1"}, {"usageCountry", "IQ"}, {"nickname", "Blue Camry"}, {"odometerKm", 84000}});
    r.h.run(r.owner().refreshReminders(QStringLiteral("v1")));
    r.show(std::make_shared<mer::CarScreenSnapshotScreen>());
    r.t.pumpAndSettle();
    EXPECT_EQ(r.t.text(find::byKey("cs-car")), QStringLiteral("Blue Camry"));
    // No events were given to the service in this test, so the alerts tile has to show its empty
    // words.
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("cs-alerts"), find::text(texts().carFeedNoAlerts()))));
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("cs-service"), find::text(QStringLiteral("Oil change")))));
    EXPECT_TRUE(r.t.exists(find::byKey("cs-note")));

    mtest::ScreenRig none;
    none.h.withFeatures = true;
    none.h.start();
    none.show(std::make_shared<mer::CarScreenSnapshotScreen>());
    none.t.pumpAndSettle();
    EXPECT_EQ(none.t.text(find::byKey("cs-no-car")), texts().carFeedNoCar());
}

}  // namespace
