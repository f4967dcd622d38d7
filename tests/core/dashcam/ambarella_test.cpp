// The socket camera: the JSON stream reader and a session against a
// loopback JSON-stream camera.
#include "lib/core/dashcam/camera_socket.h"
#include "lib/core/dashcam/dashcam.h"
#include "lib/core/dashcam/dashcam_drivers.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/time.h"
#include "tests/core/dashcam/dc_test_util.h"
#include "tests/core/dashcam/fake_camera.h"

#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <utility>
#include <vector>
#include <gtest/gtest.h>

using namespace mer;

namespace {

// Answers questions on loopback; every question is logged.
class SocketCamera {
public:
    // Listens on a loopback port picked by the system, which tests read back from
    // server.serverPort(). The handlers run only while the event loop turns, for example inside
    // dctest::run, and they hold this, so the object must stay where it was built.
    SocketCamera() {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            QTcpSocket* s = server.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, [this, s] {
                for (const rt::Json& q : reader.add(QString::fromUtf8(s->readAll()))) {
                    // The log keeps the exact text, key order included, because the tests compare
                    // whole questions as strings.
                    log << rt::dumpJsonText(q);
                    const QByteArray a = QByteArray::fromStdString(rt::dumpJson(answer(q)));
                    // Answers arrive split in three pieces, with noise before them.
                    const qsizetype third = a.size() / 3;
                    // The last piece takes the remainder of the division: an answer of 32 bytes
                    // goes out as 10, 10 and 12. The noise holds no brace, so the reader can drop
                    // it. The flush pushes the first piece out ahead of the other two, which makes
                    // the client meet an unfinished object.
                    s->write("noise" + a.left(third));
                    s->flush();
                    s->write(a.mid(third, third));
                    s->write(a.mid(2 * third));
                }
            });
        });
    }
    // Expects an integer msg_id. 257 opens a session and hands out its token in param, 1282 lists
    // a folder, and any other number, such as the closing 258, is answered with rval 0.
    rt::Json answer(const rt::Json& q) {
        const int msg = q["msg_id"].get<int>();
        if (msg == 257) {
            // Only the first 257 is turned away as busy, since wasBusy stays set. That refusal
            // still carries a token, 5, which differs from the 9 given later, so the log shows
            // which session a question belonged to.
            if (busyFirst && !wasBusy) {
                wasBusy = true;
                return {{"msg_id", 257}, {"rval", -3}, {"param", 5}};
            }
            // The token 9 goes out even with a refusal, so success can be read from rval alone and
            // not from the presence of param.
            return {{"msg_id", 257}, {"rval", refuse ? -4 : 0}, {"param", 9}};
        }
        if (msg == 1282) {
            // Cuts the six characters of " -D -S": "/tmp/SD0/DCIM/ -D -S" becomes
            // "/tmp/SD0/DCIM/". Keys in folders therefore need their closing slash.
            const QString folder = QString::fromStdString(q["param"].get<std::string>()).chopped(6);
            if (!folders.count(folder)) return {{"msg_id", 1282}, {"rval", -26}};
            return {{"msg_id", 1282}, {"rval", 0}, {"listing", folders[folder]}};
        }
        return {{"msg_id", msg}, {"rval", 0}};
    }
    QTcpServer server;
    JsonRun reader;
    QStringList log;
    // Full folder path to its listing, an array of objects with one key each. A file maps to "size
    // bytes|time", where the time may be blank; a subfolder's name ends in a slash.
    std::map<QString, rt::Json> folders;
    bool busyFirst = false, wasBusy = false, refuse = false;
};

}  // namespace

TEST(JsonRun, CutsTheStream) {
    JsonRun r;
    // Two objects come out: the letter and the junk around them are dropped, and the braces and
    // the escaped quote inside the string of "b" neither open nor close anything.
    EXPECT_EQ(r.add(R"(x{"a":1}{"b":"}{\"q"} junk)").size(), 2u);
    // One object fed in three pieces. The two braces in its string must not add depth, or the
    // single closing brace would not complete it.
    EXPECT_TRUE(r.add(R"({"c":)").empty());
    EXPECT_TRUE(r.add(R"("{{")").empty());
    const auto last = r.add("}");
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0]["c"], "{{");
    // Balanced braces that hold no valid JSON give nothing and do not throw.
    EXPECT_TRUE(r.add("{broken}").empty());
}

