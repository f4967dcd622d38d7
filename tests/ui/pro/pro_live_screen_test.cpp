// The pro live screen over a simulated adapter: the fast set and the
// rotation of the other values, starring kept in the key-value store, the
// filter, recordings (the starred columns, the 20,000-row stop, the ninth
// recording in the oldest slot, sharing and deleting, leaving while
// recording), failures, and the value track and its small graph.
#include "lib/core/obd/pro/recordings.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/pro/pro_live_screen.h"
#include "tests/ui/pro/proscreens_fixture.h"
#include "toolkit/paint/canvas.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

using namespace tk::testing;
using mer::obd::RecBook;
using mer::obd::RecInfo;
using mer::sim::SimCar;
using mer::sim::SimUnit;

namespace proscreens_test {
namespace {

// A car whose engine offers exactly these PIDs (plus the bit maps).
SimCar carOffering(const std::vector<std::pair<int, mer::sim::Bytes>>& pids) {
    // Runs the live screen against a simulated car and checks what it asks the adapter, what it
    // shows and what it records. ProLiveTest mounts the screen on SimLinks, untilPolling waits for
    // the value rows, and the tests then count logged requests or tap the recording buttons and
    // read the result back from the stores. Time passes only when a test pumps frames or advances
    // the clock, so waits are counted in frames. Tests that count requests or record must wait for
    // polling first. The last group checks the ordering functions, the value track and the graph
    // without a screen.
    SimCar car;
    car.protocol = mer::sim::protocol::can11;
    SimUnit engine{QStringLiteral("engine"), QStringLiteral("7E8"), QStringLiteral("7E0")};
    // The car answers a PID with exactly the bytes given here, so tests can work out the shown
    // value from them.
    for (const auto& [pid, data] : pids) engine.pid(pid, data);
    car.add(std::move(engine));
    return car;
}

// Nine PIDs, in the order the screen is expected to rank them. The first six are the fast set when
// nothing is starred, which leaves 11, 14 and 2F to take turns.
const std::vector<std::pair<int, mer::sim::Bytes>> kEight{{0x0C, {0x1A, 0xF8}}, {0x0D, {0x32}}, {0x05, {0x7B}}, {0x04, {0x40}},
                                                          {0x06, {0x80}},       {0x07, {0x84}}, {0x11, {0x26}}, {0x14, {0x5A, 0x80}},
                                                          {0x2F, {0x80}}};
// PID 14 gives two values (14a, 14b): ten values in all.
constexpr int kValues = 10;

// The base for the screen tests. The car can be passed in, so a derived fixture can offer another
// set of PIDs. The links run on the tester's clock, which lets pumped frames drive the adapter's
// delays and the polling alike.
class ProLiveTest : public ProScreensTest {
public:
    explicit ProLiveTest(SimCar car = carOffering(kEight)) : links(t.clock(), std::move(car)) {}

    // Unmounting comes first because leaving the screen is what closes its link; counting before
    // that would report an open one. No test here may cause a mode 04 request, which clears a
    // car's codes.
    void TearDown() override {
        unmount();
        EXPECT_EQ(links.adapter.count(QStringLiteral("04")), 0);
        EXPECT_EQ(links.closed >= links.made, true) << "a link was left open";
    }
    // The 150 ms interval matches the frame step used in cycles and record, so one pumped frame
    // stands for about one polling cycle.
    void open(const char* lang = "en") {
        h.start();
        mount(mer::ProLiveScreen({.links = links.factory(), .interval = rt::milliseconds(150)}), lang);
    }
    // Until every offered value was read once and the polling cycles run.
    void untilPolling(int offered) {
        // Each value gets one star key, so the number of star keys tells how many values are on
        // show. The wait gives up after 400 frames of 20 ms, 8 s of test time, without failing by
        // itself; the caller's own checks must catch that.
        for (int i = 0; i < 400 && t.count(find::byWidget([](const tk::Widget& w) {
                                      return w.key().value().startsWith(QStringLiteral("prolive-star-"));
                                  })) < offered;
             ++i)
            t.pump(rt::milliseconds(20));
    }
    // The mode-01 requests of the next `cycles` polling cycles.
    QStringList cycles(int n) {
        // The log is emptied first, so requests from connecting and from the first read of each
        // value do not count.
        links.adapter.clearLog();
        for (int i = 0; i < n; ++i) t.pump(rt::milliseconds(150));
        return links.adapter.requests();
    }
    bool shows(const QString& key) { return t.exists(find::byKey(key)); }
    // Builds a new RecBook over the same stores, so the tests see what was really written and not
    // what the screen holds in memory.
    std::vector<RecInfo> recordings() { return RecBook(h.kv, h.blobs).list(); }
    // A slot that cannot be read gives an empty array, so the caller's content checks fail instead
    // of the helper.
    QByteArray blob(int slot) { return h.run(h.blobs.read(RecBook::blobName(slot))).value_or(QByteArray()); }
    // Makes one recording of about the given number of cycles. A failed assertion in here leaves
    // only this helper, and the calling test runs on.
    void record(int frames) {
        t.tap(find::byKey("prolive-rec-start"));
        t.pump();
        ASSERT_TRUE(shows(QStringLiteral("prolive-rec-running")));
        for (int i = 0; i < frames; ++i) t.pump(rt::milliseconds(150));
        t.tap(find::byKey("prolive-rec-stop"));
        // A few short frames let the recording be written before the caller reads the stores.
        for (int i = 0; i < 5; ++i) t.pump(rt::milliseconds(10));
    }

