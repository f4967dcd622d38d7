// Whole rounds: a loopback camera, the clip store, the loopback Drive.
#include "lib/core/dashcam/dashcam.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/time.h"
#include "tests/core/dashcam/fake_camera.h"
#include "tests/core/dashcam/fake_drive.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>
#include <gtest/gtest.h>

using namespace mer;
using mtest::ScriptedReply;

namespace {

class FakeAccount final : public DriveAccount {
public:
    bool configured() const override { return true; }
    std::optional<QString> email() const override { return QStringLiteral("me@example.org"); }
    rt::Task<std::optional<QString>> token() override { co_return std::optional<QString>(QStringLiteral("tok")); }
    rt::Task<void> forget(QString) override { co_return; }
    rt::Task<bool> link() override { co_return true; }
    rt::Task<void> unlink() override { co_return; }
};

QByteArray bytesOf(qint64 n, char seed) {
    QByteArray b(n, Qt::Uninitialized);
    for (qint64 i = 0; i < n; ++i) b[i] = char(seed + i % 13);
    return b;
}

struct RoundRig {
    mtest::FakeCamera cam;
    mtest::FakeDrive drive;
    rt::FakeClock clock{rt::utcTime(2025, 1, 10, 12, 0, 0)};
    std::unique_ptr<rt::HttpClient> http = rt::makeQtHttpClient();
    MemoryKvStore kv;
    std::unique_ptr<DashCam> dc;

    RoundRig() {
        drive.createdForNew = rt::isoUtcFull(clock.now());
        restart();
    }
    // A new service over the same key-value store (a restart), with the given
    // clip store or a fresh one in memory.
    void restart(std::unique_ptr<ClipFiles> files = nullptr) {
        dc = std::make_unique<DashCam>(kv, *http, clock, DcReach::noSocket(), [this] { return car; }, drive.base());
        if (!files) files = std::make_unique<MemoryClipFiles>(256LL * 1024 * 1024);
        mem = files.get();
        dc->setFiles(std::move(files));
        dc->setAccount(std::make_shared<FakeAccount>());
    }
    ClipFiles* mem = nullptr;
    QString car = QStringLiteral("Taxi");

    void setCfg(std::function<void(DashCfg&)> change) {
        DashCfg c;
        c.driver = QStringLiteral("blackvue");
        c.address = cam.host();
        change(c);
        rt::waitFor(dc->setCfg(c));
    }
    // The camera's list, plus one newer clip that it is still recording.
    void blackvue(const QList<std::pair<QByteArray, QByteArray>>& clips, bool plusRecording = true) {
        QByteArray list = plusRecording ? "v:1.0\nn:/Record/20240315_235959_NF.mp4,s:1\n" : "v:1.0\n";
        for (const auto& [path, bytes] : clips) {
            list += "n:" + path + ",s:1\n";
            cam.files[path] = bytes;
        }
        cam.routes["/blackvue_vod.cgi"] = ScriptedReply::ok(list);
    }
};

}  // namespace

// The service is not made without its camera reach or its car namer.
TEST(Wiring, AServiceWithoutItsReachOrCarNamerIsRefused) {
    MemoryKvStore kv;
    rt::FakeClock clock;
    std::unique_ptr<rt::HttpClient> http = rt::makeQtHttpClient();
    struct Case {
        const char* name;
        std::function<void(DcReach&, DashCam::CarNamer&)> spoil;
    };
    const std::vector<Case> cases{
        {"no reach", [](DcReach& r, DashCam::CarNamer&) { r = {}; }},
        {"no connector", [](DcReach& r, DashCam::CarNamer&) { r.connect = {}; }},
        {"no phone address", [](DcReach& r, DashCam::CarNamer&) { r.phoneAddress = {}; }},
        {"no car namer", [](DcReach&, DashCam::CarNamer& n) { n = {}; }},
    };
    for (const Case& c : cases) {
        DcReach reach = DcReach::noSocket();
        DashCam::CarNamer namer = DashCam::noCarName();
        c.spoil(reach, namer);
        EXPECT_THROW(DashCam(kv, *http, clock, std::move(reach), std::move(namer)), std::invalid_argument) << c.name;
    }
    EXPECT_NO_THROW(DashCam(kv, *http, clock, DcReach::noSocket(), DashCam::noCarName()));
}

TEST(Rounds, CopiesAndUploadsAWholeRound) {
    RoundRig rig;
    const QByteArray a = bytesOf(3000, 'a'), b = bytesOf(5000, 'b'), c = bytesOf(100, 'c'), d = bytesOf(100, 'd');
    // Recorded at 10:00:00, 10:00:58, 10:01:00 and 10:01:01: the last two may still be recording.
    rig.blackvue({{"/Record/20240315_100000_NF.mp4", a},
                  {"/Record/20240315_100058_EF.mp4", b},
                  {"/Record/20240315_100100_NF.mp4", c},
                  {"/Record/20240315_100101_NF.mp4", d}},
                 false);
    rig.setCfg([](DashCfg& c) { c.autoUpload = true; });
    rt::waitFor(rig.dc->sync());
    const DcRun run = *rig.dc->last();
    EXPECT_EQ(run.cam, "ok");
    EXPECT_EQ(run.drive, "ok");
    EXPECT_EQ(run.pulled, 2);
    EXPECT_EQ(run.uploaded, 2);
    EXPECT_TRUE(rig.dc->queue().isEmpty());
    EXPECT_TRUE(rig.mem->names().isEmpty());
    const auto clips = rig.drive.clips();
    ASSERT_EQ(clips.size(), 2u);
    QSet<QByteArray> contents;
    for (const auto& f : clips) {
        contents.insert(f.bytes);
        EXPECT_EQ(rig.drive.files[f.parent].name, "Taxi");
        EXPECT_EQ(f.props["car"], "Taxi");
    }
    EXPECT_EQ(contents, QSet<QByteArray>({a, b}));
    EXPECT_EQ(rig.dc->onDrive().size(), 2u);
    EXPECT_TRUE(rig.dc->quota());
    // Copied clips are not copied again.
    rt::waitFor(rig.dc->sync());
    EXPECT_EQ(rig.dc->last()->pulled, 0);
}

