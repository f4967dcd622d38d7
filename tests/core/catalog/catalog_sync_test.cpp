// The catalog sync against a catalog served on the loopback interface,
// through the real API client and Qt HTTP client.
#include "lib/core/service/api_client.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/time.h"
#include "tests/core/catalog/catalog_test_util.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/qt_printers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace catalog_sync_test {

using mer::CatalogSync;
using mer::SyncOutcome;
using rt::Json;

// One asset of a release as the tests describe it. Most tests leave `kind` at its default; "cars"
// marks the asset that the sync treats as the world list.
struct Asset {
    Asset(std::string id, QByteArray path, QByteArray bytes, std::string kind = "sound",
          std::optional<std::string> sha = std::nullopt)
        : id(std::move(id)), path(std::move(path)), bytes(std::move(bytes)), kind(std::move(kind)), sha(std::move(sha)) {}
    std::string id;
    QByteArray path;  // where the server serves it
    QByteArray bytes;
    std::string kind;
    std::optional<std::string> sha;  // the hash the manifest names; by default the true one
};

// A world list with one make, one model and one variant, all named `tag`.
QByteArray worldList(const std::string& tag) {
    // The ids are built from `tag`, so a test can tell from the make ids which list was merged:
    // worldList("w3") adds the make "w3". The same tag must give the same bytes each time, because
    // tests call this again to compute the hash of a list already served.
    Json w = {{"format", 1},
              {"makes", Json::array({Json::array({tag, "World " + tag, "", Json::array(), 1})})},
              {"models", Json::array({Json::array({tag + "-model", 0, "Model", "", Json::array(), "suv"})})},
              {"variants", Json::array({Json::array({tag + "-v", 0, 2020, 2024, "petrol", "", "", "1.5"})})}};
    return cattest::gzipJson(w);
}

// Wires a real sync to a scripted server and to stores held in memory. A test publishes a release,
// runs the sync and then looks at three things: what the sync offers, what it stored and which
// requests reached the server. The stores and the clock outlive the sync object, which is what
// lets restart() imitate a new start.
class CatalogSyncTest : public ::testing::Test {
public:
    CatalogSyncTest() {
        server.setHandler([this](const mtest::RecordedRequest& r) { return answer(r); });
        base = server.url(QStringLiteral("/")).toString();
        restart();
    }

    // A new CatalogSync on the same stores, as after a restart of the program.
    void restart() {
        // The old object goes first. Assigning the new one directly would build it while the old
        // one still exists, and two syncs would share the same stores for a moment.
        sync.reset();
        sync = std::make_unique<CatalogSync>(api, kv, blobs, clock);
        // Waits until the kept catalog is read, so tests that call restart() begin from a settled
        // state. A test about the loading itself has to create the sync by hand.
        rt::waitFor(sync->load());
    }

    // The make id carries the revision, so makeIds() shows which bundle is in force: revision 3
    // gives "make-3".
    static Json bundleOf(qint64 revision) {
        return {{"revision", revision},
                {"schemaVersion", 1},
                {"capabilityKeys", Json::array({"carplay"})},
                {"makes", Json::array({{{"id", "make-" + std::to_string(revision)}, {"names", {{"en", "Make"}}}}})},
                {"models", Json::array()},
                {"variants", Json::array()}};
    }

    // Serves a release: its manifest under `etag`, its bundle and its assets.
    void publish(qint64 revision, std::vector<Asset> assets, QByteArray tag,
                 const std::function<void(Json&)>& editManifest = {}, std::optional<QByteArray> bundle = {}) {
        // The bundle text is fixed before the manifest is built, because the manifest names its
        // hash. A bundle passed in by a test gets a correct hash too, so such a case fails on the
        // content and not on the hash.
        bundleBytes = bundle ? *bundle : QByteArray::fromStdString(rt::dumpJson(bundleOf(revision)));
        // Files of the earlier release are gone from here on. A sync that still asked for one of
        // them would get a 404.
        files.clear();
        files["/files/bundle-" + QByteArray::number(revision) + ".json"] = bundleBytes;
        // The bundle hash is written in upper case on purpose, so every successful sync also shows
        // that the comparison accepts either case.
        Json manifest = {{"revision", revision},
                         {"schemaVersion", 1},
                         {"minClientContract", 1},
                         {"bundle",
                          {{"url", "/files/bundle-" + std::to_string(revision) + ".json"},
                           {"sha256", cattest::sha256Of(bundleBytes).toUpper().toStdString()}}},
                         {"assets", Json::array()}};
        for (const Asset& a : assets) {
            files[a.path] = a.bytes;
            // The hash is computed from the real bytes unless the test gives another one, which is
            // how an asset with a wrong hash is made.
            manifest["assets"].push_back({{"id", a.id},
                                          {"url", a.path.toStdString()},
                                          {"sha256", a.sha.value_or(cattest::sha256Of(a.bytes).toStdString())},
                                          {"mime", "application/octet-stream"},
                                          {"kind", a.kind}});
        }
        // The edit comes after the assets are listed and before the manifest becomes text. It can
        // therefore reach assets[0], and the server sends the edited form.
        if (editManifest) editManifest(manifest);
        manifestBytes = QByteArray::fromStdString(rt::dumpJson(manifest));
        etag = std::move(tag);
    }

