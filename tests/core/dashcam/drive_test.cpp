// The Drive client and account against the loopback Drive.
#include "lib/core/dashcam/drive_api.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/time.h"
#include "tests/core/dashcam/fake_drive.h"

#include "tests/core/dashcam/dc_test_util.h"

#include <gtest/gtest.h>

using namespace mer;

namespace {

// An account that is already linked and hands out the same token each time. forget only counts its
// calls and leaves tok alone, so whether a retry succeeds depends on the fake drive and not on a
// fresh token.
class TokenAccount final : public DriveAccount {
public:
    QString tok = QStringLiteral("tok");
    int forgets = 0;
    bool configured() const override { return true; }
    std::optional<QString> email() const override { return QStringLiteral("me@example.org"); }
    rt::Task<std::optional<QString>> token() override { co_return std::optional<QString>(tok); }
    rt::Task<void> forget(QString) override {
        ++forgets;
        co_return;
    }
    rt::Task<bool> link() override { co_return true; }
    rt::Task<void> unlink() override { co_return; }
};

// Member order matters: api is built from http and drive.base(), so both must be declared, and
// thus built, before it. The lambda holds this, so a rig must not be moved after it is built.
struct DriveRig {
    mtest::FakeDrive drive;
    std::unique_ptr<rt::HttpClient> http = rt::makeQtHttpClient();
    TokenAccount account;
    DriveApi api{*http, [this]() -> DriveAccount& { return account; }, drive.base()};
};


}  // namespace

TEST(DriveFile, ReadsAndWrites) {
    const rt::Json j = rt::parseJson(std::string_view(
        R"({"id":"a","name":"n","size":"1048576","createdTime":"2025-01-02T03:04:05.678Z",
            "appProperties":{"mervane":"dashcam","keep":"1","taken":"1710512553000","car":"Taxi"}})"));
    const auto f = DriveFile::of(j);
    ASSERT_TRUE(f);
    // The size arrives as text and is read as a number; the same holds for "taken", a count of
    // milliseconds.
    EXPECT_EQ(f->size, 1048576);
    EXPECT_TRUE(f->keep);
    EXPECT_EQ(f->taken->millis(), 1710512553000);
    // Writing a file out and reading it back must give an equal value, so a field added to one
    // side has to be added to the other.
    EXPECT_EQ(DriveFile::of(f->toJson()), f);
    rt::Json n = j;
    n["size"] = 1048576;
    EXPECT_EQ(DriveFile::of(n)->size, 1048576);
    // A size that cannot be read becomes 0 and the file is still accepted, unlike the missing
    // fields below, which reject it.
    n["size"] = "x";
    EXPECT_EQ(DriveFile::of(n)->size, 0);
    for (const char* drop : {"createdTime", "appProperties"}) {
        // A fresh copy for each pass, so that just one field is missing at a time.
        rt::Json b = j;
        b.erase(drop);
        EXPECT_FALSE(DriveFile::of(b)) << drop;
    }
    rt::Json other = j;
    other["id"] = 5;
    EXPECT_FALSE(DriveFile::of(other));
    EXPECT_EQ(DriveQuota::of(rt::Json{{"usage", 5}})->usage, 5);
    // The quota takes numbers only: the text "5" is refused here, although a file's size may be
    // text.
    EXPECT_FALSE(DriveQuota::of(rt::Json{{"usage", "5"}}));
    // With the C++ escapes removed, a'b\c becomes a\'b\\c: the quote and the backslash each gain
    // one backslash.
    EXPECT_EQ(DriveApi::quoteLiteral("a'b\\c"), "a\\'b\\\\c");
}

TEST(DriveApi, FoldersAreFoundOrMade) {
    DriveRig rig;
    const QString root = dctest::run(rig.api.folder("Mervane Dashcam"));
    // The first call makes the folder and the second has to find it; a different id would mean a
    // duplicate.
    EXPECT_EQ(dctest::run(rig.api.folder("Mervane Dashcam")), root);
    // The name holds both characters that quoteLiteral escapes. The repeated call must still find
    // the folder, and the drive must store the name without added backslashes.
    const QString car = dctest::run(rig.api.folder("Sam's \\ car", root));
    EXPECT_EQ(dctest::run(rig.api.folder("Sam's \\ car", root)), car);
    EXPECT_EQ(rig.drive.files[car].name, "Sam's \\ car");
    EXPECT_EQ(rig.drive.files[car].parent, root);
}

