// The camera drivers against the scripted loopback camera.
#include "lib/core/dashcam/dashcam.h"
#include "lib/core/dashcam/dashcam_drivers.h"
#include "runtime/time.h"
#include "tests/core/dashcam/fake_camera.h"

#include "tests/core/dashcam/dc_test_util.h"

#include <gtest/gtest.h>

using namespace mer;
using mtest::ScriptedReply;

namespace {

// The scripted camera, an HTTP client and a maker of links. Each call to link() gives a new link
// with clean flags and notes, so one test can compare a round with and without leave to pause.
// Links refer to the client and to the rig, so they must not be used after the rig is gone.
struct Rig {
    mtest::FakeCamera cam;
    std::unique_ptr<rt::HttpClient> http = rt::makeQtHttpClient();
    // Every pause a driver asks for. The link's waiter notes the length and returns at once, so
    // the tests check waits without spending the time.
    QList<rt::Micros> waits;
    DcLinkPtr link(const QString& path = QStringLiteral("/")) {
        QUrl base = cam.base();
        base.setPath(path);
        // The second nullptr-style choice matters here: there is no camera connector, so these
        // links serve drivers that talk HTTP, and the phone's address is a fixed one.
        return std::make_shared<DcLink>(*http, base, nullptr, [](QString) { return std::optional<QString>("10.0.0.9"); },
                                        std::chrono::seconds(4), [this](rt::Micros d) -> rt::Task<void> {
                                            waits << d;
                                            co_return;
                                        });
    }
};


// Gives the code of the DcException that f throws, or a null string if f ends normally. Other
// exceptions pass through and fail the test.
QString codeOf(std::function<void()> f) {
    try {
        f();
    } catch (const DcException& e) {
        return e.code();
    }
    return {};
}

}  // namespace

TEST(Drivers, RegistryAndIdentity) {
    ASSERT_EQ(dashCamDrivers().size(), 7u);
    // The position is checked as well as the id, so reordering the registry breaks this.
    EXPECT_EQ(dashCamDrivers()[5]->id(), "ambarella");
    EXPECT_EQ(dashCamDriver(QStringLiteral("folder"))->label(), "HTTP");
    // An unknown id and no id at all both give null.
    EXPECT_FALSE(dashCamDriver(QStringLiteral("nope")));
    EXPECT_FALSE(dashCamDriver(std::nullopt));
    EXPECT_EQ(dashCamDriver(QStringLiteral("ddpai"))->defaultAddress(), "193.168.0.1");
    EXPECT_TRUE(dashCamDriver(QStringLiteral("hisnet"))->pausesRecording());
    EXPECT_FALSE(dashCamDriver(QStringLiteral("novatek"))->pausesRecording());
}

TEST(Novatek, ParsesAttributesAndPaths) {
    // Five entries, three clips: the folder with attribute 16 and the photo are left out. A clip
    // is locked by its attribute, 33 being 32 + 1, or by lying in the emr folder, as E.MP4 does
    // with a plain 32.
    const QString xml = R"(<LIST>
      <ALLFile><File><NAME>DIR</NAME><FPATH>A:\CARDV\MOVIE</FPATH><ATTR>16</ATTR></File></ALLFile>
      <ALLFile><File><NAME>L.MP4</NAME><FPATH>A:\CARDV\MOVIE\L.MP4</FPATH><SIZE>10</SIZE><ATTR>33</ATTR>
        <TIME>2024/03/15 10:00:00</TIME></File></ALLFile>
      <ALLFile><File><FPATH>A:\CARDV\MOVIE\2024_0315_142233_001F.MP4</FPATH><SIZE>5</SIZE><ATTR>32</ATTR></File></ALLFile>
      <ALLFile><File><NAME>E.MP4</NAME><FPATH>A:\CARDV\emr\E.MP4</FPATH><ATTR>32</ATTR></File></ALLFile>
      <ALLFile><File><NAME>p.JPG</NAME><FPATH>A:\CARDV\P.JPG</FPATH></File></ALLFile></LIST>)";
    const auto clips = NovatekDriver::parse(xml);
    ASSERT_EQ(clips.size(), 3);
    EXPECT_TRUE(clips[0].locked);
    EXPECT_EQ(clips[0].at, rt::localTime(2024, 3, 15, 10, 0, 0));
    // This entry has no NAME and no TIME. The name is the last part of its path, and the time is
    // read from that name: 2024_0315_142233 is 15 March 2024, 14:22:33.
    EXPECT_EQ(clips[1].name, "2024_0315_142233_001F.MP4");
    EXPECT_EQ(clips[1].at, rt::localTime(2024, 3, 15, 14, 22, 33));
    EXPECT_EQ(clips[1].size, 5);
    EXPECT_TRUE(clips[1].sizeExact);
    EXPECT_FALSE(clips[1].locked);
    EXPECT_TRUE(clips[2].locked);
    // The drive letter goes and the backslashes turn into slashes.
    EXPECT_EQ(NovatekDriver::downloadPath(clips[1].path), "/CARDV/MOVIE/2024_0315_142233_001F.MP4");
}