    // Answers from the fixture's current fields, so a later publish() or a changed `etag` takes
    // effect at the next request without a new handler.
    std::optional<mtest::ScriptedReply> answer(const mtest::RecordedRequest& r) {
        if (r.path() == "/api/v1/catalog/manifest") {
            // A scripted failure comes before the tag check, so it is sent even when the client
            // already holds the current tag.
            if (manifestFailure) return *manifestFailure;
            // The test for an empty tag matters: a request without the header gives a null byte
            // array, which compares equal to an empty one, and would otherwise be answered with
            // 304.
            if (!etag.isEmpty() && r.header("if-none-match") == etag) return mtest::ScriptedReply::withStatus(304);
            mtest::ScriptedReply reply = mtest::ScriptedReply::ok(manifestBytes, "application/json");
            if (!etag.isEmpty()) reply.headers.append({"ETag", etag});
            return reply;
        }
        if (auto it = files.find(r.path()); it != files.end())
            return mtest::ScriptedReply::ok(it->second, "application/octet-stream");
        return std::nullopt;  // 404
    }

    // The requests since the last clearRequests().
    QList<mtest::RecordedRequest> requests() const { return server.requests().mid(mark); }
    // The server keeps its full record. Moving `mark` to the end just hides the earlier requests,
    // so later counts start from zero.
    void clearRequests() { mark = server.requests().size(); }
    int hits(const QByteArray& path) const {
        int n = 0;
        for (const auto& r : requests())
            if (r.path() == path) ++n;
        return n;
    }
    int manifestRequests() const { return hits("/api/v1/catalog/manifest"); }
    SyncOutcome runSync() { return rt::waitFor(sync->sync()); }
    std::optional<Json> stored(const char* key) const { return kv.getJson(QString::fromLatin1(key)); }
    // Keeps the order of the bundle. Tests rely on it to see that makes of the world list follow
    // those of the bundle itself.
    QStringList makeIds() const {
        QStringList out;
        for (const auto& m : sync->bundle().makes()) out.append(m.id);
        return out;
    }

    // Revision 3 with a world list and a sound, synced once.
    void startWithRevision3() {
        // Ends with the requests cleared, so a test that calls this counts only its own traffic.
        // The asset "beep" and the list "w3" are then in the blob store, and later releases reuse
        // both.
        publish(3, {{"world", "/files/world-a.gz", worldList("w3"), "cars"}, {"beep", "/files/beep.wav", "RIFF-beep"}},
                "\"v3\"");
        ASSERT_EQ(runSync(), SyncOutcome::updated);
        clearRequests();
    }

    // The order of these members matters. `api` takes the pointer from `http`, and `sync` is built
    // on `api`, `kv`, `blobs` and `clock`, so `sync` stands after them and is destroyed before
    // them.
    mtest::LoopbackHttpServer server;
    QString base;
    std::unique_ptr<rt::HttpClient> http = rt::makeQtHttpClient();
    // The server address is a function and not a fixed text. Assigning `base` during a test sends
    // the next request elsewhere, which the offline test uses.
    mer::ApiClient api{mer::ApiClient::Config{.client = http.get(),
                                              .serverUrl = [this] { return base; },
                                              .token = [] { return std::optional<QString>(); },
                                              .locale = [] { return QStringLiteral("en"); },
                                              .region = [] { return std::optional<QString>(); }}};
    mer::MemoryKvStore kv;
    cattest::TestBlobStore blobs;
    rt::FakeClock clock;
    std::unique_ptr<CatalogSync> sync;

    QByteArray manifestBytes, bundleBytes, etag;
    std::map<QByteArray, QByteArray> files;
    // Replaces the manifest answer for as long as it is set. publish() does not clear it, so a
    // test that goes on to a good release has to reset it.
    std::optional<mtest::ScriptedReply> manifestFailure;
    qsizetype mark = 0;
};