TEST(Ambarella, SessionRetryListingAndDepth) {
    SocketCamera cam;
    cam.busyFirst = true;
    // The photo is there to be left out: only the two MP4 files further down may count as clips.
    cam.folders["/tmp/fuse_d/DCIM/"] = rt::Json::array({{{"100MEDIA/", ""}}, {{"x.jpg", "1 bytes|"}}});
    cam.folders["/tmp/fuse_d/DCIM/100MEDIA/"] =
        rt::Json::array({{{"FILE0001.MP4", "1048576 bytes|2024-03-15 14:22:33"}}, {{"A/", ""}}});
    cam.folders["/tmp/fuse_d/DCIM/100MEDIA/A/"] = rt::Json::array({{{"B/", ""}}});
    cam.folders["/tmp/fuse_d/DCIM/100MEDIA/A/B/"] = rt::Json::array({{{"C/", ""}}, {{"deep.mp4", "5 bytes|"}}});
    // The camera would answer for this folder, so a missing deeper.mp4 shows the driver's own
    // depth limit and not a failed lookup.
    cam.folders["/tmp/fuse_d/DCIM/100MEDIA/A/B/C/"] = rt::Json::array({{{"deeper.mp4", "5 bytes|"}}});
    rt::FakeClock clock;
    std::unique_ptr<rt::HttpClient> http = rt::makeQtHttpClient();
    const DcConnect real = cameraConnector(rt::Clock::system());
    const quint16 port = cam.server.serverPort();
    QList<int> ports;
    // The connector notes the port the driver asks for, then dials the loopback camera's port
    // instead. It captures by reference, so ports, real and port are declared before the link and
    // outlive it.
    auto link = std::make_shared<DcLink>(
        *http, QUrl("http://127.0.0.1:1/"),
        [&](QString host, int p, rt::Micros t) {
            ports << p;
            return real(host, port, t);
        },
        nullptr, std::chrono::seconds(4), nullptr);
    link->clock = &clock;
    const AmbarellaDriver d;
    EXPECT_TRUE(dctest::run(d.probe(link)).ok);
    // The busy refusal is closed with its own token 5 before the second attempt opens with token 0
    // again and gets 9.
    EXPECT_EQ(cam.log.mid(0, 4), QStringList({R"({"msg_id":257,"token":0})", R"({"msg_id":258,"token":5})",
                                              R"({"msg_id":257,"token":0})", R"({"msg_id":258,"token":9})"}));
    const auto clips = dctest::run(d.list(link, false));
    ASSERT_EQ(clips.size(), 2);
    EXPECT_EQ(clips[0].name, "FILE0001.MP4");
    EXPECT_EQ(clips[0].size, 1048576);
    EXPECT_EQ(clips[0].at, rt::localTime(2024, 3, 15, 14, 22, 33));
    EXPECT_EQ(clips[1].name, "deep.mp4");  // three levels down; the fourth is not read
    // The first card folder answered, so the other one is not asked for. The text must match a
    // real question down to token 9, or this check would pass for the wrong reason.
    EXPECT_FALSE(cam.log.contains(R"({"msg_id":1282,"token":9,"param":"/tmp/SD0/DCIM/ -D -S"})"));
    // Two connects cover the probe, its busy retry and the listing.
    EXPECT_EQ(ports, QList<int>({7878, 7878}));
}

