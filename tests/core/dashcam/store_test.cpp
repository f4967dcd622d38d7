// Settings, queue items, runs, the ledger and the clip stores.
#include "lib/core/dashcam/clip_files.h"
#include "lib/core/dashcam/dashcam_store.h"
#include "runtime/time.h"
#include "tests/support/odd_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace mer;

namespace {
// The clip store checks run one shared routine against both the memory and the disk store, so the
// two must agree on writing, appending, reading and refusing names. The remaining tests cover how
// settings, queue items and runs read from JSON: a value of the wrong kind gives way to a default
// or an empty field, and the record as a whole is refused when its identity or time does not read.
// What is written out is read in again and compared, so a field added on one side only shows up
// here.
rt::Json dashJson(const char* text) { return rt::parseJson(std::string_view(text)); }
}  // namespace

TEST(DashCfg, ReadsTolerantly) {
    const DashCfg d = DashCfg::of(std::nullopt);
    EXPECT_EQ(d, DashCfg{});
    EXPECT_EQ(DashCfg::of(dashJson("[1]")), DashCfg{});

    // Not every number is taken as a cap: 3000 comes back as 2048, while 8192 further down is
    // kept. Zero is a real value for days and round, so it must not be mistaken for a missing one.
    // The text "true" does not switch a flag on; only a JSON true does.
    const DashCfg c = DashCfg::of(dashJson(R"({"cap":3000,"days":0,"round":0,"newest":null,"driver":"nope","address":5,
                                        "on":"true","pause":true})"));
    EXPECT_EQ(c.capMb, 2048);
    EXPECT_EQ(c.days, 0);
    EXPECT_EQ(c.roundMb, 0);
    EXPECT_TRUE(c.newestFirst);
    EXPECT_FALSE(c.driver);
    EXPECT_EQ(c.address, "");
    EXPECT_FALSE(c.on);
    EXPECT_TRUE(c.mayPause);
    EXPECT_EQ(DashCfg::of(dashJson(R"({"cap":"2048"})")).capMb, 2048);
    EXPECT_EQ(DashCfg::of(dashJson(R"({"cap":8192,"newest":false})")).capMb, 8192);
    EXPECT_FALSE(DashCfg::of(dashJson(R"({"newest":false})")).newestFirst);

    // An unset driver is still written, as null, so the object has its 11 keys whatever is set.
    const rt::Json back = c.toJson();
    EXPECT_TRUE(back["driver"].is_null());
    EXPECT_EQ(back.size(), 11u);
    DashCfg w;
    w.driver = QStringLiteral("ait");
    EXPECT_EQ(DashCfg::of(w.toJson()), w);
}

TEST(DcItem, RoundTripAndRefusals) {
    DcItem it;
    it.id = "u.MP4";
    it.name = "A.MP4";
    it.key = "novatek|A|1";
    it.have = 10;
    it.total = 20;
    // The 999 microseconds at the end are there to be lost: JSON carries whole milliseconds, so
    // 1710512553123999 is written as 1710512553123. Both sides are set to that millisecond below,
    // or the comparison of the whole item would fail.
    it.taken = rt::Instant::fromMicros(1710512553123999);
    it.session = QStringLiteral("http://s");
    const rt::Json j = it.toJson();
    EXPECT_EQ(j.size(), 12u);
    EXPECT_EQ(j["taken"].get<qint64>(), 1710512553123);
    auto back = DcItem::of(j);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->taken->millis(), 1710512553123);
    back->taken = it.taken = rt::Instant::fromMillis(1710512553123);
    EXPECT_EQ(*back, it);

    // An id that is not text or a missing name refuses the item. In the optional fields a wrong
    // type only empties that field: total "5" is not read as 5, and ready 1 is not true.
    EXPECT_FALSE(DcItem::of(dashJson(R"({"id":5,"name":"a"})")));
    EXPECT_FALSE(DcItem::of(dashJson(R"({"id":"a"})")));
    const auto lean = DcItem::of(dashJson(R"({"id":"a","name":"b","total":"5","session":3,"ready":1})"));
    ASSERT_TRUE(lean);
    EXPECT_FALSE(lean->total);
    EXPECT_FALSE(lean->session);
    EXPECT_FALSE(lean->ready);
}