TEST(DriveApi, ResumableUploadInPiecesAndList) {
    DriveRig rig;
    const QString folder = dctest::run(rig.api.folder("Mervane Dashcam"));
    const QByteArray bytes(3000, 'q');
    // The full size, 3000, is declared before any byte is sent.
    const QString session = dctest::run(rig.api.begin("a.mp4", folder, {{"car", "Taxi"}}, bytes.size()));
    DriveStep s = dctest::run(rig.api.status(session, bytes.size()));
    EXPECT_EQ(s.next, 0);
    s = dctest::run(rig.api.put(session, bytes.left(1000), 0, bytes.size()));
    EXPECT_EQ(s.next, 1000);
    EXPECT_FALSE(s.file);
    // The range counts its last byte in: 1000 bytes from offset 0 are 0-999. The next piece
    // therefore starts at 1000, which is also what status reports for a resumed upload.
    EXPECT_EQ(rig.drive.server.requests().last().header("content-range"), "bytes 0-999/3000");
    EXPECT_EQ(dctest::run(rig.api.status(session, bytes.size())).next, 1000);
    s = dctest::run(rig.api.put(session, bytes.mid(1000), 1000, bytes.size()));
    // A file comes back only with the piece that completes the upload, here bytes 1000 to 2999.
    ASSERT_TRUE(s.file);
    EXPECT_EQ(s.next, 3000);
    EXPECT_EQ(s.file->size, 3000);
    EXPECT_EQ(s.file->car, "Taxi");
    // The drive also holds the folder made above, but the list returns only the clip.
    const auto listed = dctest::run(rig.api.list());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].id, s.file->id);
}

TEST(DriveApi, SessionsStayOnTheEndpoint) {
    DriveRig rig;
    // A session address outside the drive's own base is refused with an exception.
    EXPECT_THROW(dctest::run(rig.api.put("http://192.0.2.7/upload", "x", 0, 1)), DriveException);
}

TEST(DriveApi, OneRetryAfter401) {
    DriveRig rig;
    // One 401: the token is forgotten once, the call is repeated and succeeds.
    rig.drive.unauthorizedOnce = 1;
    dctest::run(rig.api.quota());
    EXPECT_EQ(rig.account.forgets, 1);
    // Two 401s in a row use up the single retry, so the call throws as unlinked. The count of
    // forgets rises only from 1 to 2, as the second refusal does not forget again.
    rig.drive.unauthorizedOnce = 2;
    try {
        dctest::run(rig.api.quota());
        FAIL();
    } catch (const DriveException& e) {
        EXPECT_TRUE(e.unlinked());
    }
    EXPECT_EQ(rig.account.forgets, 2);
}

TEST(DriveApi, RemoveKeepMediaAndErrors) {
    DriveRig rig;
    auto& f = rig.drive.addClip("a.mp4", QByteArray(300, 'z'), "2025-01-01T00:00:00.000Z");
    const QString id = f.id;
    dctest::run(rig.api.setKeep(id, true));
    EXPECT_EQ(rig.drive.files[id].props["keep"], "1");
    dctest::run(rig.api.setKeep(id, false));
    EXPECT_FALSE(rig.drive.files[id].props.contains("keep"));
    // Clearing the mark sends an explicit null, which is how Drive deletes a property; leaving the
    // key out would keep the old value.
    EXPECT_NE(rig.drive.server.requests().last().body.indexOf("\"keep\":null"), -1);

    // Starting at 100 of 300 bytes leaves 200 to read, while total still gives the whole file.
    DcBody b = dctest::run(rig.api.media(id, 100));
    EXPECT_EQ(b.from, 100);
    EXPECT_EQ(b.total, 300);
    EXPECT_EQ(*dctest::run(b.bytes->next()), QByteArray(200, 'z'));
    DcBody whole = dctest::run(rig.api.media(id, 0));
    // A read from the start sends no range header at all.
    EXPECT_TRUE(rig.drive.server.requests().last().header("range").isNull());
    EXPECT_EQ(whole.from, 0);
    // This body is never read, so its stream is cancelled.
    whole.bytes->cancel();

    dctest::run(rig.api.remove(id, false));
    EXPECT_TRUE(rig.drive.files[id].trashed);
    dctest::run(rig.api.remove(id, true));  // gone already: fine
    rig.drive.full = true;
    try {
        dctest::run(rig.api.begin("b.mp4", "nope", {}, 5));
        FAIL();
    } catch (const DriveException& e) {
        // A full drive is told apart from other 403 answers by full().
        EXPECT_EQ(e.status(), 403);
        EXPECT_TRUE(e.full());
    }
}

TEST(DriveAccount, NotConfiguredInThisBuild) {
    MemoryKvStore kv;
    // The address comes from the store, so email() answers even though the account is not
    // configured, until unlink clears it. Token and link give nothing, without throwing.
    rt::waitFor(kv.setString("dashcam.google", "me@example.org"));
    GoogleDriveAccount g(kv);
    EXPECT_FALSE(g.configured());
    EXPECT_EQ(g.email(), "me@example.org");
    EXPECT_FALSE(rt::waitFor(g.token()));
    EXPECT_FALSE(rt::waitFor(g.link()));
    rt::waitFor(g.unlink());
    EXPECT_FALSE(g.email());
    NoDriveAccount none;
    EXPECT_FALSE(none.email());
    EXPECT_FALSE(rt::waitFor(none.link()));
}
