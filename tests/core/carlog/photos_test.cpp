// Document photos: kept in the blob store, queued until the document is on
// the service, uploaded, cached, and kept on the device when refused.
#include "lib/core/carlog/document_photos.h"
#include "lib/core/carlog/documents.h"
#include "lib/core/service/api_client.h"
#include "lib/core/storage/blob_store.h"
#include "lib/core/storage/kv_store.h"
#include "tests/core/carlog/carlog_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;
using ctest::Reply;

// Sixty-four lower-case hex letters, the form cachedPhotoKey accepts.
const QString kHash = QString(64, u'a');

// Members are built in the order written, and photos takes docs, blobs and api, so it has to stay
// last. GoogleTest makes a new fixture for each test, so scripted answers, logs and blobs don't
// carry over.
struct Photos : ::testing::Test {
    ctest::FakeService svc;
    mer::ApiClient api{ctest::configFor(svc)};
    mer::MemoryKvStore kv;
    mer::MemoryBlobStore blobs;
    mer::DocumentRepo docs{kv};
    int notified = 0;
    mer::DocumentPhotos photos{docs, blobs, api, mer::directRun(), [this] { ++notified; }};

    // Saves on the device only. A test that needs the document on the service calls docs.sync
    // afterwards.
    void saveDoc(const QString& id) {
        mer::CarDocument d;
        d.id = id;
        d.vehicleId = u"v1"_s;
        rt::waitFor(docs.save(d));
    }
    static rt::Json photoAnswer(const QString& hash) {
        rt::Json o = rt::Json::object();
        o["photo"]["sha256"] = rt::toUtf8(hash);
        return o;
    }
    std::optional<QByteArray> blob(const QString& key) { return rt::waitFor(blobs.read(key)); }
};

TEST_F(Photos, OfflineDocumentPhotoWaitsThenGoesAfterTheDocument) {
    saveDoc(u"d1"_s);
    svc.on(u"PUT /vehicles/v1/documents/d1"_s, Reply::fail(u"connection_refused"_s));
    EXPECT_EQ(rt::waitFor(photos.setDocumentPhoto(u"v1"_s, u"d1"_s, "JPEG")), mer::PhotoSaveOutcome::queued);
    EXPECT_EQ(notified, 2);
    EXPECT_TRUE(photos.documentHasPhoto(*docs.byId(u"v1"_s, u"d1"_s)));
    // Only the document's PUT went out. The photo's POST was not tried once the document had
    // failed, because the service has nothing yet to attach it to.
    EXPECT_EQ(svc.takeLog(), u"PUT /vehicles/v1/documents/d1"_s);

    rt::waitFor(docs.sync(api, u"v1"_s));
    svc.on(u"POST /vehicles/v1/documents/d1/photo"_s, Reply::status_(200, photoAnswer(kHash)));
    // The service lists the document with the photo once it holds one.
    rt::waitFor(photos.sendDocumentPhotos(u"v1"_s));
    EXPECT_FALSE(docs.hasQueuedPhoto(u"v1"_s, u"d1"_s));
    EXPECT_EQ(docs.byId(u"v1"_s, u"d1"_s)->sha256, kHash);
    EXPECT_EQ(blob(u"dphoto-"_s + kHash), QByteArray("JPEG"));
    // The queued blob is expected to read as empty bytes. A missing blob would read as
    // std::nullopt, which compares unequal to an empty QByteArray, so this also fixes how a
    // settled queue entry is left behind.
    EXPECT_EQ(blob(mer::DocumentPhotos::queuedPhotoKey(u"d1"_s)), QByteArray());
    // Offline it is still at hand.
    EXPECT_EQ(rt::waitFor(photos.documentPhoto(*docs.byId(u"v1"_s, u"d1"_s))), QByteArray("JPEG"));
}