TEST(DcRun, ReadsAndWrites) {
    DcRun r;
    r.at = rt::utcTime(2024, 3, 15, 10, 0, 0);
    r.cam = "ok";
    r.pulled = 2;
    const auto back = DcRun::of(r.toJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, r);
    EXPECT_FALSE(DcRun::of(dashJson(R"({"at":"not a time"})")));
    // A run needs only a time that parses; a missing cam then reads as the text "null", not as an
    // empty string.
    const auto bare = DcRun::of(dashJson(R"({"at":"2024-03-15T10:00:00Z"})"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->cam, "null");
    EXPECT_EQ(toString(DcPhase::uploading), "DcPhase.uploading");
}

TEST(DcItem, ClipIdExtension) {
    EXPECT_EQ(clipExtension("clip"), ".mp4");
    EXPECT_EQ(clipExtension("REC_0001.MOV"), ".MOV");
    // An ending this long is not taken for an extension, so the name falls back to .mp4 just as
    // one without a dot does.
    EXPECT_EQ(clipExtension("a.b.mpeg4x"), ".mp4");
    const QString id = newClipId("x.ts");
    EXPECT_TRUE(id.endsWith(".ts"));
    // 36 characters of generated name, then the 3 of ".ts".
    EXPECT_EQ(id.size(), 36 + 3);
}

TEST(DcLedger, KeepsOrderAndTrims) {
    DcLedger l;
    // Fills the ledger to exactly kMax, so the next new key is the one that makes trim drop
    // something. Trimming takes from the front: "0" goes even though it was updated last, because
    // an update does not move a key to the back.
    for (int i = 0; i < DcLedger::kMax; ++i) l.set(QString::number(i), "d");
    l.set("0", "x");  // an update keeps its place
    l.set("new", "d");
    l.trim();
    EXPECT_EQ(l.size(), DcLedger::kMax);
    EXPECT_FALSE(l.has("0"));
    EXPECT_TRUE(l.has("new"));
    l.set("1", "x");
    // The size is already kMax here, so this trim removes nothing and "1" stays first.
    l.trim();
    EXPECT_EQ(l.json().begin().key(), "1");
    l.removeMarked("x");
    EXPECT_FALSE(l.has("1"));
    EXPECT_EQ(clipKey("ait", "/a", std::nullopt), "ait|/a|");
    EXPECT_EQ(clipKey("ait", "/a", rt::Instant::fromMillis(5)), "ait|/a|5");
}

namespace {
// Leaves the store holding an empty "a" and a "b" with three bytes, which the caller then expects
// to find listed. The flag of write decides between starting afresh (true) and appending (false):
// "123" and then "45" give 5 bytes.
void storeBasics(ClipFiles& f) {
    auto s = f.write("a", true);
    s->add("123");
    s->close();
    auto s2 = f.write("a", false);
    s2->add("45");
    s2->close();
    EXPECT_EQ(f.length("a"), 5);
    // A read is cut at the end of the clip: 10 bytes asked from offset 4 of 5 give one, and an
    // offset past the end gives none rather than an error.
    EXPECT_EQ(f.read("a", 4, 10), "5");
    EXPECT_EQ(f.read("a", 7, 10), "");
    f.write("a", true)->close();
    EXPECT_EQ(f.length("a"), 0);
    EXPECT_EQ(f.length("never"), 0);
    f.remove("never");
    EXPECT_THROW(f.write("../x", true), ClipFilesError);
    EXPECT_THROW(f.write("..", true), ClipFilesError);
    EXPECT_THROW(f.write("a/b", true), ClipFilesError);
    // The writer is a temporary that goes away at the end of this statement without a close call,
    // and its bytes must already count in the digest taken next.
    f.write("b", true)->add("xyz");
    EXPECT_EQ(f.md5Hex("b"), "d16fb36f0911f878998c136191af705e");
}
}  // namespace

TEST(ClipFiles, BothStoresBehaveAlike) {
    MemoryClipFiles mem;
    storeBasics(mem);
    EXPECT_FALSE(mem.path("a"));
    EXPECT_EQ(mem.names(), QStringList({"a", "b"}));

    QTemporaryDir dir;
    auto disk = openClipFilesIn(dir.path());
    storeBasics(*disk);
    QDir(dir.path() + "/dashcam").mkdir("sub");
    // Sorted before comparing, so the test does not depend on the order the disk store lists names
    // in. The folder "sub" must not appear among them.
    QStringList names = disk->names();
    names.sort();
    EXPECT_EQ(names, QStringList({"a", "b"}));
    EXPECT_TRUE(disk->path("a")->endsWith("/dashcam/a"));
    EXPECT_THROW(disk->read("missing", 0, 1), ClipFilesError);
}

// A clip on disk is read only when it is a regular file within the clip
// limit: a folder, a pipe, a device or a file beyond any clip in a clip's
// place fails as the store fails, at once.
TEST(ClipFiles, WhatIsNoClipFileFailsToRead) {
    QTemporaryDir dir;
    // Opening the store comes first because it creates the dashcam folder; QDir::mkdir below does
    // not make missing parents.
    auto disk = openClipFilesIn(dir.path());
    const QDir folder(dir.path() + "/dashcam");
    ASSERT_TRUE(folder.mkdir("folder"));
    ASSERT_FALSE(mtest::fifoFile(folder, "pipe").isEmpty());
    ASSERT_FALSE(mtest::linkToZero(folder, "zero").isEmpty());
    ASSERT_FALSE(mtest::sparseFile(folder, "huge", kMaxClipBytes + 1).isEmpty());
    for (const char* name : {"folder", "pipe", "zero", "huge", "missing"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(disk->read(name, 0, 10), ClipFilesError);
        QByteArray piece = "old";
        EXPECT_THROW(readClipFile(folder.filePath(name), 0, 10, piece), ClipFilesError);
    }
}

// A piece far into a long clip is read from there, straight into the room of
// the buffer handed in when nobody else holds it, and ends with the clip.
TEST(ClipFiles, APieceIsReadFromItsPlaceIntoTheBuffersRoom) {
    QTemporaryDir dir;
    const QString path = mtest::sparseFile(QDir(dir.path()), "long.mp4", qint64(5) << 30);
    ASSERT_FALSE(path.isEmpty());
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.seek((qint64(5) << 30) - 4) && f.write("tail") == 4);
    }
    QByteArray buffer(64, 'x');
    const char* room = buffer.constData();
    // Starts 6 bytes before the end and asks for 16: the two bytes never written read as zeros,
    // then comes "tail". The expected value is given its length because it begins with zero bytes.
    readClipFile(path, (qint64(5) << 30) - 6, 16, buffer);
    EXPECT_EQ(buffer, QByteArray("\0\0tail", 6));
    EXPECT_EQ(buffer.constData(), room);
    readClipFile(path, qint64(5) << 30, 16, buffer);
    EXPECT_TRUE(buffer.isEmpty());  // past the end
    // QByteArray copies share one block until one of them is changed, so held and buffer point at
    // the same bytes when the read begins.
    const QByteArray held = buffer = QByteArray(64, 'y');
    readClipFile(path, -3, 4, buffer);  // before the start: from the start
    EXPECT_EQ(buffer, QByteArray(4, '\0'));
    EXPECT_EQ(held, QByteArray(64, 'y'));  // a buffer held elsewhere is not written into
}

TEST(ClipFiles, MemoryStoreHasALimit) {
    MemoryClipFiles mem(10);
    auto s = mem.write("a", true);
    s->add("12345678");
    // 8 bytes are in and 3 more would make 11, over the limit of 10. The piece is refused whole,
    // so the length stays 8.
    EXPECT_THROW(s->add("abc"), ClipFilesError);
    EXPECT_EQ(mem.length("a"), 8);
}

TEST(ClipFiles, UnusableSupportFolderFails) {
    QTemporaryDir dir;
    QFile blocker(dir.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(openClipFilesIn(dir.path() + "/file"), ClipFilesError);
}

TEST(PhoneAddress, SameSlash24) {
    const QStringList own = {"10.0.0.5", "192.168.1.37"};
    // The match is on the first three numbers, 192.168.1, and the phone's own address is returned,
    // not the one asked about. Host names and IPv6 addresses find no match.
    EXPECT_EQ(phoneAddressNearIn("192.168.1.254", own), "192.168.1.37");
    EXPECT_FALSE(phoneAddressNearIn("camera.local", own));
    EXPECT_FALSE(phoneAddressNearIn("fe80::1", own));
    EXPECT_FALSE(phoneAddressNearIn("172.16.0.1", own));
}
