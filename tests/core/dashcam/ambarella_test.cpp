// The socket camera: the JSON stream reader and a session against a
// loopback JSON-stream camera.
#include "lib/core/dashcam/camera_socket.h"
#include "lib/core/dashcam/dashcam_drivers.h"
#include "runtime/time.h"
#include "tests/core/dashcam/dc_test_util.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

using namespace mer;
using dctest::run;

namespace {

// Answers questions on loopback; every question is logged.
class SocketCamera {
public:
    SocketCamera() {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            QTcpSocket* s = server.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, [this, s] {
                for (const rt::Json& q : reader.add(QString::fromUtf8(s->readAll()))) {
                    log << rt::dumpJsonText(q);
                    const QByteArray a = QByteArray::fromStdString(rt::dumpJson(answer(q)));
                    // Answers arrive split in three pieces, with noise before them.
                    const qsizetype third = a.size() / 3;
                    s->write("noise" + a.left(third));
                    s->flush();
                    s->write(a.mid(third, third));
                    s->write(a.mid(2 * third));
                }
            });
        });
    }
    rt::Json answer(const rt::Json& q) {
        const int msg = q["msg_id"].get<int>();
        if (msg == 257) {
            if (busyFirst && !wasBusy) {
                wasBusy = true;
                return {{"msg_id", 257}, {"rval", -3}, {"param", 5}};
            }
            return {{"msg_id", 257}, {"rval", refuse ? -4 : 0}, {"param", 9}};
        }
        if (msg == 1282) {
            const QString folder = QString::fromStdString(q["param"].get<std::string>()).chopped(6);
            if (!folders.count(folder)) return {{"msg_id", 1282}, {"rval", -26}};
            return {{"msg_id", 1282}, {"rval", 0}, {"listing", folders[folder]}};
        }
        return {{"msg_id", msg}, {"rval", 0}};
    }
    QTcpServer server;
    JsonRun reader;
    QStringList log;
    std::map<QString, rt::Json> folders;
    bool busyFirst = false, wasBusy = false, refuse = false;
};

}  // namespace

TEST(JsonRun, CutsTheStream) {
    JsonRun r;
    EXPECT_EQ(r.add(R"(x{"a":1}{"b":"}{\"q"} junk)").size(), 2u);
    EXPECT_TRUE(r.add(R"({"c":)").empty());
    EXPECT_TRUE(r.add(R"("{{")").empty());
    const auto last = r.add("}");
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0]["c"], "{{");
    EXPECT_TRUE(r.add("{broken}").empty());
}

TEST(Ambarella, SessionRetryListingAndDepth) {
    SocketCamera cam;
    cam.busyFirst = true;
    cam.folders["/tmp/fuse_d/DCIM/"] = rt::Json::array({{{"100MEDIA/", ""}}, {{"x.jpg", "1 bytes|"}}});
    cam.folders["/tmp/fuse_d/DCIM/100MEDIA/"] =
        rt::Json::array({{{"FILE0001.MP4", "1048576 bytes|2024-03-15 14:22:33"}}, {{"A/", ""}}});
    cam.folders["/tmp/fuse_d/DCIM/100MEDIA/A/"] = rt::Json::array({{{"B/", ""}}});
    cam.folders["/tmp/fuse_d/DCIM/100MEDIA/A/B/"] = rt::Json::array({{{"C/", ""}}, {{"deep.mp4", "5 bytes|"}}});
    cam.folders["/tmp/fuse_d/DCIM/100MEDIA/A/B/C/"] = rt::Json::array({{{"deeper.mp4", "5 bytes|"}}});
    rt::FakeClock clock;
    std::unique_ptr<rt::HttpClient> http = rt::makeQtHttpClient();
    const DcConnect real = cameraConnector(rt::Clock::system());
    const quint16 port = cam.server.serverPort();
    QList<int> ports;
    auto link = std::make_shared<DcLink>(
        *http, QUrl("http://127.0.0.1:1/"),
        [&](QString host, int p, rt::Micros t) {
            ports << p;
            return real(host, port, t);
        },
        nullptr, std::chrono::seconds(4), nullptr);
    link->clock = &clock;
    const AmbarellaDriver d;
    EXPECT_TRUE(run(d.probe(link)).ok);
    EXPECT_EQ(cam.log.mid(0, 4), QStringList({R"({"msg_id":257,"token":0})", R"({"msg_id":258,"token":5})",
                                              R"({"msg_id":257,"token":0})", R"({"msg_id":258,"token":9})"}));
    const auto clips = run(d.list(link, false));
    ASSERT_EQ(clips.size(), 2);
    EXPECT_EQ(clips[0].name, "FILE0001.MP4");
    EXPECT_EQ(clips[0].size, 1048576);
    EXPECT_EQ(clips[0].at, rt::localTime(2024, 3, 15, 14, 22, 33));
    EXPECT_EQ(clips[1].name, "deep.mp4");  // three levels down; the fourth is not read
    EXPECT_FALSE(cam.log.contains(R"({"msg_id":1282,"token":9,"param":"/tmp/SD0/DCIM/ -D -S"})"));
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
    EXPECT_FALSE(run(d.probe(link)).ok);
    auto bare = std::make_shared<DcLink>(*http, QUrl("http://127.0.0.1:1/"), nullptr, nullptr, std::chrono::seconds(4), nullptr);
    try {
        run(d.probe(bare));
        FAIL();
    } catch (const DcException& e) {
        EXPECT_EQ(e.code(), "no-socket");
    }
}