TEST(Novatek, PausesOnlyWhenAllowedAndRestores) {
    Rig rig;
    const NovatekDriver d;
    rig.cam.routes["/?custom=1&cmd=3015"] = ScriptedReply::ok("<LIST></LIST>");
    rig.cam.routes["/?custom=1&cmd=2001&par=1"] = ScriptedReply::ok("<Function><Status>0</Status></Function>");
    auto link = rig.link();
    // An empty listing without leave to pause only sets needsPause. As nothing was paused, done
    // has nothing to restore, and the camera sees a single request.
    EXPECT_TRUE(dctest::run(d.list(link, false)).isEmpty());
    EXPECT_TRUE(link->needsPause);
    dctest::run(d.done(link));
    EXPECT_EQ(rig.cam.targets(), QList<QByteArray>({"/?custom=1&cmd=3015"}));

    auto paused = rig.link();
    dctest::run(d.list(paused, true));
    EXPECT_TRUE(paused->paused);
    // One wait of 800 ms was asked for during the pause.
    EXPECT_EQ(rig.waits, QList<rt::Micros>({std::chrono::milliseconds(800)}));
    dctest::run(d.done(paused));
    EXPECT_FALSE(paused->paused);
    EXPECT_FALSE(paused->recUnconfirmed);
    // Skips the first link's request. The two commands sent before the second listing are answered
    // by the same two in reverse order, so a change to one half needs the matching change in the
    // other.
    EXPECT_EQ(rig.cam.targets().mid(1),
              QList<QByteArray>({"/?custom=1&cmd=3015", "/?custom=1&cmd=2001&par=0", "/?custom=1&cmd=3001&par=2",
                                 "/?custom=1&cmd=3015", "/?custom=1&cmd=3001&par=1", "/?custom=1&cmd=2001&par=1"}));
}

