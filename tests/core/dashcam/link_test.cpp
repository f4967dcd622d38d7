// The camera link: requests, notes, caps and ranged downloads, the address
// and the shared readers.
#include "lib/core/dashcam/dc_link.h"
#include "runtime/time.h"
#include "tests/core/dashcam/fake_camera.h"
#include "tests/support/fake_http_client.h"

#include <gtest/gtest.h>

using namespace mer;
using mtest::ScriptedReply;

namespace {

// The members are built in this order: the link needs the camera's port and the HTTP client, so
// both have to be declared before it.
struct LinkRig {
    mtest::FakeCamera cam;
    std::unique_ptr<rt::HttpClient> http = rt::makeQtHttpClient();
    DcLinkPtr link = std::make_shared<DcLink>(*http, cam.base(), nullptr, nullptr, std::chrono::seconds(4),
                                              [](rt::Micros) -> rt::Task<void> { co_return; });
};

QByteArray readAll(DcBody& b) {
    QByteArray out;
    for (;;) {
        // An empty optional marks the end of the body, while an empty piece would just be added
        // and the loop would go on.
        auto c = rt::waitFor(b.bytes->next());
        if (!c) return out;
        out += *c;
    }
}

}  // namespace

TEST(DcLink, SendGivesEveryStatusAndNotes) {
    LinkRig rig;
    // The stray spaces and line breaks are there to show that a note trims the body's text and
    // folds it onto one line.
    rig.cam.routes["/x?a=1"] = ScriptedReply::withStatus(500, "  oh\n\n no  ");
    rig.cam.routes["/moved"] = ScriptedReply::redirect(302, "http://127.0.0.1:1/elsewhere");
    const DcAnswer a = rt::waitFor(rig.link->get("/x?a=1"));
    EXPECT_EQ(a.status, 500);
    EXPECT_EQ(rig.link->notes.last(), "GET /x?a=1 → 500 oh no");
    // Written without the leading slash, the path still has to reach the "/moved" route.
    const DcAnswer r = rt::waitFor(rig.link->get("moved"));
    EXPECT_EQ(r.status, 302);  // never followed
    // One request for each call: the 500 was not sent again and the redirect led to no further
    // request here.
    EXPECT_EQ(rig.cam.server.requests().size(), 2);
}

TEST(DcLink, OddQueryFormsAreSentAsWritten) {
    LinkRig rig;
    // The fake camera matches the target byte for byte. If the empty item before the first "&"
    // were dropped or the query re-encoded, the reply would be 404.
    rig.cam.routes["/cgi-bin/hisnet/getdirfilelist.cgi?&-dir=norm&-start=0&-end=39"] = ScriptedReply::ok("ok");
    const DcAnswer a = rt::waitFor(rig.link->get("/cgi-bin/hisnet/getdirfilelist.cgi?&-dir=norm&-start=0&-end=39"));
    EXPECT_EQ(a.status, 200);
}

TEST(DcLink, BodyAboveCapIsBadAnswer) {
    LinkRig rig;
    // One byte over the limit is the smallest body that has to be refused.
    rig.cam.routes["/big"] = ScriptedReply::ok(QByteArray(DcLink::kMaxBody + 1, 'a'));
    try {
        rt::waitFor(rig.link->get("/big"));
        FAIL();
    } catch (const DcException& e) {
        EXPECT_EQ(e.code(), "bad-answer");
    }
}

TEST(DcLink, TimeoutsAndTransportFailures) {
    rt::FakeClock clock;
    mtest::FakeHttpClient fake(&clock);
    // The answers are used up in order: the timeout goes to "/a", the refused connection to "/b".
    fake.enqueue(mtest::FakeAnswer::fail("timeout"));
    fake.enqueue(mtest::FakeAnswer::fail("connection_refused"));
    DcLink link(fake, QUrl("http://127.0.0.1:9"), nullptr, nullptr, std::chrono::seconds(2), nullptr);
    try {
        rt::waitFor(link.get("/a", true));
        FAIL();
    } catch (const DcException& e) {
        EXPECT_EQ(e.toString(), "DcException(no-answer: timeout)");
    }
    // The note for a timeout ends at the dash, while the one for the refused connection below adds
    // its reason in brackets.
    EXPECT_EQ(link.notes.last(), "GET /a → —");
    // The two seconds given to the constructor reach the client as the limit for the response
    // headers.
    EXPECT_EQ(fake.requests().first().headerTimeout, std::chrono::milliseconds(2000));
    try {
        rt::waitFor(link.get("/b"));
        FAIL();
    } catch (const DcException& e) {
        EXPECT_EQ(e.detail(), "connection_refused");
    }
    EXPECT_EQ(link.notes.last(), "GET /b → — (connection_refused)");
}