TEST(Rounds, CapStopsBeforeCopying) {
    RoundRig rig;
    rig.blackvue({{"/Record/20240315_100000_NF.mp4", bytesOf(100, 'a')}});
    rig.setCfg([](DashCfg& c) { c.capMb = 512; });
    DcItem held;
    held.id = "held.mp4";
    held.name = "held.mp4";
    held.ready = true;
    held.have = 512 * DashCam::kMiB + 1;
    rt::waitFor(rig.kv.setJson("dashcam.queue", rt::Json::array({held.toJson()})));
    rig.restart();
    rt::waitFor(rig.dc->sync());
    EXPECT_EQ(rig.dc->last()->cam, "cap");
    EXPECT_EQ(rig.dc->last()->pulled, 0);
}

TEST(Rounds, ResumesFromTheBytesHeld) {
    RoundRig rig;
    const QByteArray clip = bytesOf(4000, 'r');
    rig.blackvue({{"/Record/20240315_100000_NF.mp4", clip}});
    rig.setCfg([](DashCfg&) {});
    DcItem part;
    part.id = "p.mp4";
    part.name = "20240315_100000_NF.mp4";
    part.key = clipKey("blackvue", "/Record/20240315_100000_NF.mp4", rt::localTime(2024, 3, 15, 10, 0, 0));
    part.have = 1000;
    rt::waitFor(rig.kv.setJson("dashcam.queue", rt::Json::array({part.toJson()})));
    rig.restart();
    rig.mem->write("p.mp4", true)->add(clip.left(1000));
    rt::waitFor(rig.dc->sync());
    EXPECT_EQ(rig.cam.server.requests().last().header("range"), "bytes=1000-");
    ASSERT_EQ(rig.dc->queue().size(), 1);
    EXPECT_TRUE(rig.dc->queue()[0].ready);
    EXPECT_EQ(rig.mem->read("p.mp4", 0, 10000), clip);

    // A camera that answers a resumed request from another offset fails the clip.
    RoundRig odd;
    ScriptedReply wrong;
    wrong.status = 206;
    wrong.headers = {{"Content-Range", "bytes 500-3999/4000"}};
    wrong.body = clip.mid(500);
    odd.blackvue({{"/Record/20240315_100000_NF.mp4", clip}});
    odd.cam.server.setHandler([&](const mtest::RecordedRequest& r) -> std::optional<ScriptedReply> {
        if (r.path() == "/blackvue_vod.cgi") return odd.cam.routes["/blackvue_vod.cgi"];
        return wrong;
    });
    odd.setCfg([](DashCfg&) {});
    rt::waitFor(odd.kv.setJson("dashcam.queue", rt::Json::array({part.toJson()})));
    odd.restart();
    odd.mem->write("p.mp4", true)->add(clip.left(1000));
    rt::waitFor(odd.dc->sync());
    ASSERT_EQ(odd.dc->queue().size(), 1);
    EXPECT_EQ(odd.dc->queue()[0].fails, 1);
    EXPECT_EQ(odd.dc->last()->cam, "ok");
}

TEST(Rounds, AStallKeepsTheBytesAndLeaves) {
    RoundRig rig;
    const QByteArray clip = bytesOf(200000, 's');
    rig.blackvue({{"/Record/20240315_100000_NF.mp4", clip}});
    rig.cam.stalls["/Record/20240315_100000_NF.mp4"] = {100000, std::chrono::seconds(30)};
    rig.setCfg([](DashCfg&) {});
    bool finished = false;
    rt::spawn([](DashCam* dc, bool* f) -> rt::Task<void> {
        auto s = dc->sync();
        co_await std::move(s);
        *f = true;
    }(rig.dc.get(), &finished));
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000 && (rig.dc->queue().isEmpty() || rig.dc->queue()[0].have < 100000))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(rig.dc->queue().isEmpty());
    ASSERT_EQ(rig.dc->queue()[0].have, 100000);
    rig.clock.advance(std::chrono::seconds(25));
    while (t.elapsed() < 10000 && !finished) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(finished);
    EXPECT_EQ(rig.dc->last()->cam, "left");
    EXPECT_EQ(rig.dc->queue()[0].have, 100000);
    EXPECT_EQ(rig.dc->queue()[0].fails, 0);
}

TEST(Rounds, ThreeShortCopiesGiveUpUntilTheUserAsks) {
    RoundRig rig;
    rig.cam.routes["/?custom=1&cmd=3016"] = ScriptedReply::ok("<Function><Status>0</Status></Function>");
    rig.cam.routes["/?custom=1&cmd=3015"] = ScriptedReply::ok(
        "<LIST><File><NAME>A.MP4</NAME><FPATH>A:\\M\\A.MP4</FPATH><SIZE>500</SIZE><ATTR>32</ATTR></File></LIST>");
    // The camera states no length and sends 300 of the 500 bytes its list gives.
    ScriptedReply part = ScriptedReply::ok(bytesOf(300, 'x'), "video/mp4");
    part.contentLength = false;
    rig.cam.routes["/M/A.MP4"] = part;
    DashCfg c;
    c.driver = QStringLiteral("novatek");
    c.address = rig.cam.host();
    rt::waitFor(rig.dc->setCfg(c));
    rt::waitFor(rig.dc->sync(true));
    rt::waitFor(rig.dc->sync(true));
    EXPECT_EQ(rig.dc->queue()[0].fails, 2);
    rt::waitFor(rig.dc->sync(true));
    EXPECT_TRUE(rig.dc->queue().isEmpty());
    EXPECT_EQ(rig.dc->last()->failed, 1);
    EXPECT_TRUE(rig.mem->names().isEmpty());
    rt::waitFor(rig.dc->sync(true));  // automatic: skipped
    EXPECT_TRUE(rig.dc->queue().isEmpty());
    rt::waitFor(rig.dc->sync(false));  // the user asks: tried again
    EXPECT_EQ(rig.dc->queue().size(), 1);
}