TEST_F(CatalogSyncTest, FirstStartDownloadsTheCatalogAndMergesTheWorldList) {
    // Before the first sync an empty catalog with revision 0 serves. The world list counts as
    // ready, since without a manifest there is no list to wait for.
    EXPECT_EQ(sync->bundle().revision(), 0);
    EXPECT_EQ(sync->manifest(), nullptr);
    EXPECT_TRUE(sync->worldReady());

    const QByteArray world = worldList("w3");
    publish(3, {{"world", "/files/world.gz", world, "cars"}, {"beep", "/files/beep.wav", "RIFF-beep"}}, "\"v3\"");
    EXPECT_EQ(runSync(), SyncOutcome::updated);

    ASSERT_EQ(manifestRequests(), 1);
    // The header must be absent altogether, and the check for null tells that apart from a header
    // sent with an empty value.
    EXPECT_TRUE(requests().first().header("if-none-match").isNull());
    EXPECT_EQ(sync->bundle().revision(), 3);
    EXPECT_EQ(sync->etag(), "\"v3\"");
    EXPECT_EQ(sync->lastSyncAt(), clock.now());
    EXPECT_FALSE(sync->lastError());

    // The catalog is kept as received; each asset under its hash.
    const Json active = *stored("catalog.active");
    // The bundle is stored as the received text and not as parsed JSON, so the stored copy matches
    // the bytes that were hashed. The manifest is stored as JSON and is compared by content.
    EXPECT_EQ(active["etag"], "\"v3\"");
    EXPECT_EQ(active["manifest"], rt::parseJson(manifestBytes));
    EXPECT_EQ(active["bundle"], bundleBytes.toStdString());
    EXPECT_EQ(blobs.blobs.at(cattest::sha256Of(world)), world);
    EXPECT_EQ(blobs.blobs.at(cattest::sha256Of("RIFF-beep")), "RIFF-beep");
    EXPECT_EQ(*stored("catalog.status"),
              (Json{{"lastSyncAt", "2025-01-01T00:00:00Z"}, {"lastError", nullptr}, {"lastErrorAt", nullptr}}));

    // The world list is merged into the new bundle.
    EXPECT_TRUE(sync->worldReady());
    EXPECT_EQ(sync->worldRevision(), "3");
    EXPECT_EQ(makeIds(), (QStringList{"make-3", "w3"}));
    // Assets are asked for by their manifest id, and the manifest gives the hash under which the
    // bytes are stored. An id that the manifest does not list gives an empty result, not an
    // exception.
    EXPECT_EQ(rt::waitFor(sync->assetBytes(QStringLiteral("beep"))), QByteArray("RIFF-beep"));
    EXPECT_FALSE(rt::waitFor(sync->assetBytes(QStringLiteral("nothing"))));
}

TEST_F(CatalogSyncTest, RestartAndUnchangedManifestAnsweredWith304) {
    startWithRevision3();
    // The raw text is kept and not the parsed value, so that the later comparison would also
    // notice a rewrite with another layout.
    const auto keptActive = kv.getString(QStringLiteral("catalog.active"));

    restart();
    EXPECT_EQ(sync->bundle().revision(), 3);
    EXPECT_EQ(sync->etag(), "\"v3\"");
    EXPECT_EQ(sync->lastSyncAt(), clock.now());
    EXPECT_FALSE(sync->worldReady());  // the world list is merged anew after every start

    // Moving the clock makes the new sync time differ from the stored one. Without this step an
    // update that did not happen would look the same.
    clock.advance(rt::hours(1));
    EXPECT_EQ(runSync(), SyncOutcome::notModified);
    EXPECT_EQ(requests().first().header("if-none-match"), "\"v3\"");
    EXPECT_EQ(requests().size(), 1);  // no bundle, no asset
    EXPECT_EQ(sync->lastSyncAt(), clock.now());
    EXPECT_EQ(kv.getString(QStringLiteral("catalog.active")), keptActive);
    EXPECT_EQ((*stored("catalog.status"))["lastSyncAt"], "2025-01-01T01:00:00Z");
    // A 304 still leads to the merge of the world list. After a restart the merged makes are
    // missing, and the run takes the list from the blob store without a request for it.
    EXPECT_EQ(sync->worldRevision(), "3");
    EXPECT_EQ(makeIds(), (QStringList{"make-3", "w3"}));
}

// The kept catalog is read off the UI thread: right after load() starts, the
// empty catalog serves and the status is there; a sync started before the
// read ends waits for it and asks with the kept tag; the model search index
// comes ready with the bundle.
TEST_F(CatalogSyncTest, KeptCatalogIsReadInTheBackgroundAndASyncWaitsForIt) {
    startWithRevision3();
    // restart() would wait for the load to end. Here the sync is made by hand so that the state
    // during the load can be seen.
    sync.reset();
    sync = std::make_unique<CatalogSync>(api, kv, blobs, clock);
    auto loading = sync->load();
    // Both checks stand before the first wait. The catalog is still the empty one with revision 0,
    // while the status has already been read.
    EXPECT_EQ(sync->bundle().revision(), 0);
    EXPECT_EQ(sync->lastSyncAt(), clock.now());

    clock.advance(rt::hours(1));
    // With the clock an hour on and the load still open, the answer notModified proves that the
    // kept tag was sent. A sync that did not wait would have had no tag and would have downloaded
    // the manifest again.
    EXPECT_EQ(runSync(), SyncOutcome::notModified);
    EXPECT_EQ(requests().first().header("if-none-match"), "\"v3\"");
    EXPECT_EQ(requests().size(), 1);
    EXPECT_EQ(makeIds(), (QStringList{"make-3", "w3"}));
    rt::waitFor(std::move(loading));
    EXPECT_EQ(sync->bundle().revision(), 3);
}

