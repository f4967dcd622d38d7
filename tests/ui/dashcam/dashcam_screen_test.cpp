// The dashcam page over a real controller: its words, its faces without a
// camera type and without Google, choosing a type, a copy round against a
// scripted camera (with its progress), the bad answers (a web page, a slow
// camera, a full disk), the clip rows and their actions, picking files, and
// the Drive list.
#include "lib/core/dashcam/dashcam.h"
#include "lib/ui/dashcam/dashcam_screen.h"
#include "lib/ui/dashcam/dashcam_texts.h"
#include "lib/ui/kit/format.h"
#include "runtime/time.h"
#include "tests/ui/settings/settings_fixture.h"
#include "toolkit/testing/tester_ext.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace tk::testing;
using mtest::FakeAnswer;
using mtest::texts;

namespace dashcam_screen_test {
namespace {

QByteArray clipBytes(qint64 n, char seed) {
    QByteArray b(n, Qt::Uninitialized);
    for (qint64 i = 0; i < n; ++i) b[i] = char(seed + i % 13);
    return b;
}

class LinkedAccount final : public mer::DriveAccount {
public:
    bool configured() const override { return true; }
    std::optional<QString> email() const override { return mail; }
    rt::Task<std::optional<QString>> token() override { co_return std::optional<QString>(QStringLiteral("tok")); }
    rt::Task<void> forget(QString) override { co_return; }
    rt::Task<bool> link() override { co_return false; }
    rt::Task<void> unlink() override { co_return; }
    std::optional<QString> mail = QStringLiteral("me@example.org");
};

// A camera of the BlackVue family answering on 127.0.0.1:7 through the
// scripted client: its list, its files, or whatever a test puts instead.
struct Rig : mtest::ScreenRig {
    explicit Rig(const char* lang = "en") : ScreenRig(lang) {
        h.start();
        h.http.setHandler([this](const rt::HttpRequest& r) -> std::optional<FakeAnswer> {
            if (r.url.host() != u"127.0.0.1" || r.url.port() != 7) return h.service.answer(r);
            ++cameraAsks;
            if (camera) return camera(r);
            const QString path = r.url.path();
            if (path == u"/blackvue_vod.cgi") return FakeAnswer::status(200, list);
            if (auto f = files.find(path); f != files.end()) return FakeAnswer::status(200, f->second, {{"content-type", "video/mp4"}});
            return FakeAnswer::status(404);
        });
    }
    mer::DashCam& dc() { return h.app->dashcam(); }
    void clips(const std::vector<std::pair<QString, QByteArray>>& given) {
        list = "v:1.0\nn:/Record/20240315_235959_NF.mp4,s:1\n";
        for (const auto& [path, bytes] : given) {
            list += "n:" + path.toLatin1() + ",s:1\n";
            files[path] = bytes;
        }
    }
    void useCamera() {
        mer::DashCfg c = dc().cfg();
        c.driver = QStringLiteral("blackvue");
        c.address = QStringLiteral("127.0.0.1:7");
        h.run(dc().setCfg(c));
    }
    void open() {
        show(std::make_shared<mer::DashCamScreen>());
        t.pumpAndSettle();
    }
    // Moves the clock on in steps, so that answers and time-outs come.
    void runFor(rt::Micros d) {
        for (rt::Micros done{0}; done < d; done += rt::milliseconds(250)) t.pump(rt::milliseconds(250));
        t.pumpAndSettle();
    }
    void tapAndSettle(const QString& key) {
        t.tap(find::byKey(key));
        t.pumpAndSettle();
    }
    QByteArray list;
    std::map<QString, QByteArray> files;
    std::function<std::optional<FakeAnswer>(const rt::HttpRequest&)> camera;
    int cameraAsks = 0;
};

TEST(DashCamWords, SizesCameraAndDriveLines) {
    const auto& l = texts();
    const struct {
        qint64 bytes;
        const char* shown;
    } sizes[] = {{0, "0"}, {1, "0.1"}, {104857, "0.1"}, {qint64(5.5 * 1048576), "5.5"}, {10 * 1048576, "10"}, {qint64(999.6 * 1048576), "1000"}};
    for (const auto& s : sizes) EXPECT_EQ(mer::dcSizeText(l, s.bytes), l.dcMb(mer::ltrIsolate(QString::fromLatin1(s.shown)))) << s.bytes;
    EXPECT_EQ(mer::dcSizeText(l, 1000LL * 1048576), l.dcGb(mer::ltrIsolate(QStringLiteral("1.0"))));
    EXPECT_EQ(mer::dcSizeText(l, 2048LL * 1048576), l.dcGb(mer::ltrIsolate(QStringLiteral("2.0"))));

    mer::DashCfg none, chosen;
    chosen.driver = QStringLiteral("novatek");
    auto run = [](const char* cam, const char* drive = "skip", qint64 uploaded = 0) {
        mer::DcRun r;
        r.cam = QString::fromLatin1(cam);
        r.drive = QString::fromLatin1(drive);
        r.uploaded = uploaded;
        r.pulled = 2;
        return r;
    };
    EXPECT_EQ(mer::dcCamText(l, none, run("ok")), l.dcCamSetup());
    EXPECT_EQ(mer::dcCamText(l, chosen, std::nullopt), l.dcCamReady());
    EXPECT_EQ(mer::dcCamText(l, chosen, run("ok")), l.dcCopied(mer::ltrIsolate(QStringLiteral("2"))));
    EXPECT_EQ(mer::dcCamText(l, chosen, run("disk")), l.dcCamDisk());
    EXPECT_EQ(mer::dcCamText(l, chosen, run("skip")), l.dcCamReady());

    using F = mer::DcDriveFacts;
    const struct {
        F facts;
        std::optional<QString> line;
    } drive[] = {
        {F{.configured = false, .linked = true}, l.dcGoogleUnsetShort()},
        {F{.configured = true, .linked = false, .last = run("ok", "unlinked")}, l.dcDriveUnlinked()},
        {F{.configured = true, .linked = true, .last = run("ok", "unlinked")}, l.dcDriveError()},
        {F{.configured = true, .linked = true, .last = run("ok", "net"), .waiting = 1}, l.dcDriveNet()},
        {F{.configured = true, .linked = true, .last = run("ok", "full")}, l.dcDriveFull()},
        {F{.configured = true, .linked = true, .last = run("ok", "ok")}, std::nullopt},
        {F{.configured = true, .linked = true, .last = run("ok", "ok", 1)}, l.dcAllSaved()},
        {F{.configured = true, .linked = true, .last = run("ok", "ok"), .driveListed = true}, l.dcAllSaved()},
        {F{.configured = true, .linked = true, .last = run("ok", "ok"), .waiting = 2}, l.dcWaitsManual()},
        {F{.configured = true, .linked = true, .last = run("ok", "skip"), .waiting = 2, .autoUpload = true}, l.dcWaitsAuto()},
        {F{.configured = true, .linked = true, .last = std::nullopt}, std::nullopt},
    };
    for (const auto& d : drive) EXPECT_EQ(mer::dcDriveText(l, d.facts), d.line) << (d.line ? d.line->toStdString() : "none");
}

TEST(DashCamScreen, WithoutACameraTypeOrGoogle) {
    Rig r;
    r.open();
    const auto& l = texts();
    EXPECT_TRUE(r.t.exists(find::byKey("dc-google-unset")));
    EXPECT_FALSE(r.t.exists(find::byKey("dc-link")));
    EXPECT_FALSE(r.t.enabled(find::byKey("dc-upload")));
    EXPECT_FALSE(r.t.enabled(find::byKey("dc-sync")));
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("dc-drive-state"), find::text(l.dcGoogleUnsetShort()))));
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("dc-cam-state"), find::text(l.dcCamSetup()))));
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("dc-choose"), find::text(l.dcChoose()))));
    EXPECT_FALSE(r.t.exists(find::byKey("dc-address")));
    EXPECT_FALSE(r.t.exists(find::byKey("dc-test")));
    EXPECT_TRUE(r.t.exists(find::byKey("dc-phone-empty")));
    EXPECT_EQ(r.t.text(find::byKey("dc-drive-empty")), l.dcOnDriveNeedsLink());
    EXPECT_FALSE(r.t.exists(find::byKey("dc-refresh")));
    // The chips show the stored choices, and a tap stores another.
    EXPECT_TRUE(r.t.selected(find::byKey("dc-days-7")).value_or(false));
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("dc-cap-1024"), find::text(mer::dcSizeText(l, 1024LL << 20)))));
    r.tapAndSettle(QStringLiteral("dc-days-0"));
    EXPECT_EQ(r.dc().cfg().days, 0);
    r.tapAndSettle(QStringLiteral("dc-auto-true"));
    EXPECT_TRUE(r.dc().cfg().autoUpload);
    r.tapAndSettle(QStringLiteral("dc-forever"));
    EXPECT_TRUE(r.dc().cfg().forGood);
}