    SimLinks links;
};

TEST_F(ProLiveTest, TheFirstSixAreReadInEveryCycleAndTheOthersInTurn) {
    // The delay is set before opening, and the connecting state is checked before any further
    // frame is pumped.
    links.adapter.setDelay(rt::milliseconds(1));
    open();
    EXPECT_TRUE(shows(QStringLiteral("prolive-connecting")));
    untilPolling(kValues);
    EXPECT_EQ(t.text(find::byKey("prolive-count")), QStringLiteral("Values the car offers: 10"));
    EXPECT_TRUE(shows(QStringLiteral("prolive-nofav")));
    const QStringList asked = cycles(7);
    const QStringList fast{"010C", "010D", "0105", "0104", "0106", "0107"};
    // The count of 0C serves as the number of cycles that really ran, since a fast PID is read
    // once in each. The other bounds are taken from it and not from the seven frames pumped.
    const int n = int(asked.count(QStringLiteral("010C")));
    EXPECT_GE(n, 5);
    // One other value per cycle, taking turns.
    for (const char* other : {"0111", "0114", "012F"}) {
        // Three PIDs share one place per cycle. With n = 7, whole-number division gives 2, so each
        // of them must be asked 2 or 3 times.
        EXPECT_GE(asked.count(QString::fromLatin1(other)), n / 3) << other;
        EXPECT_LE(asked.count(QString::fromLatin1(other)), n / 3 + 1) << other;
    }
    for (const QString& p : fast) EXPECT_EQ(asked.count(p), asked.count(QStringLiteral("010C"))) << p.toStdString();
    // Values are listed in the priority order of their PIDs.
    const auto order = t.all(find::byWidget([](const tk::Widget& w) { return w.key().value().startsWith(QStringLiteral("prolive-star-")); }));
    // PID 14 has a row for each of its two values, so the nine PIDs give ten rows.
    ASSERT_EQ(order.size(), std::size_t(kValues));
    EXPECT_EQ(order.front()->widget().key().value(), QStringLiteral("prolive-star-0C"));
    EXPECT_EQ(order.back()->widget().key().value(), QStringLiteral("prolive-star-2F"));
}

TEST_F(ProLiveTest, AStarMakesItsPidFastIsKeptAndRecordedAlone) {
    open();
    untilPolling(kValues);
    // Starring is per value, polling per PID: the star on 14b makes the whole of PID 14 fast, yet
    // 14a stays unstarred.
    t.tap(find::byKey("prolive-star-14b"));
    t.pump();
    EXPECT_EQ(stored(QStringLiteral("vaduze.fav")), QStringLiteral("[\"14b\"]"));
    EXPECT_FALSE(shows(QStringLiteral("prolive-nofav")));
    const QStringList asked = cycles(4);
    // Four cycles should ask for 14 four times; three is accepted because a cycle may straddle the
    // edge of the count.
    EXPECT_GE(asked.count(QStringLiteral("0114")), 3);
    EXPECT_LE(asked.count(QStringLiteral("010C")), 2);  // no longer fast: one other PID per cycle in turn
    EXPECT_TRUE(t.selected(find::byKey("prolive-star-14b")).value_or(false));
    EXPECT_FALSE(t.selected(find::byKey("prolive-star-14a")).value_or(false));
    // The starred value goes on top with its graph and its range.
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("prolive-14b"), find::byKey("prolive-spark"))));
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("prolive-14b"), find::textContaining("lowest"))));
    EXPECT_FALSE(t.exists(find::descendant(find::byKey("prolive-14a"), find::byKey("prolive-spark"))));
    const auto rows = t.all(find::byWidget([](const tk::Widget& w) { return w.key().value().startsWith(QStringLiteral("prolive-star-")); }));
    EXPECT_EQ(rows.front()->widget().key().value(), QStringLiteral("prolive-star-14b"));

    // A recording holds the starred value only, not its sibling 14a.
    record(3);
    const auto recs = recordings();
    ASSERT_EQ(recs.size(), 1u);
    // Both values of PID 14 come from the same answer, so the single column shows that columns
    // follow the starred values and not the PIDs read.
    EXPECT_EQ(recs[0].cols, 1);
    const QByteArray csv = blob(recs[0].slot);
    EXPECT_TRUE(csv.contains("[14b]"));
    EXPECT_FALSE(csv.contains("[14a]"));

    // Opened again, the star is still there.
    unmount();
    // The same stores serve the second screen, so the star can only come from what was saved. No
    // interval is given here, so the screen's default applies.
    mount(mer::ProLiveScreen({.links = links.factory()}));
    untilPolling(kValues);
    EXPECT_TRUE(t.selected(find::byKey("prolive-star-14b")).value_or(false));
}