TEST_F(CatalogSyncTest, SameContentUnderANewTagKeepsTheCatalogAndTakesTheTag) {
    startWithRevision3();
    const Json before = *stored("catalog.active");
    const auto writesBefore = blobs.writes.size();

    // Only the tag changes, so the server does not answer 304 but sends the full manifest again.
    // The sync has to find out from the content that nothing is new.
    etag = "\"v3-b\"";  // the same manifest, served under another tag
    EXPECT_EQ(runSync(), SyncOutcome::notModified);

    EXPECT_EQ(hits("/files/bundle-3.json"), 0);
    EXPECT_EQ(requests().size(), 1);
    EXPECT_EQ(sync->etag(), "\"v3-b\"");
    const Json after = *stored("catalog.active");
    EXPECT_EQ(after["etag"], "\"v3-b\"");
    // The stored record is written again for the new tag, so its other two parts are compared to
    // show that they came through unchanged.
    EXPECT_EQ(after["manifest"], before["manifest"]);
    EXPECT_EQ(after["bundle"], before["bundle"]);
    EXPECT_EQ(blobs.writes.size(), writesBefore);

    // The next run sends the new tag.
    clearRequests();
    EXPECT_EQ(runSync(), SyncOutcome::notModified);
    EXPECT_EQ(requests().first().header("if-none-match"), "\"v3-b\"");
}

TEST_F(CatalogSyncTest, OneAssetWithAWrongHashWritesNothing) {
    startWithRevision3();
    const auto activeBefore = kv.getString(QStringLiteral("catalog.active"));
    const auto blobsBefore = blobs.blobs;
    // Five minutes separate the failure from the last good sync, so the two times in the status
    // can be told apart below.
    clock.advance(rt::minutes(5));

    // The bad asset stands between two good ones. The sync must check the whole set before it
    // stores the first, otherwise "one" would already be in the blob store when "two" fails.
    publish(4,
            {{"one", "/files/one.bin", "first asset"},
             {"two", "/files/two.bin", "second asset", "sound", cattest::sha256Of("something else").toStdString()},
             {"three", "/files/three.bin", "third asset"}},
            "\"v4\"");
    EXPECT_EQ(runSync(), SyncOutcome::integrityFailed);

    EXPECT_EQ(blobs.blobs, blobsBefore);  // not even the first, good asset
    EXPECT_EQ(kv.getString(QStringLiteral("catalog.active")), activeBefore);
    EXPECT_EQ(sync->bundle().revision(), 3);
    EXPECT_EQ(sync->etag(), "\"v3\"");
    EXPECT_EQ(sync->lastError(), SyncOutcome::integrityFailed);
    EXPECT_EQ(sync->lastErrorAt(), clock.now());
    // A failed run records its own error and time but leaves the time of the last success, here
    // 00:00, in place.
    EXPECT_EQ(sync->lastSyncAt(), clock.now() - rt::minutes(5));
    EXPECT_EQ(*stored("catalog.status"), (Json{{"lastSyncAt", "2025-01-01T00:00:00Z"},
                                               {"lastError", "integrityFailed"},
                                               {"lastErrorAt", "2025-01-01T00:05:00Z"}}));
}

TEST_F(CatalogSyncTest, StoredAndRepeatedAssetsAreFetchedOnce) {
    startWithRevision3();
    // Four entries lead to one download. Assets are matched by hash and not by id or address, so
    // "beep" under a new address is not fetched again, and "horn-copy" takes the bytes already
    // fetched for "horn".
    publish(4,
            {{"beep", "/files/beep-again.wav", "RIFF-beep"},            // stored by revision 3
             {"horn", "/files/horn.wav", "RIFF-horn"},                  // new
             {"horn-copy", "/files/horn-copy.wav", "RIFF-horn"},        // same bytes as "horn"
             {"beep-copy", "/files/beep-copy.wav", "RIFF-beep"}},       // same bytes as a stored one
            "\"v4\"");
    EXPECT_EQ(runSync(), SyncOutcome::updated);

    EXPECT_EQ(hits("/files/beep-again.wav"), 0);
    EXPECT_EQ(hits("/files/beep-copy.wav"), 0);
    EXPECT_EQ(hits("/files/horn.wav"), 1);
    EXPECT_EQ(hits("/files/horn-copy.wav"), 0);
    EXPECT_EQ(blobs.writes.back(), cattest::sha256Of("RIFF-horn"));
    EXPECT_EQ(std::count(blobs.writes.begin(), blobs.writes.end(), cattest::sha256Of("RIFF-horn")), 1);
    EXPECT_EQ(rt::waitFor(sync->assetBytes(QStringLiteral("horn-copy"))), QByteArray("RIFF-horn"));
    EXPECT_EQ(rt::waitFor(sync->assetBytes(QStringLiteral("beep"))), QByteArray("RIFF-beep"));
}