TEST(Rounds, AutomaticRoundsWithoutACameraLeaveNoRecord) {
    RoundRig rig;
    rig.setCfg([](DashCfg& c) {
        c.on = true;
        c.address = QStringLiteral("127.0.0.1:1");
    });
    rt::waitFor(rig.dc->onForeground());
    EXPECT_FALSE(rig.dc->last());
    rig.clock.advance(std::chrono::seconds(59));
    rt::waitFor(rig.dc->onForeground());
    EXPECT_EQ(rig.drive.server.requests().size(), 0);
    rt::waitFor(rig.dc->sync());
    EXPECT_EQ(rig.dc->last()->cam, "none");
}

TEST(Uploads, PiecesSurviveARestartAndLostSessionsStartOver) {
    RoundRig rig;
    const qint64 size = 20 * DashCam::kMiB + 5;
    const QByteArray clip = bytesOf(size, 'u');
    rig.mem->write("u.mp4", true)->add(clip);
    // A session opened by an earlier run, which got the first piece.
    DriveApi api(*rig.http, [&]() -> DriveAccount& { return rig.dc->account(); }, rig.drive.base());
    const QString root = rt::waitFor(api.folder("Mervane Dashcam"));
    const QString folder = rt::waitFor(api.folder("Taxi", root));
    const QString session = rt::waitFor(api.begin("u.mp4", folder, {}, size));
    rt::waitFor(api.put(session, clip.left(DashCam::kPiece), 0, size));
    DcItem item;
    item.id = "u.mp4";
    item.name = "u.mp4";
    item.ready = true;
    item.have = size;
    item.car = "Taxi";
    item.session = session;
    DcItem lost = item;
    lost.id = "l.mp4";
    lost.name = "l.mp4";
    lost.have = 10;
    lost.car = " ";
    lost.session = rig.drive.server.url("/upload/drive/v3/files?uploadType=resumable&upload_id=999").toString();
    lost.taken = rt::utcTime(2030, 1, 1);
    rig.mem->write("l.mp4", true)->add("0123456789");
    rt::waitFor(rig.kv.setJson("dashcam.queue", rt::Json::array({item.toJson(), lost.toJson()})));
    rig.drive.server.setRecording(true);
    const int before = rig.drive.server.requests().size();
    // Restart: a new service over the same stores.
    auto store = std::make_unique<MemoryClipFiles>(256LL * 1024 * 1024);
    store->write("u.mp4", true)->add(clip);
    store->write("l.mp4", true)->add("0123456789");
    rig.restart(std::move(store));
    rt::waitFor(rig.dc->uploadNow());
    EXPECT_EQ(rig.dc->last()->drive, "ok");
    EXPECT_EQ(rig.dc->last()->cam, "setup");
    EXPECT_EQ(rig.dc->last()->uploaded, 2);
    QList<QByteArray> ranges;
    for (int i = before; i < rig.drive.server.requests().size(); ++i)
        if (rig.drive.server.requests()[i].method == "PUT") ranges << rig.drive.server.requests()[i].header("content-range");
    EXPECT_EQ(ranges, QList<QByteArray>({"bytes */20971525", "bytes 8388608-16777215/20971525",
                                         "bytes 16777216-20971524/20971525", "bytes */10", "bytes 0-9/10"}));
    ASSERT_EQ(rig.drive.clips().size(), 2u);
    const auto* mervane = rig.drive.folderNamed("Mervane");
    ASSERT_TRUE(mervane);
    for (const auto& f : rig.drive.clips()) EXPECT_EQ(f.bytes, f.name == "u.mp4" ? clip : QByteArray("0123456789"));
    EXPECT_TRUE(rig.dc->queue().isEmpty());
}

TEST(Uploads, Md5MismatchStuckAndRoundLimit) {
    RoundRig rig;
    rig.mem->write("a.mp4", true)->add("abc");
    DcItem a;
    a.id = a.name = "a.mp4";
    a.ready = true;
    a.have = 3;
    rt::waitFor(rig.kv.setJson("dashcam.queue", rt::Json::array({a.toJson()})));
    rig.drive.wrongMd5 = true;
    rig.restart(std::make_unique<MemoryClipFiles>());
    rig.mem->write("a.mp4", true)->add("abc");
    rt::waitFor(rig.dc->uploadNow());
    EXPECT_EQ(rig.dc->last()->drive, "error");
    ASSERT_EQ(rig.dc->queue().size(), 1);
    EXPECT_EQ(rig.dc->queue()[0].fails, 1);
    EXPECT_FALSE(rig.dc->queue()[0].session);
    EXPECT_TRUE(rig.drive.clips().empty());

    rig.drive.wrongMd5 = false;
    rig.drive.stallPieces = 3;
    rt::waitFor(rig.dc->uploadNow());
    EXPECT_EQ(rig.dc->last()->drive, "error");
    rig.drive.full = true;
    DcItem again = rig.dc->queue()[0];
    rt::waitFor(rig.dc->unlink());  // forgets the session
    rt::waitFor(rig.dc->uploadNow());
    EXPECT_EQ(rig.dc->last()->drive, "full");
}