TEST(Hisnet, PagesRetryAndFolders) {
    Rig rig;
    const HisnetDriver d;
    const QByteArray root = "/cgi-bin/hisnet/";
    rig.cam.routes[root + "getdeviceattr.cgi"] = ScriptedReply::ok("var model=\"M1\";\nvar type=\"\";\nvar softversion=\"2.0\";");
    rig.cam.routes[root + "getworkstate.cgi"] = ScriptedReply::ok("var running=\"false\";");
    // The names carry stray spaces that must be trimmed, and the photo folder is to be passed
    // over.
    rig.cam.routes[root + "getdircapability.cgi"] = ScriptedReply::ok("var capability=\"norm, emr , photo\";");
    rig.cam.routes[root + "getdirfilecount.cgi?&-dir=norm"] = ScriptedReply::ok("var count=\"85\";");
    // This failure comes with status 200, so it shows only in the body. The driver then repeats
    // the count without the "&" after the question mark, which the next route answers.
    rig.cam.routes[root + "getdirfilecount.cgi?&-dir=emr"] = ScriptedReply::withStatus(200, "SvrFuncResult=\"-5555\"");
    rig.cam.routes[root + "getdirfilecount.cgi?-dir=emr"] = ScriptedReply::ok("var count=\"1\";");
    rig.cam.routes[root + "getdirfilelist.cgi?&-dir=emr&-start=0&-end=0"] = ScriptedReply::ok("/sd/emr/E_20240315142233.MP4;");
    // 85 files in pages of 40, with both ends counted in: 0-39, 40-79 and 80-84. The last end is
    // cut to the final index, 84.
    for (int start : {0, 40, 80}) {
        QByteArray page;
        for (int i = start; i < std::min(start + 40, 85); ++i) page += "/sd/norm/N" + QByteArray::number(i) + ".MP4;";
        rig.cam.routes[root + "getdirfilelist.cgi?&-dir=norm&-start=" + QByteArray::number(start) + "&-end=" +
                       QByteArray::number(std::min(start + 39, 84))] = ScriptedReply::ok(page + "x.jpg;");
    }
    auto link = rig.link();
    const DcProbe p = dctest::run(d.probe(link));
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.info, "M1 2.0");
    const auto clips = dctest::run(d.list(link, false));
    // 85 clips from norm and one from emr. The x.jpg added to every page is not counted.
    ASSERT_EQ(clips.size(), 86);
    EXPECT_FALSE(clips[0].locked);
    EXPECT_EQ(clips[0].path, "/sd/norm/N0.MP4");
    // Folders keep the order of the capability answer, so the emr clip follows norm's 85 and sits
    // at index 85. Its folder makes it locked.
    EXPECT_TRUE(clips[85].locked);
    EXPECT_EQ(clips[85].at, rt::localTime(2024, 3, 15, 14, 22, 33));
    EXPECT_TRUE(rig.cam.targets().contains(root + "getdirfilelist.cgi?&-dir=norm&-start=80&-end=84"));
    EXPECT_FALSE(rig.cam.targets().contains(root + "getdirfilecount.cgi?&-dir=photo"));
}

TEST(Hisnet, PausesWhileRecordingOnlyWhenAllowed) {
    Rig rig;
    const HisnetDriver d;
    const QByteArray root = "/cgi-bin/hi3510/";
    // With the first root answering 404, the driver moves on to the second and uses it for all
    // that follows.
    rig.cam.routes["/cgi-bin/hisnet/getdeviceattr.cgi"] = ScriptedReply::withStatus(404);
    rig.cam.routes[root + "getdeviceattr.cgi"] = ScriptedReply::ok("var model=\"M\";");
    // This route is fixed, so the camera claims to be recording even after the stop command; the
    // driver still marks the link as paused.
    rig.cam.routes[root + "getworkstate.cgi"] = ScriptedReply::ok("var running=\"true\";");
    // A blank capability answer makes the driver fall back to norm and emr, as the counts asked
    // for below show.
    rig.cam.routes[root + "getdircapability.cgi"] = ScriptedReply::ok("");
    auto link = rig.link();
    EXPECT_TRUE(dctest::run(d.list(link, false)).isEmpty());
    EXPECT_TRUE(link->needsPause);
    auto paused = rig.link();
    dctest::run(d.list(paused, true));
    EXPECT_TRUE(paused->paused);
    const auto t = rig.cam.targets();
    EXPECT_TRUE(t.contains(root + "client.cgi?&-operation=register&-ip=10.0.0.9"));
    EXPECT_TRUE(t.contains(root + "workmodecmd.cgi?&-cmd=stop"));
    EXPECT_TRUE(t.contains(root + "getdirfilecount.cgi?&-dir=norm"));
    EXPECT_TRUE(t.contains(root + "getdirfilecount.cgi?&-dir=emr"));
    dctest::run(d.done(paused));
    EXPECT_FALSE(paused->recUnconfirmed);  // the camera reports that it records
    EXPECT_TRUE(rig.cam.targets().contains(root + "workmodecmd.cgi?&-cmd=start"));
}