TEST(DashCamScreen, ChoosingATypeEmptiesTheAddress) {
    Rig r;
    mer::DashCfg c;
    c.driver = QStringLiteral("novatek");
    c.address = QStringLiteral("10.0.0.9");
    r.h.run(r.dc().setCfg(c));
    r.open();
    EXPECT_EQ(r.t.controller(find::byKey("dc-address"))->text(), QStringLiteral("10.0.0.9"));
    r.tapAndSettle(QStringLiteral("dc-choose"));
    ASSERT_TRUE(r.t.exists(find::byKey("dc-cam-blackvue")));
    for (const char* id : {"novatek", "hisnet", "ddpai", "ait", "ambarella", "folder"})
        EXPECT_TRUE(r.t.exists(find::byKey(QStringLiteral("dc-cam-") + QString::fromLatin1(id)))) << id;
    r.tapAndSettle(QStringLiteral("dc-cam-folder"));
    EXPECT_EQ(r.dc().cfg().driver, QStringLiteral("folder"));
    EXPECT_EQ(r.dc().cfg().address, QString());
    EXPECT_EQ(r.t.controller(find::byKey("dc-address"))->text(), QString());
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("dc-choose"), find::text(texts().dcCamFolder()))));
    EXPECT_TRUE(r.t.enabled(find::byKey("dc-sync")));
    // Typing stores the address, trimmed.
    r.t.enterText(find::byKey("dc-address"), QStringLiteral(" 192.168.1.254/DCIM/Movie "));
    r.t.pumpAndSettle();
    EXPECT_EQ(r.dc().cfg().address, QStringLiteral("192.168.1.254/DCIM/Movie"));
}