TEST(Uploads, TidyAtSevenDays) {
    RoundRig rig;
    const rt::Instant now = rig.clock.now();
    auto iso = [](rt::Instant t) { return rt::isoUtcFull(t); };
    rig.drive.addClip("old.mp4", "x", iso(now - std::chrono::hours(24 * 7) - std::chrono::seconds(1)));
    rig.drive.addClip("edge.mp4", "x", iso(now - std::chrono::hours(24 * 7)));
    rig.drive.addClip("kept.mp4", "x", iso(now - std::chrono::hours(24 * 70)), rt::Json{{"keep", "1"}});
    rig.setCfg([](DashCfg& c) { c.forGood = true; });
    rt::waitFor(rig.dc->uploadNow());
    EXPECT_EQ(rig.dc->last()->removed, 1);
    QStringList names;
    for (const auto& f : rig.dc->onDrive()) names << f.name;
    names.sort();
    EXPECT_EQ(names, QStringList({"edge.mp4", "kept.mp4"}));
    EXPECT_EQ(rig.drive.clips().size(), 2u);
    rig.setCfg([](DashCfg& c) { c.days = 0; });
    rig.drive.addClip("ancient.mp4", "x", iso(now - std::chrono::hours(24 * 700)));
    rt::waitFor(rig.dc->uploadNow());
    EXPECT_EQ(rig.dc->last()->removed, 0);
}

TEST(Uploads, NotConfiguredAccountEndsUnset) {
    RoundRig rig;
    rig.dc->setAccount(std::make_shared<GoogleDriveAccount>(rig.kv));
    rt::waitFor(rig.dc->uploadNow());
    EXPECT_EQ(rig.dc->last()->drive, "unset");
    EXPECT_EQ(rig.drive.server.requests().size(), 0);
}

TEST(Collect, StrayFilesAndMissingItemsAreTidied) {
    RoundRig rig;
    DcItem a;
    a.id = a.name = "a.mp4";
    a.key = "blackvue|/a|";
    a.ready = true;
    a.have = 3;
    rt::waitFor(rig.kv.setJson("dashcam.queue", rt::Json::array({a.toJson()})));
    rt::waitFor(rig.kv.setJson("dashcam.seen", rt::Json{{"blackvue|/a|", "d"}}));
    rig.restart(std::make_unique<MemoryClipFiles>());
    rig.mem->write("stray", true)->add("s");
    rt::waitFor(rig.dc->collect());
    // The in-memory store has no files; the queue entry is dropped with its ledger mark.
    EXPECT_TRUE(rig.dc->queue().isEmpty());
    EXPECT_FALSE(rig.dc->ledger().has("blackvue|/a|"));
    EXPECT_TRUE(rig.mem->names().isEmpty());
}

TEST(Collect, FailedDiskStoreKeepsWaitingClips) {
    RoundRig rig;
    DcItem a;
    a.id = a.name = "a.mp4";
    a.key = "blackvue|/a|";
    a.ready = true;
    a.have = 3;
    rt::waitFor(rig.kv.setJson("dashcam.queue", rt::Json::array({a.toJson()})));
    rt::waitFor(rig.kv.setJson("dashcam.seen", rt::Json{{"blackvue|/a|", "d"}}));
    rig.restart();
    QTemporaryDir dir;
    QFile blocker(dir.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    rig.dc->setFiles(std::make_unique<MemoryClipFiles>());
    rt::waitFor(wireDashCam(*rig.dc, std::make_shared<GoogleDriveAccount>(rig.kv), dir.path() + "/file"));
    EXPECT_TRUE(rig.dc->filesFailed());
    EXPECT_EQ(rig.dc->queue().size(), 1);
    EXPECT_TRUE(rig.dc->ledger().has("blackvue|/a|"));
    rig.setCfg([](DashCfg&) {});
    rt::waitFor(rig.dc->sync());
    EXPECT_EQ(rig.dc->last()->cam, "error");
    EXPECT_EQ(rig.cam.server.requests().size(), 0);
    rig.dc->setAccount(std::make_shared<FakeAccount>());
    rt::waitFor(rig.dc->uploadNow());
    EXPECT_EQ(rig.dc->queue().size(), 1);  // its clip is still on disk for a later run
    // A later run whose folder opens finds the clip again.
    QTemporaryDir good;
    rig.restart();
    rt::waitFor(wireDashCam(*rig.dc, std::make_shared<GoogleDriveAccount>(rig.kv), good.path()));
    EXPECT_FALSE(rig.dc->filesFailed());
}

namespace {

// A ready item waiting on the phone with `have` bytes on record and a small
// file of its own.
DcItem waitingItem(RoundRig& rig, const QString& id, qint64 have, int hour) {
    DcItem item;
    item.id = item.name = id;
    item.ready = true;
    item.have = have;
    item.taken = rt::utcTime(2025, 1, 1, hour, 0, 0);
    rig.mem->write(id, true)->add(id.toUtf8());
    return item;
}

void storeQueue(RoundRig& rig, const QList<DcItem>& items) {
    rt::Json list = rt::Json::array();
    for (const DcItem& i : items) list.push_back(i.toJson());
    rt::waitFor(rig.kv.setJson("dashcam.queue", list));
}

// Runs `task` in the background and tells when it ended.
std::shared_ptr<bool> inBackground(rt::Task<void> task) {
    auto finished = std::make_shared<bool>(false);
    rt::spawn([](rt::Task<void> t, std::shared_ptr<bool> f) -> rt::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
        }
        *f = true;
    }(std::move(task), finished));
    return finished;
}

bool pumpUntil(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms && !done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

}  // namespace