TEST(Ddpai, PostThenGetKibSizesAndEvents) {
    Rig rig;
    const DdpaiDriver d;
    rig.cam.server.setHandler([&](const mtest::RecordedRequest& r) -> std::optional<ScriptedReply> {
        // Takes the text after "cmd=", so a target ending in cmd=APP_EventListReq gives
        // "APP_EventListReq". Commands not named below get the plain success answer at the end.
        const QByteArray cmd = r.target.mid(r.target.indexOf("cmd=") + 4);
        // The data is JSON packed in a string, so it has to be parsed a second time to reach the
        // session id.
        if (cmd == "API_RequestSessionID") return ScriptedReply::ok(R"({"errcode":0,"data":"{\"acSessionId\":\"77\"}"})");
        // Refusing the POST makes the driver ask again with GET, and only that gets the list.
        if (cmd == "APP_PlaybackListReq" && r.method == "POST") return ScriptedReply::ok(R"({"errcode":1})");
        if (cmd == "APP_PlaybackListReq")
            return ScriptedReply::ok(R"({"data":{"file":[{"name":"A.mp4","size":2048,"starttime":1710512553},
                {"name":"B.mp4","size":0},{"name":"c.jpg","size":5},{"name":"D.mp4","size":"3"}]}})");
        // A failing rear camera must not spoil the front camera's list.
        if (cmd == "APP_PlaybackListReq_RearCam") return ScriptedReply::withStatus(500);
        if (cmd == "APP_EventListReq")
            return ScriptedReply::ok(R"({"data":{"event":[{"bvideoname":"A.mp4","bvideosize":99}]}})");
        return ScriptedReply::ok(R"({"errcode":0})");
    });
    auto link = rig.link();
    const auto clips = dctest::run(d.list(link, false));
    // Of four entries, B.mp4 goes for its size of 0 and c.jpg for its type.
    ASSERT_EQ(clips.size(), 2);
    EXPECT_EQ(clips[0].name, "A.mp4");
    EXPECT_TRUE(clips[0].locked);
    // The event list marks A.mp4 as locked and its 99 replaces the listed size, taken as bytes.
    // Playback sizes are in KiB: the text "3" of D.mp4 becomes 3072.
    EXPECT_EQ(clips[0].size, 99);
    EXPECT_EQ(clips[1].size, 3 * 1024);
    const auto reqs = rig.cam.server.requests();
    bool sawGet = false, sawLogin = false;
    for (const auto& r : reqs) {
        // The flag is set only if the GET also came without a content type.
        if (r.target.endsWith("APP_PlaybackListReq") && r.method == "GET") sawGet = r.header("content-type").isNull();
        if (r.target.endsWith("API_RequestCertificate")) {
            sawLogin = r.body == R"({"user":"kqzvt","password":"kqzvt","level":0,"uid":"5b93f2a6c1e8d4b7"})";
            // The session id travels twice, in a header of its own and in the cookie.
            EXPECT_EQ(r.header("sessionid"), "77");
            EXPECT_EQ(r.header("cookie"), "SessionID=77");
        }
    }
    EXPECT_TRUE(sawGet);
    EXPECT_TRUE(sawLogin);
    // The login words must not leak into the notes.
    for (const QString& n : link->notes) EXPECT_FALSE(n.contains("kqzvt"));
    // The camera's seconds are its wall clock, not UTC: 1710512553 is 51753 seconds past midnight,
    // which is read as 14:22:33 local time whatever the time zone.
    EXPECT_EQ(DdpaiDriver::wall(rt::Json(1710512553)), rt::localTime(2024, 3, 15, 14, 22, 33));
    // Seconds no microsecond count holds are no time (they used to overflow).
    for (const rt::Json& far : {rt::Json(9223372036854775807LL), rt::Json(9223372036855LL), rt::parseJson("1e300")})
        EXPECT_FALSE(DdpaiDriver::wall(far)) << far.dump();
    // About 2.5e17 microseconds, well within the 9.2e18 a signed 64-bit count holds. The refused
    // 9223372036855 is the first whole second beyond that limit.
    EXPECT_TRUE(DdpaiDriver::wall(rt::Json(253402300799LL)));  // 9999-12-31T23:59:59Z
    // A nonzero errcode discards the answer even though data is present.
    EXPECT_FALSE(DdpaiDriver::data(R"({"errcode":1,"data":{}})"));
}