TEST_F(ProLiveTest, ArabicIndicDigitsInTheFilterFindTheirPid) {
    open();
    untilPolling(kValues);
    // The text is the Arabic-Indic digits one and four with a blank on each side. It has to find
    // the same rows as a typed 14, so digits are converted and outer blanks ignored.
    t.enterText(find::byKey("prolive-search"), QStringLiteral(" ١٤ "));
    t.pump();
    EXPECT_TRUE(shows(QStringLiteral("prolive-14a")));
    EXPECT_TRUE(shows(QStringLiteral("prolive-14b")));
    EXPECT_FALSE(shows(QStringLiteral("prolive-0C")));
    EXPECT_FALSE(shows(QStringLiteral("prolive-11")));
    // The count is of every value read, before filtering.
    EXPECT_EQ(t.text(find::byKey("prolive-count")), QStringLiteral("Values the car offers: 10"));
}

TEST_F(ProLiveTest, ARecordingWritesTheFirstSixWhenNothingIsStarredAndIsSharedAsCsv) {
    open();
    untilPolling(kValues);
    // The range of a value that changed.
    links.adapter.car().unit(QStringLiteral("engine")).pid(0x0C, {0x0C, 0x80});
    // 0C is in the fast set, so two cycles are enough for the changed bytes to be read.
    t.pump(rt::milliseconds(150));
    t.pump(rt::milliseconds(150));
    // The value is the two bytes as one number, divided by four: 0x1AF8 is 6904, giving 1,726, and
    // 0x0C80 is 3200, giving 800. The first reading stays as the highest after the value falls.
    EXPECT_EQ(t.text(find::descendant(find::byKey("prolive-0C"), find::byKey("prolive-minmax"))),
              QStringLiteral("lowest %1 · highest %2").arg(mer::ltrIsolate(QStringLiteral("800")), mer::ltrIsolate(QStringLiteral("1,726"))));
    t.tap(find::byKey("prolive-rec-start"));
    // Twelve frames of 150 ms make 1.8 s. The running time below reads 00:01, so seconds are cut
    // off and not rounded.
    for (int i = 0; i < 12; ++i) t.pump(rt::milliseconds(150));
    const QString running = t.text(find::byKey("prolive-rec-running"));
    EXPECT_TRUE(running.startsWith(QStringLiteral("Recording: ") + mer::ltrIsolate(QStringLiteral("00:01")) + QStringLiteral(" · lines: ")))
        << running.toStdString();
    t.tap(find::byKey("prolive-rec-stop"));
    for (int i = 0; i < 5; ++i) t.pump(rt::milliseconds(10));
    const auto recs = recordings();
    ASSERT_EQ(recs.size(), 1u);
    // Ten values are on show, but without a star only those of the six fast PIDs become columns.
    EXPECT_EQ(recs[0].cols, 6);
    // Twelve cycles ran; eight rows are enough here, so the test does not depend on the exact
    // moment the recording starts or stops.
    EXPECT_GE(recs[0].rows, 8);
    EXPECT_TRUE(shows(QStringLiteral("prolive-rec-kept")));
    EXPECT_TRUE(shows(QStringLiteral("prolive-kept-") + QString::number(recs[0].slot)));
    EXPECT_TRUE(t.exists(find::descendant(find::byKey(QStringLiteral("prolive-kept-") + QString::number(recs[0].slot)),
                                          find::text(mer::ltrIsolate(QStringLiteral("00:01")) + QStringLiteral(" · lines: ") +
                                                     QString::number(recs[0].rows) + QStringLiteral(" · values: 6")))));
    t.tap(find::byKey("prolive-rec-share"));
    for (int i = 0; i < 3; ++i) t.pump(rt::milliseconds(10));
    ASSERT_EQ(platform->share->files.size(), 1u);
    const auto& file = platform->share->files[0];
    EXPECT_EQ(file.mimeType, QStringLiteral("text/csv"));
    EXPECT_TRUE(file.name.startsWith(QStringLiteral("Mervane-drive-")) && file.name.endsWith(QStringLiteral(".csv")));
    // The file opens with the UTF-8 byte order mark, by which spreadsheet programs recognise the
    // encoding of the headings; the time column comes first.
    EXPECT_TRUE(file.bytes.startsWith(QByteArray("\xEF\xBB\xBF" "Time (s),")));
    EXPECT_TRUE(file.bytes.contains("[0C]"));
    // 11 and 14a were read during the recording too, but in turn and not as part of the fast set,
    // so they must not appear.
    EXPECT_FALSE(file.bytes.contains("[11]"));
    EXPECT_FALSE(file.bytes.contains("[14a]"));
    // Deleting it clears the kept note too.
    t.tap(find::byKey(QStringLiteral("prolive-kept-del-") + QString::number(recs[0].slot)));
    for (int i = 0; i < 3; ++i) t.pump(rt::milliseconds(10));
    EXPECT_TRUE(recordings().empty());
    // With its only recording deleted, both the note about the kept one and the list of recordings
    // have to go.
    EXPECT_FALSE(shows(QStringLiteral("prolive-rec-kept")));
    EXPECT_FALSE(shows(QStringLiteral("prolive-recs")));
}