TEST(DashCamScreen, CopiesARoundAndShowsTheClips) {
    Rig r;
    const QByteArray a = clipBytes(3000, 'a'), b = clipBytes(5000, 'b');
    r.clips({{QStringLiteral("/Record/20240315_100000_NF.mp4"), a}, {QStringLiteral("/Record/20240315_100100_EF.mp4"), b}});
    r.useCamera();
    r.open();
    r.tapAndSettle(QStringLiteral("dc-sync"));
    const auto& l = texts();
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("dc-cam-state"), find::text(l.dcCopied(mer::ltrIsolate(QStringLiteral("2")))))));
    const QList<mer::DcItem> waiting = r.dc().waiting();
    ASSERT_EQ(waiting.size(), 2);
    const QString first = waiting[0].id;
    EXPECT_TRUE(r.t.exists(find::byKey(QStringLiteral("dc-item-") + first)));
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("dc-waiting"), find::text(l.dcWaiting(mer::ltrIsolate(QStringLiteral("2")), mer::dcSizeText(l, 8000))))));
    // The star keeps a clip.
    r.tapAndSettle(QStringLiteral("dc-keep-") + first);
    EXPECT_TRUE(r.dc().waiting()[0].keep);
    EXPECT_EQ(r.t.selected(find::byKey(QStringLiteral("dc-keep-") + first)), std::optional<bool>(true));
    // The memory store keeps no file to hand over.
    r.tapAndSettle(QStringLiteral("dc-hand-") + first);
    EXPECT_EQ(r.t.snackText(), l.dcNoFile());
    // Deleting asks first; "no" keeps it.
    r.tapAndSettle(QStringLiteral("dc-delete-") + first);
    r.tapAndSettle(QStringLiteral("confirm-no"));
    EXPECT_EQ(r.dc().waiting().size(), 2);
    r.tapAndSettle(QStringLiteral("dc-delete-") + first);
    r.tapAndSettle(QStringLiteral("confirm-yes"));
    ASSERT_EQ(r.dc().waiting().size(), 1);
    EXPECT_FALSE(r.t.exists(find::byKey(QStringLiteral("dc-item-") + first)));
}