TEST_F(CatalogSyncTest, OfflineKeepsTheLastCopyWithItsStatus) {
    startWithRevision3();
    {
        // The second server exists just long enough to give an address. Once it is destroyed,
        // `base` points at a port where connections fail, which the sync reports as offline.
        mtest::LoopbackHttpServer gone;
        base = gone.url(QStringLiteral("/")).toString();
    }  // nothing listens there any more
    clock.advance(rt::minutes(1));
    EXPECT_EQ(runSync(), SyncOutcome::offline);
    EXPECT_EQ(sync->bundle().revision(), 3);
    EXPECT_EQ(sync->lastError(), SyncOutcome::offline);
    EXPECT_EQ(sync->lastSyncAt(), clock.now() - rt::minutes(1));
    EXPECT_EQ(toString(*sync->lastError()), "SyncOutcome.offline");

    // After a restart the kept catalog and the failure are still there.
    restart();
    EXPECT_EQ(sync->bundle().revision(), 3);
    EXPECT_EQ(sync->lastError(), SyncOutcome::offline);
    // The clock has not moved since the failed run, so the error time read back after the restart
    // equals the current time.
    EXPECT_EQ(sync->lastErrorAt(), clock.now());

    // Back online: the failure is cleared.
    base = server.url(QStringLiteral("/")).toString();
    clock.advance(rt::minutes(1));
    // The server answers 304, so no new catalog arrives. The run still counts as a success, and it
    // removes both the error and its time.
    EXPECT_EQ(runSync(), SyncOutcome::notModified);
    EXPECT_FALSE(sync->lastError());
    EXPECT_FALSE(sync->lastErrorAt());
    EXPECT_EQ(sync->lastSyncAt(), clock.now());
}