TEST_F(ProLiveTest, AStarredIdTheCarDoesNotOfferStartsNoRecording) {
    // The stored list holds an id this car lacks and an entry that is not a string. Neither may
    // break the loading of the favourites.
    h.storeText("vaduze.fav", "[\"5C\", 3]");
    open();
    untilPolling(kValues);
    const QStringList asked = cycles(3);
    // No starred id matches an offered value, so polling falls back to the first six. Recording
    // does not fall back in the same way: the tap below starts nothing.
    EXPECT_GE(asked.count(QStringLiteral("010C")), 2);  // the first six are fast
    t.tap(find::byKey("prolive-rec-start"));
    t.pump();
    EXPECT_FALSE(shows(QStringLiteral("prolive-rec-running")));
}

TEST_F(ProLiveTest, TheNinthRecordingTakesTheOldestSlot) {
    // Eight earlier recordings are written straight to the stores, one per slot, so that the next
    // one finds no free slot.
    rt::Json index = rt::Json::array();
    for (int slot = 0; slot < 8; ++slot) {
        RecInfo r;
        r.slot = slot;
        // The offset is in minutes. Slot 5 gets 0 and the others 1000 to 1007, so the oldest sits
        // in the middle of the list, and taking simply the first or last slot would fail the test.
        r.at = rt::Instant::fromMillis(1700000000000 + qint64(slot == 5 ? 0 : 1000 + slot) * 60000);
        r.rows = 10;
        r.s = 1;
        r.cols = 1;
        r.file = QStringLiteral("old-%1.csv").arg(slot);
        index.push_back(r.toJson());
        h.run(h.blobs.write(RecBook::blobName(slot), QByteArray("old")));
    }
    // The index must be stored before the screen opens, like the blobs above, so that the screen
    // finds all eight.
    h.storeText("vaduze.recs", index.dump().c_str());
    open();
    untilPolling(kValues);
    EXPECT_EQ(t.count(find::byWidget([](const tk::Widget& w) { return w.key().value().startsWith(QStringLiteral("prolive-kept-share-")); })), 8);
    record(3);
    const auto recs = recordings();
    ASSERT_EQ(recs.size(), 8u);
    // The new recording is listed first and has taken over slot 5, the one with the smallest time.
    EXPECT_EQ(recs[0].slot, 5);
    EXPECT_TRUE(recs[0].file.startsWith(QStringLiteral("Mervane-drive-")));
    // The old blob held just the word old, so the byte order mark at the start proves that the
    // slot's content was replaced along with its index entry.
    EXPECT_TRUE(blob(5).startsWith("\xEF\xBB\xBF"));
    for (const RecInfo& r : recs) EXPECT_NE(r.file, QStringLiteral("old-5.csv"));
}