TEST(DashCamScreen, ProgressWhileARoundRuns) {
    Rig r;
    const QByteArray a = clipBytes(3000, 'a');
    r.clips({{QStringLiteral("/Record/20240315_100000_NF.mp4"), a}});
    r.camera = [&r](const rt::HttpRequest& q) -> std::optional<FakeAnswer> {
        if (q.url.path() == u"/blackvue_vod.cgi") return FakeAnswer::status(200, r.list);
        return FakeAnswer::status(200, r.files.begin()->second, {{"content-type", "video/mp4"}}).after(rt::seconds(10));
    };
    r.useCamera();
    r.open();
    r.t.tap(find::byKey("dc-sync"));
    r.t.pump(rt::seconds(1));
    r.t.pump(rt::seconds(1));
    EXPECT_TRUE(r.t.exists(find::byKey("dc-phase")));
    EXPECT_TRUE(r.t.exists(find::byKey("dc-progress")));
    EXPECT_FALSE(r.t.exists(find::byKey("dc-sync")));
    EXPECT_FALSE(r.t.enabled(find::byKey("dc-choose")));
    EXPECT_FALSE(r.t.enabled(find::byKey("dc-pick")));
    // Stop once: the button says so and cannot be pressed again.
    r.t.tap(find::byKey("dc-stop"));
    r.t.pump();
    EXPECT_FALSE(r.t.enabled(find::byKey("dc-stop")));
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("dc-stop"), find::text(texts().dcStopping()))));
    r.runFor(rt::seconds(12));
    EXPECT_TRUE(r.t.exists(find::byKey("dc-sync")));
    EXPECT_FALSE(r.dc().busy());
}

// A picked file that hands out a piece of 1 MiB every 300 ms of the clock:
// each piece is a notice of bytes from the service.
class SlowFile final : public rt::HttpBodyStream {
public:
    SlowFile(rt::Clock& clock, int pieces) : clock_(clock), left_(pieces) {}
    rt::Task<std::optional<QByteArray>> next() override {
        auto d = clock_.delay(rt::milliseconds(300));
        co_await std::move(d);
        if (cancelled_) throw rt::HttpFailure(QStringLiteral("cancelled"));
        if (left_ == 0) co_return std::nullopt;
        --left_;
        co_return QByteArray(1 << 20, 'p');
    }
    void cancel() override { cancelled_ = true; }

private:
    rt::Clock& clock_;
    int left_;
    bool cancelled_ = false;
};