TEST(Ambarella, RefusedSessionAndNoConnector) {
    SocketCamera cam;
    cam.refuse = true;
    std::unique_ptr<rt::HttpClient> http = rt::makeQtHttpClient();
    const DcConnect real = cameraConnector(rt::Clock::system());
    const quint16 port = cam.server.serverPort();
    auto link = std::make_shared<DcLink>(
        *http, QUrl("http://127.0.0.1:1/"), [&](QString host, int, rt::Micros t) { return real(host, port, t); }, nullptr,
        std::chrono::seconds(4), nullptr);
    const AmbarellaDriver d;
    // A camera that answers but refuses gives a result that is not ok; the unreached links below
    // make the probe throw instead.
    EXPECT_FALSE(dctest::run(d.probe(link)).ok);
    // Without a connector, and with the named choice of no camera socket, the
    // probe fails as "no-socket" and notes no try.
    const DcReach none = DcReach::noSocket();
    const std::vector<std::pair<const char*, DcLinkPtr>> unreached{
        {"no connector",
         std::make_shared<DcLink>(*http, QUrl("http://127.0.0.1:1/"), nullptr, nullptr, std::chrono::seconds(4), nullptr)},
        {"no camera socket", std::make_shared<DcLink>(*http, QUrl("http://127.0.0.1:1/"), none.connect, none.phoneAddress,
                                                      std::chrono::seconds(4), nullptr)},
    };
    for (const auto& [name, bare] : unreached) {
        try {
            dctest::run(d.probe(bare));
            // ADD_FAILURE lets the loop reach the second case, where FAIL would leave the test.
            ADD_FAILURE() << name;
        } catch (const DcException& e) {
            EXPECT_EQ(e.code(), "no-socket") << name;
        }
        EXPECT_TRUE(bare->notes.isEmpty()) << name;
    }
    EXPECT_FALSE(none.phoneAddress(QStringLiteral("127.0.0.1")));
}

// A whole round against a socket camera: the session's last answer (the end of
// the listing session) wakes the round, which then lets go of the connection
// and goes on to copy the clips over HTTP. Three rounds in a row, as a user
// pressing "copy" again.
TEST(Ambarella, WholeRoundsThroughARealSocket) {
    SocketCamera cam;
    mtest::FakeCamera web;
    web.server.setRecording(false);
    const QByteArray first(70000, 'a'), second(3000, 'b'), newest(10, 'n');
    // The HTTP paths are the listing's paths without "/tmp/fuse_d", and the body lengths equal the
    // sizes listed below.
    web.files["/DCIM/100MEDIA/FILE0001.MP4"] = first;
    web.files["/DCIM/100MEDIA/FILE0002.MP4"] = second;
    web.files["/DCIM/100MEDIA/FILE0003.MP4"] = newest;
    cam.folders["/tmp/fuse_d/DCIM/"] = rt::Json::array({{{"100MEDIA/", ""}}});
    cam.folders["/tmp/fuse_d/DCIM/100MEDIA/"] =
        rt::Json::array({{{"FILE0001.MP4", "70000 bytes|2024-03-15 14:22:33"}},
                         {{"FILE0002.MP4", "3000 bytes|2024-03-15 14:25:00"}},
                         {{"FILE0003.MP4", "10 bytes|2024-03-15 14:30:00"}}});  // still recording

    rt::FakeClock clock;
    std::unique_ptr<rt::HttpClient> http = rt::makeQtHttpClient();
    MemoryKvStore kv;
    const DcConnect real = cameraConnector(rt::Clock::system());
    const quint16 port = cam.server.serverPort();
    DcReach toCamera = DcReach::noSocket();
    // Copies real and port, because the function is moved into dc. Only connect is replaced;
    // phoneAddress stays that of noSocket.
    toCamera.connect = [real, port](QString host, int, rt::Micros t) { return real(host, port, t); };
    DashCam dc(kv, *http, clock, std::move(toCamera), DashCam::noCarName());
    dc.setFiles(std::make_unique<MemoryClipFiles>(16LL * 1024 * 1024));
    DashCfg cfg;
    cfg.driver = QStringLiteral("ambarella");
    cfg.address = web.host();
    dctest::run(dc.setCfg(cfg));

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        dctest::run(dc.sync());
        ASSERT_TRUE(dc.last());
        EXPECT_EQ(dc.last()->cam, "ok");
        // The first round takes two of the three clips and leaves the newest, which counts as
        // still being written. Later rounds find both already held and copy nothing, yet still
        // report the camera as ok.
        EXPECT_EQ(dc.last()->pulled, round == 0 ? 2 : 0);
    }
    ASSERT_EQ(dc.queue().size(), 2);
    QSet<QByteArray> held;
    // One read of up to 1048576 bytes covers the longest clip, 70000 bytes. A set is compared, so
    // the queue's order does not matter.
    for (const DcItem& item : dc.queue()) held.insert(dc.files().read(item.id, 0, 1 << 20));
    EXPECT_EQ(held, QSet<QByteArray>({first, second}));
    // Every session that was started was ended.
    EXPECT_EQ(cam.log.filter(QStringLiteral("\"msg_id\":257")).size(), cam.log.filter(QStringLiteral("\"msg_id\":258")).size());
}