TEST_F(ProLiveTest, LeavingWhileRecordingDiscardsTheRecording) {
    open();
    untilPolling(kValues);
    t.tap(find::byKey("prolive-rec-start"));
    for (int i = 0; i < 5; ++i) t.pump(rt::milliseconds(150));
    ASSERT_TRUE(shows(QStringLiteral("prolive-rec-running")));
    // The screen goes away without a tap on stop, so whatever rows were gathered must be dropped.
    unmount();
    EXPECT_TRUE(recordings().empty());
    // The index key itself is absent, which is stricter than an empty list: nothing was written at
    // all.
    EXPECT_FALSE(stored(QStringLiteral("vaduze.recs")).has_value());
    EXPECT_EQ(links.closed >= 1, true);
}

TEST_F(ProLiveTest, ALostLinkShowsTheFailureInPlaceOfTheValues) {
    // The badge depends on what the adapter says of itself, so the banner has to be set before the
    // screen connects.
    links.adapter.setBanner(QStringLiteral("ELM327 v2.1 Mervane Simulator"));
    open();
    untilPolling(kValues);
    EXPECT_TRUE(t.exists(find::byType<mer::SimBadge>()));
    // 0C is a fast PID, so the link drops within the next cycle or so.
    links.adapter.dropOn(QStringLiteral("010C"));
    for (int i = 0; i < 20; ++i) t.pump(rt::milliseconds(150));
    EXPECT_TRUE(shows(QStringLiteral("prolive-error")));
    EXPECT_FALSE(shows(QStringLiteral("prolive-rec")));
    EXPECT_FALSE(shows(QStringLiteral("prolive-0C")));
    // The screen is still mounted here, so the failure itself has closed the link, and no second
    // one was opened and closed in the frames since.
    EXPECT_EQ(links.closed, 1);
}

// One PID, starred: a cycle is one read, so the row limit comes quickly.
class ProLiveLimitTest : public ProLiveTest {
public:
    // With a single PID there is nothing to take turns, so each cycle costs one request.
    ProLiveLimitTest() : ProLiveTest(carOffering({{0x0C, {0x1A, 0xF8}}})) {}
};

TEST_F(ProLiveLimitTest, TwentyThousandRowsStopAndKeepTheRecording) {
    h.storeText("vaduze.fav", "[\"0C\"]");
    h.start();
    // One millisecond between cycles instead of 150 keeps the many rows affordable.
    mount(mer::ProLiveScreen({.links = links.factory(), .interval = rt::milliseconds(1)}));
    untilPolling(1);
    t.tap(find::byKey("prolive-rec-start"));
    t.pump();
    ASSERT_TRUE(shows(QStringLiteral("prolive-rec-running")));
    // Polling without drawing frames, until the recording is kept.
    auto& clock = t.clock();
    // Each round runs the queued events and then jumps the clock straight to the next timer, so no
    // time is spent on idle steps or on drawing. It ends when the index is stored, when no timer
    // is left, or at the round limit, which keeps a stuck screen from hanging the test.
    for (long i = 0; i < 5'000'000 && !stored(QStringLiteral("vaduze.recs")); ++i) {
        QCoreApplication::processEvents();
        const auto due = clock.nextDue();
        if (!due) break;
        clock.advance(*due - clock.now());
    }
    // No frame was drawn in the loop, so one is needed before the screen's widgets are looked up.
    t.pump();
    const auto recs = recordings();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].rows, mer::obd::DriveRec::kMaxRows);
    EXPECT_TRUE(shows(QStringLiteral("prolive-rec-full")));
    EXPECT_TRUE(shows(QStringLiteral("prolive-rec-start")));
    EXPECT_FALSE(shows(QStringLiteral("prolive-rec-running")));
    EXPECT_TRUE(shows(QStringLiteral("prolive-rec-kept")));
    // One heading line and one line per row, each ended by a line break.
    EXPECT_EQ(blob(recs[0].slot).count('\n'), mer::obd::DriveRec::kMaxRows + 1);
}