TEST(DashCamScreen, BytesRedrawTheProgressLineAlone) {
    const auto& l = texts();
    Rig r;
    r.open();
    const QString first = QStringLiteral("20240315_100000_NF.mp4"), second = QStringLiteral("20240315_100100_NF.mp4");
    std::vector<mer::PickedFile> files{{first, std::make_shared<SlowFile>(r.t.clock(), 3), 3 << 20},
                                       {second, std::make_shared<SlowFile>(r.t.clock(), 3), 3 << 20}};
    auto copying = track(r.dc().addFiles(std::move(files)));
    r.t.pump();
    ASSERT_TRUE(r.dc().busy());
    EXPECT_EQ(r.t.text(find::byKey("dc-name")), first);
    EXPECT_TRUE(r.t.exists(find::byKey("dc-phone-empty")));
    // Each piece changes the bar and its text, and builds nothing else again
    // (the whole page takes hundreds of builds).
    for (int piece = 1; piece <= 3; ++piece) {
        const std::uint64_t before = r.t.rebuildCount();
        r.t.pump(rt::milliseconds(300));
        EXPECT_EQ(r.t.text(find::byKey("dc-done")), mer::dcSizeText(l, qint64(piece) << 20)) << piece;
        EXPECT_LE(r.t.rebuildCount() - before, 6u) << piece;
    }
    // The first clip lands in the list while the second is copied: the list
    // follows, the round's lines name the next clip, the page stays busy.
    r.t.pump(rt::milliseconds(300));
    r.t.pump();
    ASSERT_TRUE(r.dc().busy());
    EXPECT_EQ(r.t.text(find::byKey("dc-name")), second);
    EXPECT_FALSE(r.t.exists(find::byKey("dc-phone-empty")));
    EXPECT_EQ(r.t.count(find::text(first)), 1);
    EXPECT_FALSE(r.t.exists(find::byKey("dc-sync")));
    EXPECT_FALSE(r.t.enabled(find::byKey("dc-pick")));
    // A notice that changes nothing shown builds nothing.
    const std::uint64_t quiet = r.t.rebuildCount();
    r.h.run(r.dc().setCfg(r.dc().cfg()));
    r.t.pump();
    EXPECT_EQ(r.t.rebuildCount(), quiet);
    // At the end the page shows both clips waiting.
    r.runFor(rt::seconds(2));
    ASSERT_TRUE(copying.done());
    EXPECT_EQ(copying.value(), 2);
    EXPECT_TRUE(r.t.exists(find::byKey("dc-sync")));
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("dc-waiting"),
                                            find::text(l.dcWaiting(mer::ltrIsolate(QStringLiteral("2")), mer::dcSizeText(l, 6LL << 20))))));
    EXPECT_EQ(r.t.count(find::text(second)), 1);
}

// A picked clip's copy takes no more than the size the file had when it was
// picked, and a stop ends it inside the file; neither copy is kept.
TEST(DashCamScreen, APickedCopyStopsAtItsSizeAndWhenStopped) {
    Rig r;
    r.open();
    // Three pieces of a file that had two when it was picked.
    std::vector<mer::PickedFile> grown{{QStringLiteral("20240315_100000_NF.mp4"), std::make_shared<SlowFile>(r.t.clock(), 3), 2 << 20}};
    auto growing = track(r.dc().addFiles(std::move(grown)));
    r.runFor(rt::seconds(2));
    ASSERT_TRUE(growing.done());
    EXPECT_EQ(growing.value(), 0);
    EXPECT_TRUE(r.dc().waiting().isEmpty());
    EXPECT_FALSE(r.dc().busy());
    // A file without end, stopped while it is copied.
    std::vector<mer::PickedFile> endless{{QStringLiteral("20240315_100100_NF.mp4"), std::make_shared<SlowFile>(r.t.clock(), 1 << 20), qint64(1) << 40}};
    auto copying = track(r.dc().addFiles(std::move(endless)));
    r.runFor(rt::seconds(1));
    ASSERT_TRUE(r.dc().busy());
    r.dc().stop();
    r.runFor(rt::seconds(2));
    ASSERT_TRUE(copying.done()) << "the copy goes on after the stop";
    EXPECT_EQ(copying.value(), 0);
    EXPECT_TRUE(r.dc().waiting().isEmpty());
    EXPECT_FALSE(r.dc().busy());
}