TEST(Uploads, RoundLimitLetsOneClipGoAndStillTidies) {
    constexpr qint64 M = DashCam::kMiB;
    struct Case {
        int roundMb;
        QList<qint64> haves;  // oldest first
        int uploaded;
        const char* drive;
    };
    const Case cases[] = {
        {200, {150 * M, 100 * M, 30 * M}, 1, "limit"},
        {200, {300 * M}, 1, "ok"},
        {200, {100 * M, 100 * M, 1}, 2, "limit"},
        {0, {150 * M, 100 * M, 30 * M}, 3, "ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.roundMb);
        RoundRig rig;
        rig.drive.addClip("old.mp4", "x", rt::isoUtcFull(rig.clock.now() - std::chrono::hours(24 * 30)));
        rig.setCfg([&](DashCfg& cfg) { cfg.roundMb = c.roundMb; });
        QList<DcItem> items;
        for (int i = 0; i < c.haves.size(); ++i) items << waitingItem(rig, "w" + QString::number(i), c.haves[i], i);
        storeQueue(rig, items);
        auto files = std::make_unique<MemoryClipFiles>();
        for (const DcItem& i : items) files->write(i.id, true)->add(i.id.toUtf8());
        rig.restart(std::move(files));
        rt::waitFor(rig.dc->uploadNow());
        const DcRun run = *rig.dc->last();
        EXPECT_EQ(run.drive, c.drive);
        EXPECT_EQ(run.uploaded, c.uploaded);
        EXPECT_EQ(run.removed, 1);  // tidied after the limit too
        // The oldest went first; the rest wait.
        EXPECT_EQ(rig.dc->queue().size(), c.haves.size() - c.uploaded);
        if (!rig.dc->queue().isEmpty()) EXPECT_EQ(rig.dc->queue()[0].id, "w" + QString::number(c.uploaded));
    }
}

TEST(Uploads, DownloadKeepsOneClipAndGoesOnFromAPartialFile) {
    RoundRig rig;
    QTemporaryDir dir;
    rig.restart(std::make_unique<DiskClipFiles>(dir.path()));
    const QByteArray a = bytesOf(300000, 'a'), b = bytesOf(1000, 'b');
    const QString aid = rig.drive.addClip("a b/../c.mp4", a, "2025-01-09T00:00:00.000Z").id;
    const QString bid = rig.drive.addClip("b.mp4", b, "2025-01-09T00:00:00.000Z").id;
    ASSERT_TRUE(rt::waitFor(rig.dc->refreshDrive()));
    DriveFile fa, fb;
    for (const DriveFile& f : rig.dc->onDrive()) (f.id == aid ? fa : fb) = f;
    ASSERT_EQ(fa.id, aid);
    ASSERT_EQ(fb.id, bid);
    const QString nameA = DashCam::downloadName(fa);
    EXPECT_TRUE(nameA.startsWith("get-"));
    EXPECT_TRUE(nameA.endsWith("-a_b_.._c.mp4"));
    EXPECT_TRUE(plainClipName(nameA));

    // A partial file from an earlier try: only the rest is asked for.
    rig.mem->write(nameA, true)->add(a.left(1000));
    const auto path = rt::waitFor(rig.dc->download(fa));
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, dir.path() + "/" + nameA);
    EXPECT_EQ(rig.drive.server.requests().last().header("range"), "bytes=1000-");
    QFile f(*path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), a);
    f.close();
    EXPECT_FALSE(rig.dc->busy());

    // Complete already: no question to Drive.
    const int before = rig.drive.server.requests().size();
    EXPECT_EQ(rt::waitFor(rig.dc->download(fa)), path);
    EXPECT_EQ(rig.drive.server.requests().size(), before);

    // Another clip replaces the first one.
    const auto pathB = rt::waitFor(rig.dc->download(fb));
    ASSERT_TRUE(pathB);
    EXPECT_EQ(rig.mem->names(), QStringList({DashCam::downloadName(fb)}));
}

TEST(Uploads, DownloadFailuresAndTheInMemoryStore) {
    RoundRig rig;
    const QByteArray a = bytesOf(200000, 'd');
    rig.drive.addClip("a.mp4", a, "2025-01-09T00:00:00.000Z");
    ASSERT_TRUE(rt::waitFor(rig.dc->refreshDrive()));
    DriveFile fa = rig.dc->onDrive().at(0);

    // In memory there is no path to give, but the bytes are kept.
    EXPECT_FALSE(rt::waitFor(rig.dc->download(fa)));
    EXPECT_EQ(rig.mem->read(DashCam::downloadName(fa), 0, 1 << 20), a);

    // Drive lists a size its bytes do not have: a mismatch, the partial file stays.
    RoundRig odd;
    odd.drive.addClip("a.mp4", a, "2025-01-09T00:00:00.000Z");
    ASSERT_TRUE(rt::waitFor(odd.dc->refreshDrive()));
    DriveFile wrong = odd.dc->onDrive().at(0);
    wrong.size = a.size() + 5;
    EXPECT_THROW(rt::waitFor(odd.dc->download(wrong)), DriveException);
    EXPECT_FALSE(odd.dc->busy());
    EXPECT_EQ(odd.mem->length(DashCam::downloadName(wrong)), a.size());

    // Another round runs: none at once.
    RoundRig busy;
    busy.blackvue({{"/Record/20240315_100000_NF.mp4", bytesOf(200000, 's')}});
    busy.cam.stalls["/Record/20240315_100000_NF.mp4"] = {1000, std::chrono::seconds(30)};
    busy.setCfg([](DashCfg&) {});
    auto finished = inBackground(busy.dc->sync());
    ASSERT_TRUE(pumpUntil([&] { return !busy.dc->queue().isEmpty() && busy.dc->queue()[0].have > 0; }));
    EXPECT_FALSE(rt::waitFor(busy.dc->download(fa)));
    EXPECT_FALSE(rt::waitFor(busy.dc->refreshDrive()));
    busy.clock.advance(std::chrono::seconds(25));
    ASSERT_TRUE(pumpUntil([&] { return *finished; }));
}