TEST(DcLink, NotesAreBounded) {
    DcLink link(*rt::makeQtHttpClient(), QUrl("http://h"), nullptr, nullptr, std::chrono::seconds(2), nullptr);
    link.note(QString(500, 'a'));
    // A long note is cut to 320 characters and the ellipsis comes on top, which makes 321.
    EXPECT_EQ(link.notes.first(), QString(320, 'a') + QChar(0x2026));
    for (int i = 0; i < 100; ++i) link.note("n");
    // With the long note, 101 were added and 80 are left.
    EXPECT_EQ(link.notes.size(), 80);
}

TEST(DcLink, AtStaysOnTheCamera) {
    DcLink link(*rt::makeQtHttpClient(), QUrl("http://192.0.2.1:8080/DCIM/"), nullptr, nullptr,
                std::chrono::seconds(2), nullptr);
    // A path with a leading slash replaces the base's "/DCIM/" but keeps its host and port.
    EXPECT_EQ(link.at("/a/b.mp4").toString(), "http://192.0.2.1:8080/a/b.mp4");
    // Under the usual URL rules a leading "//" names a new host, so this has to be read as a path
    // instead.
    EXPECT_EQ(link.at("//evil.example/x").host(), "192.0.2.1");
    // Joined directly to the address, the "@" would turn the camera's host and port into user
    // details and make the rest the host.
    EXPECT_EQ(link.at("@evil.example/x").host(), "192.0.2.1");
}

TEST(DcLink, RangedDownloads) {
    LinkRig rig;
    QByteArray clip(5000, 'x');
    // The letters repeat every 26 bytes and 1000 % 26 is 12, so the part from byte 1000 starts
    // with 'm' and cannot pass for the start of the clip.
    for (int i = 0; i < clip.size(); ++i) clip[i] = char('a' + i % 26);
    rig.cam.files["/c.mp4"] = clip;

    DcBody whole = rt::waitFor(rig.link->download(rig.link->at("/c.mp4"), 0));
    EXPECT_TRUE(rig.cam.server.requests().last().header("range").isNull());
    EXPECT_EQ(whole.from, 0);
    EXPECT_EQ(whole.total, 5000);
    EXPECT_EQ(readAll(whole), clip);

    DcBody part = rt::waitFor(rig.link->download(rig.link->at("/c.mp4"), 1000));
    EXPECT_EQ(rig.cam.server.requests().last().header("range"), "bytes=1000-");
    EXPECT_EQ(part.from, 1000);
    // The total is the length of the whole clip, although only 4000 bytes follow; the note below
    // counts those 4000.
    EXPECT_EQ(part.total, 5000);
    EXPECT_EQ(readAll(part), clip.mid(1000));
    EXPECT_EQ(rig.link->notes.last(), "GET /c.mp4 [bytes=1000-] → 206 4000");

    rig.cam.ignoreRange = true;
    DcBody restart = rt::waitFor(rig.link->download(rig.link->at("/c.mp4"), 1000));
    // The camera sent the whole clip with a 200, so the body starts at byte 0 and the caller has
    // to begin again instead of appending.
    EXPECT_EQ(restart.from, 0);
    restart.bytes->cancel();

    ScriptedReply star;
    star.status = 206;
    star.headers = {{"Content-Range", "bytes 1000-1999/*"}};
    star.body = QByteArray(1000, 'z');
    rig.cam.routes["/star.mp4"] = star;
    DcBody s = rt::waitFor(rig.link->download(rig.link->at("/star.mp4"), 1000));
    EXPECT_EQ(s.from, 1000);
    // The header gives "*" for the total, so it is worked out as the first byte plus the body's
    // length: 1000 + 1000.
    EXPECT_EQ(s.total, 2000);
    s.bytes->cancel();

    // A first byte and a length whose sum is past 64 bits give no whole
    // length (not one that wrapped round).
    ScriptedReply past;
    past.status = 206;
    past.headers = {{"Content-Range", "bytes 9223372036854775000-9223372036854775806/*"},
                    {"Content-Length", "9223372036854775000"}};
    past.body = QByteArray(10, 'z');
    rig.cam.routes["/past.mp4"] = past;
    DcBody p = rt::waitFor(rig.link->download(rig.link->at("/past.mp4"), 1000));
    // The link reports the offset the camera stated, not the 1000 asked for, so a caller has to
    // compare the two before it appends.
    EXPECT_EQ(p.from, 9223372036854775000);
    EXPECT_EQ(p.total, std::nullopt);
    p.bytes->cancel();

    // Needed for the next case: with ranges ignored, asking from byte 9000 of a 5000-byte clip
    // would bring the whole clip and not a 416.
    rig.cam.ignoreRange = false;
    for (auto [path, from, code] : {std::tuple{"/c.mp4", 9000, "range"}, std::tuple{"/none.mp4", 0, "http-404"}}) {
        try {
            rt::waitFor(rig.link->download(rig.link->at(path), from));
            // Unlike FAIL(), this does not leave the test, so the second case still runs.
            ADD_FAILURE() << path;
        } catch (const DcException& e) {
            EXPECT_EQ(e.code(), code);
        }
    }
}