// A clip row stays as it was built while its clip and the round stay as they
// were, so a list that grows during a round builds only its new rows; a clip
// that changes, or the round's end, gives its row anew.
TEST(DashCamScreen, ClipRowsStayUntilTheirClipOrTheRoundChanges) {
    Rig r;
    r.open();
    std::vector<mer::PickedFile> files;
    for (const char* name : {"20240315_100000_NF.mp4", "20240315_100100_NF.mp4", "20240315_100200_NF.mp4"})
        files.push_back({QString::fromLatin1(name), std::make_shared<SlowFile>(r.t.clock(), 1), 1 << 20});
    auto adding = track(r.dc().addFiles(std::move(files)));
    auto rowOf = [&](const QString& id) { return &r.t.first(find::byKey(QStringLiteral("dc-item-") + id)).widget(); };
    auto waitFor = [&](qsizetype n) {
        for (int i = 0; i < 20 && !(r.dc().waiting().size() == n && r.t.exists(find::byKey(QStringLiteral("dc-item-") + r.dc().waiting().back().id))); ++i)
            r.t.pump(rt::milliseconds(100));
        return r.dc().waiting().size() == n;
    };
    ASSERT_TRUE(waitFor(1));
    ASSERT_TRUE(r.dc().busy());
    const QString a = r.dc().waiting()[0].id;
    const tk::Widget* rowA = rowOf(a);
    EXPECT_FALSE(r.t.enabled(find::byKey(QStringLiteral("dc-delete-") + a)));
    EXPECT_TRUE(r.t.enabled(find::byKey(QStringLiteral("dc-keep-") + a)));
    // The next clip lands: its row is new, the first one is the same.
    ASSERT_TRUE(waitFor(2));
    ASSERT_TRUE(r.dc().busy());
    const QString b = r.dc().waiting()[1].id;
    EXPECT_EQ(rowOf(a), rowA);
    const tk::Widget* rowB = rowOf(b);
    // Starring the first clip changes its row alone.
    r.t.tap(find::byKey(QStringLiteral("dc-keep-") + a));
    r.t.pump();
    EXPECT_EQ(r.t.selected(find::byKey(QStringLiteral("dc-keep-") + a)), std::optional<bool>(true));
    EXPECT_NE(rowOf(a), rowA);
    EXPECT_EQ(rowOf(b), rowB);
    // Once the round ends every row's buttons work again.
    r.runFor(rt::seconds(2));
    ASSERT_TRUE(adding.done());
    ASSERT_FALSE(r.dc().busy());
    for (const mer::DcItem& item : r.dc().waiting()) EXPECT_TRUE(r.t.enabled(find::byKey(QStringLiteral("dc-delete-") + item.id))) << item.name.toStdString();
    EXPECT_EQ(r.t.selected(find::byKey(QStringLiteral("dc-keep-") + a)), std::optional<bool>(true));
}

TEST(DashCamScreen, BadCamerasEachSayTheirOwn) {
    const auto& l = texts();
    // A web server answering a page where the camera's list should be.
    {
        Rig r;
        r.camera = [](const rt::HttpRequest&) { return FakeAnswer::status(200, "<!doctype html><html><body>Router</body></html>", {{"content-type", "text/html"}}); };
        r.useCamera();
        r.open();
        r.tapAndSettle(QStringLiteral("dc-sync"));
        EXPECT_EQ(r.dc().last()->cam, QStringLiteral("error"));
        EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("dc-cam-state"), find::text(l.dcCamError()))));
        // The test says so as well, with what the server said.
        r.tapAndSettle(QStringLiteral("dc-test"));
        EXPECT_TRUE(r.t.exists(find::byKey("dc-test-result")));
        EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("dc-test-result"), find::textContaining(l.dcTestNo()))));
    }
    // A camera too slow to answer its quick question.
    {
        Rig r;
        // The client gives up on the quick question after its time limit.
        r.camera = [](const rt::HttpRequest&) { return FakeAnswer::fail(QStringLiteral("timeout")).after(rt::seconds(4)); };
        r.useCamera();
        r.open();
        r.t.tap(find::byKey("dc-sync"));
        r.runFor(rt::seconds(10));
        ASSERT_TRUE(r.dc().last());
        EXPECT_EQ(r.dc().last()->cam, QStringLiteral("none"));
        EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("dc-cam-state"), find::text(l.dcCamNone()))));
    }
    // A disk that fills: the clip already copied stays.
    {
        Rig r;
        const QByteArray a = clipBytes(3000, 'a'), b = clipBytes(5000, 'b');
        r.clips({{QStringLiteral("/Record/20240315_100000_NF.mp4"), a}, {QStringLiteral("/Record/20240315_100100_NF.mp4"), b}});
        r.dc().setFiles(std::make_unique<mer::MemoryClipFiles>(4000));
        r.useCamera();
        mer::DashCfg c = r.dc().cfg();
        c.newestFirst = false;
        r.h.run(r.dc().setCfg(c));
        r.open();
        r.tapAndSettle(QStringLiteral("dc-sync"));
        EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("dc-cam-state"), find::text(l.dcCamDisk()))));
        const QList<mer::DcItem> waiting = r.dc().waiting();
        ASSERT_EQ(waiting.size(), 1);
        EXPECT_EQ(r.dc().files().read(waiting[0].id, 0, 10000), a);
    }
}