TEST(Uploads, RefreshDriveReadsTheListAndQuota) {
    RoundRig rig;
    rig.drive.usage = 1234;
    rig.drive.addClip("ancient.mp4", "x", "2020-01-01T00:00:00.000Z");
    rig.drive.addClip("new.mp4", "y", "2025-01-09T00:00:00.000Z", rt::Json{{"keep", "1"}});
    EXPECT_TRUE(rt::waitFor(rig.dc->refreshDrive()));
    // Nothing is removed by age here.
    ASSERT_EQ(rig.dc->onDrive().size(), 2u);
    EXPECT_EQ(rig.drive.clips().size(), 2u);
    ASSERT_TRUE(rig.dc->quota());
    EXPECT_EQ(rig.dc->quota()->usage, 1234);
    EXPECT_EQ(rig.kv.getJson("dashcam.drive")->size(), 2u);
    EXPECT_TRUE(rig.kv.getJson("dashcam.quota"));
    EXPECT_FALSE(rig.dc->busy());

    // Google refuses twice: false, and the round is over.
    rig.drive.unauthorizedOnce = 2;
    EXPECT_FALSE(rt::waitFor(rig.dc->refreshDrive()));
    EXPECT_FALSE(rig.dc->busy());

    // Nobody linked, or no sign-in in this build: false without a request.
    for (std::shared_ptr<DriveAccount> account :
         {std::shared_ptr<DriveAccount>(std::make_shared<NoDriveAccount>()),
          std::shared_ptr<DriveAccount>(std::make_shared<GoogleDriveAccount>(rig.kv))}) {
        RoundRig none;
        none.dc->setAccount(account);
        EXPECT_FALSE(rt::waitFor(none.dc->refreshDrive()));
        EXPECT_EQ(none.drive.server.requests().size(), 0);
    }
}

TEST(Queue, DropWaitingWaitsForTheRoundAndTheClipIsNotCopiedAgain) {
    RoundRig rig;
    const QByteArray a = bytesOf(3000, 'a'), b = bytesOf(200000, 'b');
    rig.blackvue({{"/Record/20240315_100000_NF.mp4", a}, {"/Record/20240315_110000_NF.mp4", b}});
    rig.setCfg([](DashCfg&) {});
    // The first round copies both clips.
    rt::waitFor(rig.dc->sync());
    ASSERT_EQ(rig.dc->waiting().size(), 2);
    const DcItem first = rig.dc->waiting()[0];
    // During a round nothing changes.
    rig.blackvue({{"/Record/20240315_100000_NF.mp4", a},
                  {"/Record/20240315_110000_NF.mp4", b},
                  {"/Record/20240315_120000_NF.mp4", bytesOf(200000, 'c')}});
    rig.cam.stalls["/Record/20240315_120000_NF.mp4"] = {1000, std::chrono::seconds(30)};
    auto finished = inBackground(rig.dc->sync());
    ASSERT_TRUE(pumpUntil([&] { return rig.dc->queue().size() == 3 && rig.dc->queue()[2].have > 0; }));
    rt::waitFor(rig.dc->dropWaiting(first));
    EXPECT_EQ(rig.dc->waiting().size(), 2);
    EXPECT_TRUE(rig.mem->names().contains(first.id));
    rig.clock.advance(std::chrono::seconds(25));
    ASSERT_TRUE(pumpUntil([&] { return *finished; }));
    // After the round: gone from the queue, the store and the saved queue.
    int changed = 0;
    const int listener = rig.dc->addListener([&] { ++changed; });
    rt::waitFor(rig.dc->dropWaiting(first));
    rig.dc->removeListener(listener);
    EXPECT_GE(changed, 1);
    auto holds = [&](const QString& key) {
        for (const DcItem& i : rig.dc->queue())
            if (i.key == key) return true;
        return false;
    };
    EXPECT_FALSE(holds(first.key));
    EXPECT_FALSE(rig.mem->names().contains(first.id));
    bool saved = false;
    const rt::Json savedQueue = rig.kv.getJson("dashcam.queue").value_or(rt::Json::array());
    for (const rt::Json& e : savedQueue) saved |= DcItem::of(e)->id == first.id;
    EXPECT_FALSE(saved);
    // The next round finishes the third clip and leaves the dropped one on the camera.
    rig.cam.stalls.clear();
    rt::waitFor(rig.dc->sync());
    EXPECT_EQ(rig.dc->last()->pulled, 1);
    EXPECT_FALSE(holds(first.key));
    EXPECT_EQ(rig.dc->waiting().size(), 2);
}