TEST(Ait, PagesOfSixteenAndRepeats) {
    Rig rig;
    const AitDriver d;
    // Builds a page of n files numbered from the given index, so that pages with the same start
    // repeat the same paths.
    auto page = [](int from, int n) {
        QByteArray b = "<DCIM>";
        for (int i = from; i < from + n; ++i)
            b += "<file><name>/SD/Normal/F" + QByteArray::number(i) + ".MP4</name><size>1</size><attr>RW</attr></file>";
        return ScriptedReply::ok(b + "</DCIM>");
    };
    const QByteArray q = "/cgi-bin/Config.cgi?action=dir&property=";
    rig.cam.routes[q + "Normal&format=all&count=16&from=0"] = page(0, 16);
    rig.cam.routes[q + "Normal&format=all&count=16&from=16"] = page(16, 16);
    // Eight entries are fewer than the sixteen asked for, which ends this folder: 16 + 16 + 8
    // gives the 40 clips.
    rig.cam.routes[q + "Normal&format=all&count=16&from=32"] = page(32, 8);
    // A folder the camera lacks is passed over and the others are still read.
    rig.cam.routes[q + "Event&format=all&count=16&from=0"] = ScriptedReply::withStatus(404);
    rig.cam.routes[q + "DCIM&format=all&count=16&from=0"] = page(0, 16);  // repeats: adds nothing
    const auto clips = dctest::run(d.list(rig.link(), false));
    EXPECT_EQ(clips.size(), 40);
    EXPECT_EQ(clips[0].name, "F0.MP4");
    // The DCIM page was full, but it brought nothing new, so the next page is not asked for. This
    // also keeps a camera that repeats one page from causing an endless walk.
    EXPECT_FALSE(rig.cam.targets().contains(q + "DCIM&format=all&count=16&from=16"));
}

TEST(Blackvue, KindLettersAndErrors) {
    Rig rig;
    const BlackvueDriver d;
    // The letter after the time tells the kind: EF is locked, NF is not. The first line holds no
    // clip and serves as the probe's info.
    rig.cam.routes["/blackvue_vod.cgi"] =
        ScriptedReply::ok("v:1.010\nn:/Record/20240315_142233_EF.mp4,s:1000000\nn:/Record/20240315_142300_NF.mp4,s:1\n");
    auto link = rig.link();
    const DcProbe p = dctest::run(d.probe(link));
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.info, "v:1.010");
    const auto clips = dctest::run(d.list(link, false));
    ASSERT_EQ(clips.size(), 2);
    EXPECT_TRUE(clips[0].locked);
    EXPECT_EQ(clips[0].at, rt::localTime(2024, 3, 15, 14, 22, 33));
    EXPECT_FALSE(clips[1].locked);
    // The same link now meets a refusal, which list passes on as an exception whose code carries
    // the HTTP status.
    rig.cam.routes["/blackvue_vod.cgi"] = ScriptedReply::withStatus(403);
    EXPECT_EQ(codeOf([&] { dctest::run(d.list(link, false)); }), "http-403");
}

TEST(WebFolder, LinksStayInsideTheFolder) {
    const QUrl page("http://127.0.0.1:8080/DCIM/");
    // Three of eleven links stay. Another host, another port, a place above the folder, the page
    // itself, bare fragments and queries, and the script and mail schemes all go, whatever their
    // letter case. An unquoted href and one with spaces around the equals sign still count.
    const auto links = WebFolderDriver::linksOf(
        page,
        R"x(<a href="../up/">u</a><a href='http://other/DCIM/x.mp4'>o</a><a href="http://127.0.0.1:9/DCIM/y.mp4">p</a>
           <a href="#top">t</a><a href="?sort=name">s</a><a href="JavaScript:go()">j</a><a href="mailto:a@b">m</a>
           <a href=MOVIE/>m</a><a HREF = "MOVIE/a.MP4">a</a><a href="FILE%20A.mp4">f</a><a href="./">self</a>)x",
        "/DCIM/");
    QStringList paths;
    // Compared in encoded form, so a %20 that was decoded on the way would show.
    for (const QUrl& u : links) paths << u.path(QUrl::FullyEncoded);
    EXPECT_EQ(paths, QStringList({"/DCIM/MOVIE/", "/DCIM/MOVIE/a.MP4", "/DCIM/FILE%20A.mp4"}));
    // An address without a path starts at the root.
    EXPECT_EQ(WebFolderDriver::root(QUrl("http://h")).path(), "/");
}