TEST(DashCamScreen, SaveShowAndPickOnTheDesktop) {
    Rig r;
    QTemporaryDir support;
    r.dc().setFiles(mer::openClipFilesIn(support.path()));
    r.clips({{QStringLiteral("/Record/20240315_100000_NF.mp4"), clipBytes(2000, 'a')}});
    r.useCamera();
    r.open();
    r.tapAndSettle(QStringLiteral("dc-sync"));
    ASSERT_EQ(r.dc().waiting().size(), 1);
    const mer::DcItem item = r.dc().waiting()[0];
    EXPECT_TRUE(r.t.exists(find::byTooltip(texts().dcSaveAs())));
    r.tapAndSettle(QStringLiteral("dc-hand-") + item.id);
    ASSERT_EQ(r.fakes->share->localFiles.size(), 1u);
    EXPECT_EQ(r.fakes->share->localFiles[0].first, *r.dc().pathOf(item));
    EXPECT_EQ(r.fakes->share->localFiles[0].second, item.name);
    EXPECT_EQ(r.t.snackText(), texts().dcSaved());
    r.tapAndSettle(QStringLiteral("dc-show-") + item.id);
    EXPECT_EQ(r.fakes->share->shownInFolder, QStringList{*r.dc().pathOf(item)});

    // Two picked files, one of which cannot be read: one clip is added.
    const QString readable = support.filePath(QStringLiteral("20240401_080000_NF.mp4"));
    QFile f(readable);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(clipBytes(1500, 'p'));
    f.close();
    r.fakes->files->nextPaths = QStringList{readable, support.filePath(QStringLiteral("gone.mp4"))};
    r.tapAndSettle(QStringLiteral("dc-pick"));
    EXPECT_EQ(r.fakes->files->asked.back(), (QStringList{"mp4", "mov", "ts", "avi", "mkv", "m4v"}));
    EXPECT_EQ(r.t.snackText(), texts().dcPicked(mer::ltrIsolate(QStringLiteral("1"))));
    EXPECT_EQ(r.dc().waiting().size(), 2);
    // A chooser that fails says so; one given up adds nothing.
    r.fakes->files->nextPaths.reset();
    r.tapAndSettle(QStringLiteral("dc-pick"));
    EXPECT_EQ(r.t.snackText(), texts().dcPickFailed());
    r.fakes->files->nextPaths = QStringList();
    r.tapAndSettle(QStringLiteral("dc-pick"));
    EXPECT_EQ(r.dc().waiting().size(), 2);
}