// The service goes away while a round waits on the camera or on Drive: the
// round ends without touching it (AddressSanitizer watches the sanitizer
// build) and writes nothing more to the store.
TEST(Rounds, ServiceDestroyedWhileARoundWaits) {
    enum class Where { cameraBody, drivePiece, driveFolder, downloadBody };
    for (Where where : {Where::cameraBody, Where::drivePiece, Where::driveFolder, Where::downloadBody}) {
        SCOPED_TRACE(int(where));
        RoundRig rig;
        rig.blackvue({{"/Record/20240315_100000_NF.mp4", bytesOf(200000, 'a')}});
        rig.setCfg([](DashCfg& c) { c.autoUpload = true; });
        std::shared_ptr<bool> finished;
        if (where == Where::cameraBody) {
            rig.cam.stalls["/Record/20240315_100000_NF.mp4"] = {1000, std::chrono::seconds(30)};
            finished = inBackground(rig.dc->sync());
            ASSERT_TRUE(pumpUntil([&] { return !rig.dc->queue().isEmpty() && rig.dc->queue()[0].have > 0; }));
            rig.dc.reset();
            rig.clock.advance(std::chrono::seconds(25));  // the stalled body gives up
        } else if (where == Where::downloadBody) {
            rig.drive.addClip("a.mp4", bytesOf(200000, 'g'), "2025-01-09T00:00:00.000Z");
            ASSERT_TRUE(rt::waitFor(rig.dc->refreshDrive()));
            const DriveFile f = rig.dc->onDrive().at(0);
            rig.drive.onRequest = [&](const mtest::RecordedRequest& r) {
                if (r.target.contains("alt=media")) rig.dc.reset();
            };
            finished = inBackground([](DashCam* dc, DriveFile file) -> rt::Task<void> {
                auto d = dc->download(file);
                co_await std::move(d);
            }(rig.dc.get(), f));
        } else {
            const QByteArray method = where == Where::drivePiece ? "PUT" : "POST";
            rig.drive.onRequest = [&, method](const mtest::RecordedRequest& r) {
                if (r.method == method && rig.dc) rig.dc.reset();
            };
            finished = inBackground(rig.dc->sync());
        }
        ASSERT_TRUE(pumpUntil([&] { return *finished; }));
        EXPECT_FALSE(rig.dc);
        EXPECT_FALSE(rig.kv.getJson("dashcam.last"));
    }
}

// The service goes while a piece travels and the piece's hash is still being
// taken: the piece's answer (a refused token, which the client meets by
// forgetting the token and sending again) still finds its client object, and
// the clip still arrives whole.
TEST(Uploads, ServiceGoneWhileAPieceTravels) {
    RoundRig rig;
    const QByteArray clip = bytesOf(100000, 'p');
    rig.mem->write("a.mp4", true)->add(clip);
    DcItem a;
    a.id = a.name = "a.mp4";
    a.ready = true;
    a.have = clip.size();
    a.car = "Taxi";
    storeQueue(rig, {a});
    // The workers are held, so the piece's hash is taken only once the piece
    // has arrived, and its end is queued before the answer goes out.
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    QSemaphore hold;
    pool->start([&hold] { hold.acquire(); });
    int pieces = 0;
    rig.drive.onRequest = [&](const mtest::RecordedRequest& r) {
        if (r.method != "PUT" || ++pieces > 1) return;
        rig.dc.reset();
        rig.drive.unauthorizedOnce = 1;
        hold.release();
        pool->waitForDone();
    };
    auto finished = inBackground(rig.dc->uploadNow());
    const bool ended = pumpUntil([&] { return *finished; });
    pool->setMaxThreadCount(threads);
    ASSERT_TRUE(ended);
    EXPECT_FALSE(rig.dc);
    EXPECT_EQ(pieces, 2);
    ASSERT_EQ(rig.drive.clips().size(), 1u);
    EXPECT_EQ(rig.drive.clips()[0].bytes, clip);
    EXPECT_FALSE(rig.kv.getJson("dashcam.last"));
}

// A disk that fills in the middle of a clip: the round says so, what was
// copied stays (the whole clips and the part of the one cut off), and nothing
// counts against the clip.
TEST(Rounds, AFullDiskKeepsWhatArrived) {
    RoundRig rig;
    const QByteArray a = bytesOf(3000, 'a'), b = bytesOf(5000, 'b');
    rig.blackvue({{"/Record/20240315_100000_NF.mp4", a}, {"/Record/20240315_100100_NF.mp4", b}});
    rig.restart(std::make_unique<MemoryClipFiles>(4000));
    rig.setCfg([](DashCfg& c) { c.newestFirst = false; });
    rt::waitFor(rig.dc->sync());
    EXPECT_EQ(rig.dc->last()->cam, "disk");
    EXPECT_EQ(rig.dc->last()->pulled, 1);
    EXPECT_EQ(rig.dc->last()->failed, 0);
    ASSERT_EQ(rig.dc->queue().size(), 2);
    EXPECT_TRUE(rig.dc->queue()[0].ready);
    EXPECT_EQ(rig.mem->read(rig.dc->queue()[0].id, 0, 10000), a);
    EXPECT_FALSE(rig.dc->queue()[1].ready);
    EXPECT_EQ(rig.dc->queue()[1].fails, 0);
    EXPECT_FALSE(rig.dc->ledger().has(rig.dc->queue()[1].key)) << "the cut clip is copied again next time";
}

namespace {
// A clip store on a slow disk: every write holds the thread up a while, so
// the camera's bytes pile up unread, as on a loaded machine.
class SlowClipFiles final : public ClipFiles {
public:
    explicit SlowClipFiles(int lagMs) : lag_(lagMs) {}
    std::unique_ptr<ClipSink> write(const QString& name, bool truncate) override {
        class Sink final : public ClipSink {
        public:
            Sink(std::unique_ptr<ClipSink> to, int lag) : to_(std::move(to)), lag_(lag) {}
            void add(const QByteArray& bytes) override {
                if (lag_ > 0) QThread::msleep(lag_);
                to_->add(bytes);
            }
            void close() override { to_->close(); }

        private:
            std::unique_ptr<ClipSink> to_;
            int lag_;
        };
        if (lag_ > 0) QThread::msleep(4 * lag_);  // opening the file takes a while too
        return std::make_unique<Sink>(mem_.write(name, truncate), lag_);
    }
    QByteArray read(const QString& name, qint64 from, qint64 count) override { return mem_.read(name, from, count); }
    qint64 length(const QString& name) override { return mem_.length(name); }
    QStringList names() override { return mem_.names(); }
    std::optional<QString> path(const QString&) override { return std::nullopt; }
    void remove(const QString& name) override { mem_.remove(name); }

private:
    MemoryClipFiles mem_;
    int lag_;
};
}  // namespace