// A camera's or Drive's length and range headers: digits only, and an offset
// that cannot be read is none rather than a start at byte 0.
TEST(DcLink, LengthAndRangeHeaders) {
    // Blanks around the number are accepted, but a blank inside it, a sign or a hex prefix is not.
    // Twenty nines do not fit in 64 bits and give no length.
    const std::pair<QByteArray, std::optional<qint64>> lengths[] = {
        {"1234", 1234}, {" 1234\t", 1234}, {"0", 0}, {"", std::nullopt}, {"-5", std::nullopt},
        {"12 34", std::nullopt}, {"0x10", std::nullopt}, {"99999999999999999999", std::nullopt},
    };
    for (const auto& [header, want] : lengths) EXPECT_EQ(contentLengthOf(header), want) << header.constData();
    struct Case {
        QByteArray header;
        std::optional<qint64> from, total;
    };
    // An unreadable total costs only the total, since the offset is still of use. An unreadable
    // first byte or another unit gives no range at all.
    const Case ranges[] = {
        {"bytes 100-199/1000", 100, 1000},
        {"bytes 100-/*", 100, std::nullopt},
        {"bytes  7-9/99999999999999999999", 7, std::nullopt},
        {"bytes 99999999999999999999-1/5", std::nullopt, std::nullopt},
        {"items 1-2/3", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const Case& c : ranges) {
        const std::optional<DcRange> r = contentRangeOf(c.header);
        EXPECT_EQ(r.has_value(), c.from.has_value()) << c.header.constData();
        // The line above has already reported a mismatch, so the values are read only where both
        // sides have them.
        if (r && c.from) {
            EXPECT_EQ(r->from, *c.from) << c.header.constData();
            EXPECT_EQ(r->total, c.total) << c.header.constData();
        }
    }
}

TEST(DcLink, CameraAddress) {
    // An address without a scheme gets http; the next one keeps its scheme, port and path and
    // loses only the outer blanks.
    EXPECT_EQ(cameraAddress("192.168.1.254")->toString(), "http://192.168.1.254");
    EXPECT_EQ(cameraAddress("  https://192.168.0.5:8080/DCIM/ ")->toString(), "https://192.168.0.5:8080/DCIM/");
    for (const char* bad : {"ftp://192.168.0.5", "http://", "", "   "}) EXPECT_FALSE(cameraAddress(bad)) << bad;
}

TEST(DcReaders, StampsClocksAndNames) {
    // File names carry no time zone, so their stamps are read as local time.
    const rt::Instant want = rt::localTime(2024, 3, 15, 14, 22, 33);
    EXPECT_EQ(stampIn("2024_0315_142233_001F.MP4"), want);
    EXPECT_EQ(stampIn("20240315142233.mp4"), want);
    // Month 13 in a file name means no stamp, whereas clockIn below carries month 13 of 2024 over
    // into January 2025.
    EXPECT_FALSE(stampIn("20241315142233.mp4"));
    EXPECT_FALSE(stampIn("IMG0001.mp4"));
    EXPECT_EQ(clockIn("2024/3/5 7:03:09"), rt::localTime(2024, 3, 5, 7, 3, 9));
    // The trailing Z is not taken as UTC: the same digits give the same local time as without it.
    EXPECT_EQ(clockIn("2024-03-05T07:03:09Z"), rt::localTime(2024, 3, 5, 7, 3, 9));
    EXPECT_EQ(clockIn("2024/13/1 0:00:00"), rt::localTime(2025, 1, 1));
    for (const char* ok : {"A.MP4", "b.Ts", "c.m4v"}) EXPECT_TRUE(videoExt(ok)) << ok;
    for (const char* no : {"d.mp4.tmp", "e.jpg"}) EXPECT_FALSE(videoExt(no)) << no;
    // Tag names match in either case and the text is trimmed. varIn below is stricter: it keeps
    // the blanks inside the quotes and tells "Model" from "model".
    EXPECT_EQ(tagIn("<x><Status> 0 </Status></x>", "status"), "0");
    // An element that holds another element has no plain text to give, so the result is none.
    EXPECT_FALSE(tagIn("<Status><b>1</b></Status>", "Status"));
    EXPECT_EQ(varIn("var model=\" X1 \";", "model"), " X1 ");
    EXPECT_FALSE(varIn("var Model=\"X\";", "model"));
    EXPECT_EQ(encodePath("/A B/c(1).mp4"), "/A%20B/c(1).mp4");
}