// Picked files go through the bounded reader off the window's thread: a pipe
// (whose opening would wait for a writer) and a link to /dev/zero (which has
// no end) are left out, and a regular clip is copied whole.
TEST(DashCamScreen, PickedFilesThatAreNotRegularFilesAreLeftOut) {
    Rig r;
    QTemporaryDir support;
    r.dc().setFiles(mer::openClipFilesIn(support.path()));
    r.open();
    const QString clip = support.filePath(QStringLiteral("20240401_080000_NF.mp4"));
    const QByteArray bytes = clipBytes((3 << 20) + 5, 'c');  // more than one piece
    {
        QFile f(clip);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const QString pipe = support.filePath(QStringLiteral("20240401_080100_NF.mp4"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString zero = support.filePath(QStringLiteral("20240401_080200_NF.mp4"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    // A writer that comes to the pipe only if someone opens it for reading,
    // a second at most: a reader that opened it then takes its bytes.
    std::thread writer([&] {
        for (int i = 0; i < 200; ++i) {
            const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                [[maybe_unused]] const ssize_t n = ::write(fd, "not a clip", 10);
                ::close(fd);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    r.fakes->files->nextPaths = QStringList{pipe, zero, clip};
    r.tapAndSettle(QStringLiteral("dc-pick"));
    r.runFor(rt::seconds(1));
    writer.join();
    EXPECT_EQ(r.t.snackText(), texts().dcPicked(mer::ltrIsolate(QStringLiteral("1"))));
    const QList<mer::DcItem> waiting = r.dc().waiting();
    ASSERT_EQ(waiting.size(), 1);
    EXPECT_EQ(waiting[0].name, QFileInfo(clip).fileName());
    EXPECT_EQ(waiting[0].total, std::optional<qint64>(bytes.size()));
    EXPECT_EQ(r.dc().files().read(waiting[0].id, 0, bytes.size() + 1), bytes);
}

TEST(DashCamScreen, TheDriveList) {
    Rig r;
    auto account = std::make_shared<LinkedAccount>();
    r.dc().setAccount(account);
    mer::DriveFile withTime, bare;
    withTime.id = QStringLiteral("f1");
    withTime.name = QStringLiteral("20240315_100000_NF.mp4");
    withTime.size = 10 * 1048576;
    withTime.createdTime = rt::utcTime(2024, 3, 16, 9, 0, 0);
    withTime.taken = rt::utcTime(2024, 3, 15, 10, 0, 0);
    withTime.car = QStringLiteral("Taxi");
    bare = withTime;
    bare.id = QStringLiteral("f2");
    bare.taken.reset();
    bare.car.clear();
    r.h.run(r.h.kv.setJson(QStringLiteral("dashcam.drive"), rt::Json::array({withTime.toJson(), bare.toJson()})));
    r.open();
    const auto& l = texts();
    EXPECT_TRUE(r.t.exists(find::byKey("dc-refresh")));
    EXPECT_TRUE(r.t.exists(find::byKey("dc-linked")));
    EXPECT_TRUE(r.t.enabled(find::byKey("dc-upload")));
    const QString en = QStringLiteral("en");
    EXPECT_EQ(r.t.text(find::byKey("dc-details-f1")),
              mer::fmtDateTimeIn(en, withTime.taken) + QStringLiteral(" · ") + mer::dcSizeText(l, withTime.size) + QStringLiteral(" · Taxi"));
    EXPECT_EQ(r.t.text(find::byKey("dc-details-f2")), mer::fmtDateTimeIn(en, bare.createdTime) + QStringLiteral(" · ") + mer::dcSizeText(l, bare.size));
    // Removing asks the bin question unless "for good" is on; "no" changes nothing.
    r.tapAndSettle(QStringLiteral("dc-delete-f1"));
    EXPECT_TRUE(r.t.exists(find::text(l.dcDeleteBinAsk())));
    r.tapAndSettle(QStringLiteral("confirm-no"));
    mer::DashCfg c = r.dc().cfg();
    c.forGood = true;
    r.h.run(r.dc().setCfg(c));
    r.t.pumpAndSettle();
    r.tapAndSettle(QStringLiteral("dc-delete-f1"));
    EXPECT_TRUE(r.t.exists(find::text(l.dcDeleteForeverAsk())));
    r.tapAndSettle(QStringLiteral("confirm-no"));
    EXPECT_EQ(r.dc().onDrive().size(), 2u);
    // Google no longer takes the token: the star says to link again.
    r.h.http.setHandler([](const rt::HttpRequest&) { return std::optional<FakeAnswer>(FakeAnswer::json(401, {{"error", {{"code", 401}}}})); });
    r.tapAndSettle(QStringLiteral("dc-keep-f1"));
    EXPECT_EQ(r.t.snackText(), l.dcDriveUnlinked());
    // Unlinking asks first.
    r.tapAndSettle(QStringLiteral("dc-unlink"));
    EXPECT_TRUE(r.t.exists(find::text(l.dcUnlinkAsk())));
    r.tapAndSettle(QStringLiteral("confirm-no"));
}

}  // namespace
}  // namespace dashcam_screen_test