TEST_F(Photos, RefusedPhotoKeepsItsBytesAndSaysWhy) {
    saveDoc(u"d1"_s);
    rt::waitFor(docs.sync(api, u"v1"_s));
    const std::pair<int, mer::PhotoSaveOutcome> cases[] = {{413, mer::PhotoSaveOutcome::tooLarge},
                                                           {422, mer::PhotoSaveOutcome::refused},
                                                           {404, mer::PhotoSaveOutcome::refused}};
    // The rounds share one document, so from the second round on the new photo replaces one that
    // was refused before.
    for (auto [status, expected] : cases) {
        SCOPED_TRACE(status);
        svc.on(u"POST /vehicles/v1/documents/d1/photo"_s, Reply::status_(status));
        EXPECT_EQ(rt::waitFor(photos.setDocumentPhoto(u"v1"_s, u"d1"_s, "BIG")), expected);
        // Refusal ends the queueing but not the photo: the queue mark goes, while documentHasPhoto
        // and documentPhoto still find the bytes on the device.
        EXPECT_FALSE(docs.hasQueuedPhoto(u"v1"_s, u"d1"_s));
        EXPECT_TRUE(photos.documentHasPhoto(*docs.byId(u"v1"_s, u"d1"_s)));
        EXPECT_EQ(rt::waitFor(photos.documentPhoto(*docs.byId(u"v1"_s, u"d1"_s))), QByteArray("BIG"));
    }
    svc.log.clear();
    rt::waitFor(photos.sendDocumentPhotos(u"v1"_s));
    EXPECT_EQ(svc.takeLog(), QString()) << "a refused photo is not sent again by itself";
    rt::waitFor(photos.removeDocumentPhoto(u"v1"_s, u"d1"_s));
    EXPECT_EQ(svc.takeLog(), QString()) << "nothing on the service to delete";
    EXPECT_FALSE(photos.documentHasPhoto(*docs.byId(u"v1"_s, u"d1"_s)));
}

// Photo B arrives while A is held in its POST. The call for B answers queued at once, and the call
// for A, once released, goes on to send B as well. That makes two POSTs, answered with hashA and
// then hashB, and hashB is what the document keeps.
TEST_F(Photos, APhotoTakenWhileTheLastOneUploadsIsTheOneKept) {
    const QString hashA(64, u'a'), hashB(64, u'b');
    saveDoc(u"d1"_s);
    rt::waitFor(docs.sync(api, u"v1"_s));
    const QString post = u"POST /vehicles/v1/documents/d1/photo"_s;
    svc.on(post, Reply::status_(200, photoAnswer(hashA)));
    svc.on(post, Reply::status_(200, photoAnswer(hashB)));
    // The gate has to be in place before the first call, or A's upload would finish before B is
    // taken and the overlap would not happen.
    auto gate = svc.hold(post);
    auto first = photos.setDocumentPhoto(u"v1"_s, u"d1"_s, "A");  // waits in its upload
    EXPECT_EQ(rt::waitFor(photos.setDocumentPhoto(u"v1"_s, u"d1"_s, "B")), mer::PhotoSaveOutcome::queued);
    gate->release();
    EXPECT_EQ(rt::waitFor(std::move(first)), mer::PhotoSaveOutcome::saved);
    EXPECT_EQ(svc.log.count(post), 2);
    EXPECT_FALSE(docs.hasQueuedPhoto(u"v1"_s, u"d1"_s));
    EXPECT_EQ(docs.byId(u"v1"_s, u"d1"_s)->sha256, hashB);
    EXPECT_EQ(rt::waitFor(photos.documentPhoto(*docs.byId(u"v1"_s, u"d1"_s))), QByteArray("B"));
}