// Each case starts from a stored revision 3, breaks one thing about the next release, and then
// runs the same checks on store, bundle and status.
TEST_F(CatalogSyncTest, EveryFailureLeavesThePreviousCatalogInForce) {
    struct Case {
        const char* what;
        SyncOutcome outcome;
        std::function<void(CatalogSyncTest&)> setUp;
    };
    // Publishes revision 4 with one asset before the edit, so the cases that change assets[0] have
    // an entry to change. The edit is captured by copy because it runs later, in the loop.
    const auto withManifest = [](std::function<void(Json&)> edit) {
        return [edit](CatalogSyncTest& t) { t.publish(4, {{"x", "/files/x.bin", "x"}}, "\"v4\"", edit); };
    };
    // The manifest names the true hash of the given bytes. The sync therefore gets past the hash
    // check and has to reject the bundle for what it contains, such as revision 5 under a manifest
    // of revision 4.
    const auto withBundle = [](QByteArray bundle) {
        return [bundle](CatalogSyncTest& t) { t.publish(4, {}, "\"v4\"", {}, bundle); };
    };
    // The outcome tells the kinds of failure apart: an error status, a missing file or an
    // unreadable manifest is serverError, while data that contradicts the manifest or lacks a hash
    // or address is integrityFailed. A newer schema is reported as such whether the manifest or
    // the bundle names it.
    const Case cases[] = {
        {"manifest answered 500", SyncOutcome::serverError,
         [](CatalogSyncTest& t) { t.manifestFailure = mtest::ScriptedReply::withStatus(500); }},
        {"manifest not JSON", SyncOutcome::serverError,
         [](CatalogSyncTest& t) { t.manifestFailure = mtest::ScriptedReply::ok("<html>", "text/html"); }},
        {"service says client_too_old", SyncOutcome::clientTooOld,
         [](CatalogSyncTest& t) {
             t.manifestFailure = mtest::ScriptedReply::withStatus(426, R"({"error":{"code":"client_too_old"}})");
         }},
        {"manifest asks a newer client", SyncOutcome::clientTooOld,
         withManifest([](Json& m) { m["minClientContract"] = 2; })},
        {"manifest of a newer schema", SyncOutcome::schemaTooNew,
         withManifest([](Json& m) { m["schemaVersion"] = 2; })},
        {"bundle of a newer schema", SyncOutcome::schemaTooNew,
         withBundle(R"({"revision":4,"schemaVersion":2})")},
        {"empty bundle address", SyncOutcome::integrityFailed, withManifest([](Json& m) { m["bundle"]["url"] = ""; })},
        {"no bundle hash", SyncOutcome::integrityFailed, withManifest([](Json& m) { m["bundle"].erase("sha256"); })},
        {"bundle hash differs", SyncOutcome::integrityFailed,
         withManifest([](Json& m) { m["bundle"]["sha256"] = std::string(64, 'a'); })},
        {"bundle revision differs", SyncOutcome::integrityFailed, withBundle(R"({"revision":5})")},
        {"bundle not an object", SyncOutcome::integrityFailed, withBundle("[4]")},
        {"bundle not JSON", SyncOutcome::integrityFailed, withBundle("{\"revision\":4")},
        {"bundle not UTF-8", SyncOutcome::integrityFailed, withBundle("{\"revision\":4,\"x\":\"\xc3\"}")},
        {"bundle missing on the server", SyncOutcome::serverError,
         [](CatalogSyncTest& t) {
             t.publish(4, {}, "\"v4\"");
             // Removed after publishing, so the manifest still names the bundle and the server
             // answers 404. That is a fault of the server and not of the data.
             t.files.erase("/files/bundle-4.json");
         }},
        {"asset without hash", SyncOutcome::integrityFailed,
         withManifest([](Json& m) { m["assets"][0]["sha256"] = ""; })},
        {"asset without address", SyncOutcome::integrityFailed,
         withManifest([](Json& m) { m["assets"][0].erase("url"); })},
        {"asset hash that is a path", SyncOutcome::integrityFailed,
         withManifest([](Json& m) { m["assets"][0]["sha256"] = "../catalog.active"; })},
        {"asset missing on the server", SyncOutcome::serverError,
         [](CatalogSyncTest& t) {
             t.publish(4, {{"x", "/files/x.bin", "x"}}, "\"v4\"");
             t.files.erase("/files/x.bin");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The stores are emptied in place, since the sync works on these same objects. restart()
        // follows, so that no catalog of the previous case stays in memory.
        kv = mer::MemoryKvStore();
        blobs.blobs.clear();
        blobs.writes.clear();
        // Must come before startWithRevision3(), whose own sync would otherwise get the failure of
        // the previous case.
        manifestFailure.reset();
        restart();
        startWithRevision3();
        // Taken before the case is set up, so the comparison after the run covers whatever the
        // failed sync might have written.
        const auto active = kv.getString(QStringLiteral("catalog.active"));
        const auto kept = blobs.blobs;

        c.setUp(*this);
        EXPECT_EQ(runSync(), c.outcome);
        EXPECT_EQ(kv.getString(QStringLiteral("catalog.active")), active);
        EXPECT_EQ(blobs.blobs, kept);
        EXPECT_EQ(sync->bundle().revision(), 3);
        EXPECT_EQ(sync->manifest()->revision, 3);
        EXPECT_EQ(sync->lastError(), c.outcome);
        EXPECT_EQ((*stored("catalog.status"))["lastError"], mer::syncOutcomeName(c.outcome).toStdString());
    }
}

// A failed write to the store is not an outcome of the sync. It reaches the caller as an
// exception, the stored status keeps its text, and revision 3 stays in force.
TEST_F(CatalogSyncTest, AFailingStoreWriteIsPassedOnWithoutAStatus) {
    startWithRevision3();
    const auto status = kv.getString(QStringLiteral("catalog.status"));
    publish(4, {{"horn", "/files/horn.wav", "RIFF-horn"}}, "\"v4\"");
    // The release needs the new asset "horn". With the assets already stored there would be no
    // blob to write and the switch would have no effect.
    blobs.failWrites = true;
    EXPECT_THROW(runSync(), mer::StoreException);
    EXPECT_EQ(kv.getString(QStringLiteral("catalog.status")), status);
    EXPECT_EQ(sync->bundle().revision(), 3);
}

// A record that is damaged in one part is refused as a whole: a tag of the wrong type is enough to
// give revision 0, even with a good manifest and bundle.
TEST_F(CatalogSyncTest, LoadFallsBackToTheEmptyCatalogOnABrokenRecord) {
    const std::string bundle = rt::dumpJson(bundleOf(5));
    // The hash is given in upper case, and the manifest read back must show it in lower case,
    // "ab".
    const Json manifest = {{"revision", 5}, {"bundle", {{"url", "/b"}, {"sha256", "AB"}}}};
    struct Case {
        const char* what;
        std::optional<Json> active;
        qint64 revision;
    };
    const Case cases[] = {
        {"nothing stored", std::nullopt, 0},
        {"a good record", Json{{"etag", "\"t\""}, {"manifest", manifest}, {"bundle", bundle}}, 5},
        {"a good record without tag", Json{{"etag", nullptr}, {"manifest", manifest}, {"bundle", bundle}}, 5},
        {"bundle text not JSON", Json{{"etag", "\"t\""}, {"manifest", manifest}, {"bundle", "{"}}, 0},
        {"bundle text not an object", Json{{"etag", "\"t\""}, {"manifest", manifest}, {"bundle", "[]"}}, 0},
        {"bundle as an object", Json{{"etag", "\"t\""}, {"manifest", manifest}, {"bundle", bundleOf(5)}}, 0},
        {"manifest as text", Json{{"etag", "\"t\""}, {"manifest", "m"}, {"bundle", bundle}}, 0},
        {"tag as a number", Json{{"etag", 7}, {"manifest", manifest}, {"bundle", bundle}}, 0},
        {"not an object", Json::array({1}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kv = mer::MemoryKvStore();
        if (c.active) rt::waitFor(kv.setJson(QStringLiteral("catalog.active"), *c.active));
        restart();
        EXPECT_EQ(sync->bundle().revision(), c.revision);
        // The manifest and the bundle are taken up together, so a null manifest goes with revision
        // 0.
        EXPECT_EQ(sync->manifest() != nullptr, c.revision > 0);
        if (c.revision > 0) {
            EXPECT_EQ(sync->manifest()->bundleSha256, "ab");
            EXPECT_EQ(sync->etag(), c.active->at("etag").is_null() ? std::nullopt : std::optional<QString>("\"t\""));
        } else {
            EXPECT_FALSE(sync->etag());
        }
    }

    // The status: unknown outcome names and unreadable times read as none.
    rt::waitFor(kv.setJson(QStringLiteral("catalog.status"),
                           Json{{"lastSyncAt", "2025-02-03T04:05:06Z"}, {"lastError", "exploded"}, {"lastErrorAt", 17}}));
    // A bad field in the status does not spoil the others: the sync time is read although the
    // error name is unknown and the error time is a number.
    restart();
    EXPECT_EQ(sync->lastSyncAt(), rt::parseIso(std::string_view("2025-02-03T04:05:06Z")));
    EXPECT_FALSE(sync->lastError());
    EXPECT_FALSE(sync->lastErrorAt());
    rt::waitFor(kv.setJson(QStringLiteral("catalog.status"),
                           Json{{"lastSyncAt", "yesterday"}, {"lastError", "schemaTooNew"}, {"lastErrorAt", "2025-02-03"}}));
    // The reverse case: the sync time is unreadable and the error name is known. A date without a
    // time of day is accepted as the error time.
    restart();
    EXPECT_FALSE(sync->lastSyncAt());
    EXPECT_EQ(sync->lastError(), SyncOutcome::schemaTooNew);
    EXPECT_TRUE(sync->lastErrorAt());
}

// Ready with no world revision means that there is nothing to merge, as opposed to a list that is
// still waiting.
TEST_F(CatalogSyncTest, ManifestWithoutWorldListIsReadyAtOnce) {
    publish(2, {{"beep", "/files/beep.wav", "RIFF-beep"}}, "\"v2\"");
    EXPECT_EQ(runSync(), SyncOutcome::updated);
    EXPECT_TRUE(sync->worldReady());
    EXPECT_FALSE(sync->worldRevision());
}

TEST_F(CatalogSyncTest, AnUpdateMergesTheWorldListAgainEvenWhenItDidNotChange) {
    startWithRevision3();
    publish(4, {{"world", "/files/world-a.gz", worldList("w3"), "cars"}}, "\"v4\"");
    EXPECT_EQ(runSync(), SyncOutcome::updated);
    EXPECT_EQ(hits("/files/world-a.gz"), 0);  // already stored
    // The world revision is the revision of the catalog that the list was merged into, so it goes
    // from 3 to 4 although the list has the same bytes. The new bundle replaced the merged one,
    // which is why the merge has to run again.
    EXPECT_EQ(sync->worldRevision(), "4");
    EXPECT_EQ(makeIds(), (QStringList{"make-4", "w3"}));
}

TEST_F(CatalogSyncTest, AnUnusableWorldListLeavesTheBundleAndIsTriedAgain) {
    // The hash of these bytes is correct, so the asset is stored and the update succeeds. The
    // trouble shows up later, when the merge tries to unpack them.
    publish(3, {{"world", "/files/world.gz", "not gzip at all", "cars"}}, "\"v3\"");
    EXPECT_EQ(runSync(), SyncOutcome::updated);
    EXPECT_FALSE(sync->worldReady());
    EXPECT_EQ(makeIds(), QStringList{"make-3"});
    // The count of reads shows that addWorld() really tries again and does not remember the
    // earlier failure.
    const int reads = blobs.reads[cattest::sha256Of("not gzip at all")];
    rt::waitFor(sync->addWorld());
    EXPECT_EQ(blobs.reads[cattest::sha256Of("not gzip at all")], reads + 1);
    EXPECT_FALSE(sync->worldReady());
}

// Occupies every thread of the global pool until released.
class PoolBlocker {
public:
    // Starts one job per thread of the pool. Work queued afterwards has to wait until the gate
    // opens.
    PoolBlocker() : threads_(QThreadPool::globalInstance()->maxThreadCount()) {
        for (int i = 0; i < threads_; ++i)
            QThreadPool::globalInstance()->start([this] {
                // Reports that the thread is taken before it blocks at the gate, so blocking() can
                // count the threads that are really held.
                started_.release();
                gate_.acquire();
            });
    }
    // The jobs use the semaphores of this object, so the destructor opens the gate and waits for
    // them to end before the members go away. This also holds when a test leaves early through a
    // failed assertion.
    ~PoolBlocker() {
        release();
        QThreadPool::globalInstance()->waitForDone();
    }
    // Waits up to five seconds for one signal from each thread. It takes the signals, so a second
    // call would find none.
    bool blocking() { return started_.tryAcquire(threads_, 5000); }
    // The flag makes a second call do nothing, since a test may release the pool itself before the
    // destructor does.
    void release() {
        if (!released_) gate_.release(threads_);
        released_ = true;
    }

private:
    int threads_;
    bool released_ = false;
    QSemaphore started_, gate_;
};

// Runs the event loop until `done` holds (or five seconds passed).
template <typename Pred>
bool pumpUntil(Pred done) {
    // The time limit turns a condition that is never met into a failed assertion instead of a test
    // that hangs. The condition is asked once more at the end, so the result reflects the state
    // after the last events.
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Forces the order in which a merge for revision 3 starts first and finishes after revision 4 is
// in force. The blocked pool delays the old merge, and the held blob read delays the new one, so
// each can be let go separately.
TEST_F(CatalogSyncTest, AWorldMergeOvertakenByANewerCatalogIsDropped) {
    startWithRevision3();
    restart();  // revision 3 kept, its world list not merged yet
    ASSERT_FALSE(sync->worldReady());

    // Keep every pool thread busy, so the merge of revision 3 waits.
    PoolBlocker blocker;
    ASSERT_TRUE(blocker.blocking());

    // The merge has begun for revision 3 but cannot finish while the pool is full.
    rt::Task<void> oldMerge = sync->addWorld();
    ASSERT_FALSE(oldMerge.isReady());

    // Revision 4 arrives meanwhile; its own world list read is held.
    const QByteArray world4 = worldList("w4");
    publish(4, {{"world", "/files/world-b.gz", world4, "cars"}}, "\"v4\"");
    blobs.hold(cattest::sha256Of(world4), 1);  // the sync's own check passes, the merge's read waits
    rt::Task<SyncOutcome> update = sync->sync();
    // The held read belongs to the merge that follows the update, so once it is reached the bundle
    // of revision 4 is already in force but has no world makes yet.
    ASSERT_TRUE(pumpUntil([&] { return blobs.holding(); }));
    EXPECT_EQ(sync->bundle().revision(), 4);

    // Now the old merge runs and comes back: its result is dropped.
    blocker.release();
    ASSERT_TRUE(pumpUntil([&] { return oldMerge.isReady(); }));
    // "w3" must not appear here. Had the late result been taken, it would have put the bundle of
    // revision 3 or its makes over the newer catalog.
    EXPECT_EQ(makeIds(), QStringList{"make-4"});
    EXPECT_FALSE(sync->worldRevision());

    blobs.release();
    EXPECT_EQ(rt::waitFor(std::move(update)), SyncOutcome::updated);
    EXPECT_EQ(sync->worldRevision(), "4");
    EXPECT_EQ(makeIds(), (QStringList{"make-4", "w4"}));
}

TEST_F(CatalogSyncTest, AWorldListReadWhileTheManifestChangesIsNotMerged) {
    startWithRevision3();
    restart();
    const QString world3 = cattest::sha256Of(worldList("w3"));
    // This time the old merge is stopped earlier, while it reads the list from the blob store and
    // before any merging is done.
    blobs.hold(world3);
    rt::Task<void> oldMerge = sync->addWorld();
    ASSERT_TRUE(blobs.holding());

    publish(4, {{"beep", "/files/beep.wav", "RIFF-beep"}}, "\"v4\"");  // no world list any more
    EXPECT_EQ(rt::waitFor(sync->sync()), SyncOutcome::updated);
    // The read ends after revision 4 has taken over. The merge must compare the catalog again at
    // this point, as the bytes it holds belong to a list that is no longer named.
    blobs.release();
    ASSERT_TRUE(pumpUntil([&] { return oldMerge.isReady(); }));
    EXPECT_EQ(makeIds(), QStringList{"make-4"});
    EXPECT_FALSE(sync->worldRevision());
    EXPECT_TRUE(sync->worldReady());
}

// The restart leaves revision 3 without its merged list, so both calls find work to do.
TEST_F(CatalogSyncTest, ConcurrentWorldMergesOfOneCatalogShareOneRun) {
    startWithRevision3();
    restart();
    const QString world3 = cattest::sha256Of(worldList("w3"));
    const int readsBefore = blobs.reads[world3];
    // The held read keeps the first run open until the second call is made. Without it the first
    // could be finished by then, and the test would not show any sharing.
    blobs.hold(world3);
    rt::Task<void> first = sync->addWorld();
    rt::Task<void> second = sync->addWorld();
    // Must come before the waits, since neither task can end while the read is held.
    blobs.release();
    rt::waitFor(std::move(first));
    rt::waitFor(std::move(second));
    // One more read for two calls: the second call joined the run of the first. Two separate runs
    // would have given two more.
    EXPECT_EQ(blobs.reads[world3], readsBefore + 1);
    EXPECT_EQ(sync->worldRevision(), "3");
}

// These names are written to the stored status and read back after a restart, so a name that did
// not survive the round trip would lose the last error.
TEST(SyncOutcomeNames, RoundTripAndPrint) {
    for (auto o : {SyncOutcome::updated, SyncOutcome::notModified, SyncOutcome::clientTooOld, SyncOutcome::schemaTooNew,
                   SyncOutcome::integrityFailed, SyncOutcome::offline, SyncOutcome::serverError})
        EXPECT_EQ(mer::syncOutcomeFromName(mer::syncOutcomeName(o)), o);
    EXPECT_EQ(mer::toString(SyncOutcome::notModified), "SyncOutcome.notModified");
    // Names are matched with regard to case, and an unknown or empty name gives no outcome instead
    // of a default one.
    EXPECT_FALSE(mer::syncOutcomeFromName(u"NotModified"));
    EXPECT_FALSE(mer::syncOutcomeFromName(u""));
}

}  // namespace catalog_sync_test