TEST(WebFolder, WalksFoldersWithinBounds) {
    Rig rig;
    const WebFolderDriver d;
    // The page is a file, so its links resolve against /DCIM/. EVENT has no closing slash and must
    // still be opened as a folder, while GONE/ has no route here and must not stop the walk.
    rig.cam.routes["/DCIM/index.html"] = ScriptedReply::ok(
        R"(<a href="MOVIE/">m</a><a href="MOVIE/a.MP4">a</a><a href="MOVIE/a.MP4">again</a><a href="EVENT">e</a>
           <a href="photo.jpg">p</a><a href="FILE%20A.mp4">f</a><a href="GONE/">g</a>)");
    rig.cam.routes["/DCIM/MOVIE/"] = ScriptedReply::ok(R"(<a href="b.mp4">b</a>)");
    rig.cam.routes["/DCIM/EVENT"] = ScriptedReply::ok(R"(<a href="/DCIM/c.mov">c</a>)");
    auto link = rig.link("/DCIM/index.html");
    EXPECT_TRUE(dctest::run(d.probe(link)).ok);
    const auto clips = dctest::run(d.list(link, false));
    QStringList names;
    for (const auto& c : clips) names << c.name;
    // Clips of the start page come first, then those of each folder in link order. The repeated
    // a.MP4 counts once.
    EXPECT_EQ(names, QStringList({"a.MP4", "FILE A.mp4", "b.mp4", "c.mov"}));
    // The name is decoded for showing, while the path stays encoded for the download.
    EXPECT_EQ(clips[1].path, "/DCIM/FILE%20A.mp4");
    EXPECT_FALSE(rig.cam.targets().contains("/DCIM/photo.jpg"));
    // A start page that fails ends the listing with an exception, unlike a subfolder.
    rig.cam.routes["/DCIM/index.html"] = ScriptedReply::withStatus(404);
    EXPECT_EQ(codeOf([&] { dctest::run(d.list(link, false)); }), "http-404");
}

// A large card's listing is longer than the cap on other answers: it is read
// whole under the listing cap, while any other answer of that size is still
// refused.
TEST(Novatek, ListingLongerThanOtherAnswers) {
    Rig rig;
    const NovatekDriver d;
    QByteArray xml = "<LIST>";
    constexpr int kEntries = 60000;
    for (int i = 0; i < kEntries; ++i) {
        // The running number at the end keeps all 60000 names distinct, so the clip count below
        // can match exactly.
        const QByteArray name = "2024_0315_" + QByteArray::number(100000 + i % 60000).rightJustified(6, '0') + "_" +
                                QByteArray::number(i).rightJustified(5, '0') + "F.MP4";
        xml += "<ALLFile><File><NAME>" + name + "</NAME><FPATH>A:\\CARDV\\MOVIE\\" + name +
               "</FPATH><SIZE>1000</SIZE><ATTR>32</ATTR><TIME>2024/03/15 10:00:00</TIME></File></ALLFile>\n";
    }
    xml += "</LIST>";
    // Without a body above the general cap, the refusal at the end would prove nothing.
    ASSERT_GT(xml.size(), DcLink::kMaxBody);
    rig.cam.routes["/?custom=1&cmd=3015"] = ScriptedReply::ok(xml, "text/xml");
    rig.cam.server.setRecording(false);
    auto link = rig.link();
    // Goes through listClips and not d.list: the wider cap holds for this call, and the link's own
    // cap is back in place afterwards.
    const auto clips = dctest::run(listClips(&d, link, false));
    EXPECT_EQ(clips.size(), kEntries);
    EXPECT_EQ(link->maxBody, DcLink::kMaxBody);
    // The same answer fetched by a plain get falls under the general cap and is refused.
    EXPECT_EQ(codeOf([&] { dctest::run(link->get(QStringLiteral("/?custom=1&cmd=3015"))); }), "bad-answer");
}