// The camera answers its list on a connection it keeps open, then closes the
// clip's after 1 MB of 3 MB. The cut is the camera leaving,
// not a fault of the clip: what arrived stays, nothing counts against the
// clip, the clip is asked for once only, and the next round goes on from
// the first byte missing. Each lag of the disk meets the cut at another
// moment.
TEST(Rounds, AClipCutOffOnAKeptConnectionKeepsWhatArrived) {
    const QByteArray path = "/Record/20240315_100000_NF.mp4";
    const QByteArray clip = bytesOf(3 * DashCam::kMiB, 'k');
    for (const int lag : {0, 2, 5, 10, 20, 40, 60}) {
        SCOPED_TRACE(lag);
        RoundRig rig;
        rig.blackvue({{path, clip}});
        rig.cam.drops[path] = qsizetype(DashCam::kMiB);
        rig.restart(std::make_unique<SlowClipFiles>(lag));
        rig.setCfg([](DashCfg&) {});
        rt::waitFor(rig.dc->sync());
        // A request Qt might send again on its own would reach the camera
        // meanwhile.
        rt::waitFor(rt::Clock::system().delay(std::chrono::milliseconds(300)));
        const auto asked = [&] { return int(rig.cam.targets().count(path)); };
        EXPECT_EQ(asked(), 1);
        EXPECT_EQ(rig.dc->last()->cam, "left");
        EXPECT_EQ(rig.dc->last()->failed, 0);
        ASSERT_EQ(rig.dc->queue().size(), 1);
        const DcItem held = rig.dc->queue()[0];
        EXPECT_FALSE(held.ready);
        EXPECT_EQ(held.fails, 0);
        EXPECT_EQ(held.have, DashCam::kMiB);
        EXPECT_EQ(rig.mem->read(held.id, 0, 4 * DashCam::kMiB), clip.left(DashCam::kMiB));

        rig.cam.drops.clear();
        rt::waitFor(rig.dc->sync());
        EXPECT_EQ(rig.cam.server.requests().last().header("range"), "bytes=1048576-");
        ASSERT_EQ(rig.dc->queue().size(), 1);
        EXPECT_TRUE(rig.dc->queue()[0].ready);
        EXPECT_EQ(rig.mem->read(held.id, 0, 4 * DashCam::kMiB), clip);
    }
}

// A web page where the camera's list should be: a round the user started
// says something else answered; an automatic one records nothing.
TEST(Rounds, AWebPageAtTheAddressIsNotTheCamera) {
    RoundRig rig;
    rig.cam.routes["/blackvue_vod.cgi"] = ScriptedReply::ok("<!doctype html><html><body>Router</body></html>");
    rig.setCfg([](DashCfg& c) { c.on = true; });
    rt::waitFor(rig.dc->onForeground());
    EXPECT_FALSE(rig.dc->last());
    rt::waitFor(rig.dc->sync());
    EXPECT_EQ(rig.dc->last()->cam, "error");
}

// Inside a round the next clip goes out at the pace of the progress notices,
// not at once; a held-back state still goes out once the gap has passed, even
// while the camera sends nothing; the round's end always shows the final
// state, and nothing comes after it.
TEST(Rounds, ClipChangesGoOutAtTheNoticePaceAndTheLastStateAlwaysDoes) {
    RoundRig rig;
    rig.blackvue({{"/Record/20240315_100000_NF.mp4", bytesOf(3000, 'a')},
                  {"/Record/20240315_100100_NF.mp4", bytesOf(3000, 'b')},
                  {"/Record/20240315_100200_NF.mp4", bytesOf(5000, 'c')}});
    rig.cam.stalls["/Record/20240315_100200_NF.mp4"] = {1000, std::chrono::seconds(30)};
    rig.setCfg([](DashCfg& c) { c.newestFirst = false; });
    struct Seen {
        bool busy;
        DcPhase phase;
        QString name;
        qint64 done;
        qsizetype waiting;
    };
    std::vector<Seen> seen;
    const int listener = rig.dc->addListener(
        [&] { seen.push_back({rig.dc->busy(), rig.dc->phase(), rig.dc->name().value_or(QString()), rig.dc->done(), rig.dc->waiting().size()}); });
    auto copying = [&] { return std::count_if(seen.begin(), seen.end(), [](const Seen& s) { return s.phase == DcPhase::copying; }); };
    // The clock stands still: the first clip starts the phase and shows at
    // once; the next two start within the same gap and wait.
    auto finished = inBackground(rig.dc->sync());
    ASSERT_TRUE(pumpUntil([&] { return rig.dc->queue().size() == 3 && rig.dc->queue()[2].have >= 1000; }));
    EXPECT_EQ(copying(), 1);
    EXPECT_EQ(seen.back().name, "20240315_100000_NF.mp4");
    // The gap ends while the third clip waits on the camera: its state goes out.
    const size_t before = seen.size();
    rig.clock.advance(DashCam::kNoticeGap);
    ASSERT_EQ(seen.size(), before + 1);
    EXPECT_TRUE(seen.back().busy);
    EXPECT_EQ(seen.back().name, "20240315_100200_NF.mp4");
    EXPECT_EQ(seen.back().done, 1000);
    EXPECT_EQ(seen.back().waiting, 2);
    // The camera stays silent; the round ends with its final state.
    rig.clock.advance(std::chrono::seconds(25));
    ASSERT_TRUE(pumpUntil([&] { return *finished; }));
    EXPECT_FALSE(seen.back().busy);
    EXPECT_EQ(seen.back().phase, DcPhase::idle);
    EXPECT_EQ(seen.back().waiting, 2);
    const size_t atEnd = seen.size();
    rig.clock.advance(std::chrono::seconds(1));
    QCoreApplication::processEvents();
    EXPECT_EQ(seen.size(), atEnd);
    rig.dc->removeListener(listener);
}