// ------------------------------------------------------------ pieces

TEST(ProLivePieces, FastSetAndPollingOrder) {
    // The order is by priority and not by number: 05 comes before 04, and 42 before 2F. Ids
    // without a place in that order, such as 00, 20 and 13, are left out.
    EXPECT_EQ(mer::liveOrder({0x00, 0x01, 0x04, 0x05, 0x0C, 0x13, 0x1D, 0x20, 0x2F, 0x41, 0x42, 0x46}),
              (std::vector<int>{0x0C, 0x05, 0x04, 0x42, 0x2F, 0x46}));
    const std::vector<int> offered{0x0C, 0x0D, 0x05, 0x04, 0x06, 0x07, 0x11, 0x14, 0x2F};
    struct Case {
        QStringList starred;
        std::vector<int> fast;
    };
    // No star gives the first six offered. 14a and 14b share a PID, so it appears once. 5C is not
    // offered, so the result falls back to the first six, while zz is skipped without harm because
    // 11 beside it is usable.
    for (const Case& c : std::vector<Case>{{{}, {0x0C, 0x0D, 0x05, 0x04, 0x06, 0x07}},
                                           {{"14b"}, {0x14}},
                                           {{"14b", "2F", "14a"}, {0x14, 0x2F}},
                                           {{"5C"}, {0x0C, 0x0D, 0x05, 0x04, 0x06, 0x07}},
                                           {{"zz", "11"}, {0x11}}})
        EXPECT_EQ(mer::fastPids(c.starred, offered), c.fast) << c.starred.join(u',').toStdString();
    // With fewer than six offered, all of them are fast.
    EXPECT_EQ(mer::fastPids({}, {0x0C, 0x0D}), (std::vector<int>{0x0C, 0x0D}));
}

TEST(ProLivePieces, ATrackKeepsItsRangeAndTheLastSixtySamples) {
    mer::ValueTrack track;
    EXPECT_FALSE(track.lowest);
    // Even steps add -i and odd ones 100 + i, so the extremes come from the last two: -68 at i =
    // 68 and 169 at i = 69.
    for (int i = 0; i < 70; ++i) track.add(i % 2 ? 100.0 + i : -double(i));
    EXPECT_EQ(track.lowest, -68.0);
    EXPECT_EQ(track.highest, 169.0);
    ASSERT_EQ(track.samples.size(), 60u);
    // Of the 70 samples the first ten are dropped, so the oldest one left is i = 10, which added
    // -10.
    EXPECT_EQ(track.samples.front(), -10.0);
}

// The rows of the picture that the line touches.
std::set<int> paintedRows(const std::vector<double>& samples) {
    // Draws the samples in blue on a white 84 by 36 picture and returns the rows that contain line
    // pixels. An empty set means that nothing was drawn.
    mer::SparkPainter painter;
    painter.samples = samples;
    painter.colour = tk::Color(0xFF0000FF);
    QImage img(84, 36, QImage::Format_ARGB32);
    img.fill(Qt::white);
    {
        // The inner block ends the painter before the picture's pixels are read.
        QPainter p(&img);
        tk::Canvas canvas(p, tk::Size{84, 36});
        painter.paint(canvas, tk::Size{84, 36});
    }
    std::set<int> rows;
    // White has full blue as well, so low red is what tells the line from the background. Faint
    // edge pixels stay above the red limit and do not count.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qBlue(img.pixel(x, y)) > 200 && qRed(img.pixel(x, y)) < 100) rows.insert(y);
    return rows;
}

TEST(ProLivePieces, TheGraphSpansItsHeightAndLiesFlatAtMidHeightForEqualSamples) {
    const std::set<int> flat = paintedRows({3, 3, 3, 3});
    ASSERT_FALSE(flat.empty());
    // The middle of 36 rows is 18; two rows on either side allow for the width of the line. Equal
    // samples have a range of zero, which must not upset the scaling.
    EXPECT_GE(*flat.begin(), 16);
    EXPECT_LE(*flat.rbegin(), 20);
    const std::set<int> rising = paintedRows({0, 10});
    // The lowest and highest samples have to come close to the edges: within the first four rows
    // and the last four.
    EXPECT_LE(*rising.begin(), 3);
    EXPECT_GE(*rising.rbegin(), 32);
    // One sample makes no line, so the picture stays blank.
    EXPECT_TRUE(paintedRows({5}).empty());
}

}  // namespace
}  // namespace proscreens_test