TEST_F(Photos, APhotoRemovedWhileItUploadsStaysRemoved) {
    saveDoc(u"d1"_s);
    rt::waitFor(docs.sync(api, u"v1"_s));
    const QString post = u"POST /vehicles/v1/documents/d1/photo"_s;
    svc.on(post, Reply::status_(200, photoAnswer(kHash)));
    svc.on(u"DELETE /vehicles/v1/documents/d1/photo"_s, Reply::status_(200));
    auto gate = svc.hold(post);
    auto upload = photos.setDocumentPhoto(u"v1"_s, u"d1"_s, "A");
    rt::waitFor(photos.removeDocumentPhoto(u"v1"_s, u"d1"_s));  // no hash known yet
    gate->release();
    // Finishes the held upload. Its answer carries kHash, which must not be written to the
    // document, as the photo was removed in the meantime.
    rt::waitFor(std::move(upload));
    const auto doc = docs.byId(u"v1"_s, u"d1"_s);
    EXPECT_EQ(doc->sha256, std::nullopt);
    EXPECT_FALSE(photos.documentHasPhoto(*doc));
    // It reached the service after the removal, so it is deleted there too.
    EXPECT_EQ(svc.log.count(u"DELETE /vehicles/v1/documents/d1/photo"_s), 1);
    EXPECT_EQ(rt::waitFor(photos.documentPhoto(*doc)), std::nullopt);
}

TEST_F(Photos, ServerHashBecomesABlobNameOnlyWhenWellFormed) {
    saveDoc(u"d1"_s);
    rt::waitFor(docs.sync(api, u"v1"_s));
    svc.on(u"POST /vehicles/v1/documents/d1/photo"_s, Reply::status_(200, photoAnswer(u"../../x"_s)));
    EXPECT_EQ(rt::waitFor(photos.setDocumentPhoto(u"v1"_s, u"d1"_s, "P")), mer::PhotoSaveOutcome::saved);
    // The letter x occurs in the answered text but not in the document id or the bytes, so a blob
    // name holding it would show that the answer was used as a name. The photo still counts as
    // saved.
    for (const auto& [name, bytes] : blobs.blobs()) EXPECT_FALSE(name.contains(u"x")) << name.toStdString();
    // Upper-case hex is turned down rather than converted, so a hash has a single spelling as a
    // blob name.
    EXPECT_EQ(mer::DocumentPhotos::cachedPhotoKey(kHash.toUpper()), std::nullopt);
    EXPECT_EQ(mer::DocumentPhotos::cachedPhotoKey(kHash), u"dphoto-"_s + kHash);
}

TEST_F(Photos, DeletedDocumentPhotoSettlesWithoutUploadAndDownloadsAreCached) {
    saveDoc(u"d1"_s);
    // Writes the bytes and the queue mark by hand, since setDocumentPhoto would try to upload at
    // once. The document is then removed without having been on the service, so settling its photo
    // needs no request.
    rt::waitFor(blobs.write(mer::DocumentPhotos::queuedPhotoKey(u"d1"_s), "Q"));
    rt::waitFor(docs.queuePhoto(u"v1"_s, u"d1"_s));
    rt::waitFor(docs.remove(u"v1"_s, u"d1"_s));
    rt::waitFor(photos.sendDocumentPhotos(u"v1"_s));
    EXPECT_TRUE(svc.log.isEmpty());

    // This document is not saved in docs. documentPhoto works from the id, vehicle and hash it is
    // handed.
    mer::CarDocument held;
    held.id = u"d2"_s;
    held.vehicleId = u"v1"_s;
    held.sha256 = kHash;
    // A failed download gives no photo and leaves nothing in the cache, so the next call asks the
    // service again. The object scripted below arrives as the two bytes {} and is cached as they
    // are.
    svc.on(u"GET /vehicles/v1/documents/d2/photo"_s, Reply::fail(u"timeout"_s));
    EXPECT_EQ(rt::waitFor(photos.documentPhoto(held)), std::nullopt);
    svc.on(u"GET /vehicles/v1/documents/d2/photo"_s, Reply::status_(200, rt::Json::object()));
    EXPECT_EQ(rt::waitFor(photos.documentPhoto(held)), QByteArray("{}"));
    svc.log.clear();
    EXPECT_EQ(rt::waitFor(photos.documentPhoto(held)), QByteArray("{}"));
    EXPECT_TRUE(svc.log.isEmpty()) << "served from the cache";
}

}  // namespace
