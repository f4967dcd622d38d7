// A vehicle's records, expenses, documents with a photo, log and book synced
// over real HTTP with the service model on a loopback server.
#include "lib/core/carlog/car_book.h"
#include "lib/core/carlog/document_photos.h"
#include "lib/core/carlog/documents.h"
#include "lib/core/carlog/expenses.h"
#include "lib/core/carlog/log_repo.h"
#include "lib/core/carlog/record_repo.h"
#include "lib/core/service/api_client.h"
#include "lib/core/storage/blob_store.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/http_client.h"
#include "tests/core/carlog/carlog_test_support.h"
#include "tests/support/loopback_http_server.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

using namespace Qt::Literals::StringLiterals;

// The five stores share one key-value store and one vehicle id, and each goes through the same
// round: save locally, sync over the socket, then check what both sides hold. The steps build on
// each other. The photo needs the saved document d1, and the last checks compare against the
// requests counted so far.
TEST(CarlogLoopback, VehicleSyncsOverHttp) {
    ctest::FakeService model;
    mtest::LoopbackHttpServer server;
    // Rebuilds the received request as an rt::HttpRequest, so the model answers it as if it had
    // been called without a socket. The lambda holds model and server by reference, so both have
    // to outlive the traffic. The raw target is passed on, which keeps car%201 encoded in the
    // paths the model is asked about below.
    server.setHandler([&](const mtest::RecordedRequest& r) -> std::optional<mtest::ScriptedReply> {
        rt::HttpRequest q;
        q.method = r.method;
        q.url = server.url(QString::fromLatin1(r.target));
        q.body = r.body;
        const rt::HttpResponse a = rt::waitFor(model.send(q));
        mtest::ScriptedReply reply = mtest::ScriptedReply::withStatus(a.status, a.body);
        reply.headers = {{"Content-Type", "application/json"}};
        return reply;
    });
    auto http = rt::makeQtHttpClient();
    mer::ApiClient api(ctest::configFor(*http, server.url(u""_s).toString()));
    // Declared before the blob store that writes into it, so the directory is removed only after
    // the store is gone.
    QTemporaryDir dir;
    mer::FileBlobStore blobs(dir.path());
    mer::MemoryKvStore kv;
    const QString v = u"car 1"_s;  // a space: one encoded path segment

    mer::RecordRepo records(kv);
    mer::ServiceRecord rec;
    rec.id = u"r1"_s;
    rec.vehicleId = v;
    rec.performedOn = u"2025-01-05"_s;
    rec.title = u"Oil"_s;
    rt::waitFor(records.save(rec));
    rt::waitFor(records.sync(api, v));
    EXPECT_EQ(records.pendingCount(v), 0);
    // The test sets no rev on the record, so a value here can only have come from the sync.
    EXPECT_TRUE(records.byId(v, u"r1"_s)->rev);

    mer::ExpenseRepo expenses(kv);
    mer::Expense e;
    e.id = u"e/1"_s;  // a slash stays inside its segment
    e.vehicleId = v;
    e.spentOn = u"2025-01-06"_s;
    e.category = u"fuel"_s;
    e.amount = mer::Num(qint64(30000));
    e.currency = u"IQD"_s;
    e.liters = mer::Num(40.5);
    rt::waitFor(expenses.save(e));
    rt::waitFor(expenses.sync(api, v));
    ASSERT_EQ(expenses.entries(v).size(), 1u);
    EXPECT_EQ(expenses.entries(v)[0].liters, mer::Num(40.5));
    // The model gives the id back as e/1 with its slash, while the vehicle's space is still %20 in
    // the collection path. A slash sent unencoded would have split the id into two segments.
    EXPECT_EQ(model.idsIn(u"/vehicles/car%201/expenses"_s), std::vector<QString>{u"e/1"_s});

    mer::DocumentRepo docs(kv);
    mer::DocumentPhotos photos(docs, blobs, api, mer::directRun());
    mer::CarDocument d;
    d.id = u"d1"_s;
    d.vehicleId = v;
    d.kind = u"insurance"_s;
    d.expiresOn = u"2026-01-01"_s;
    rt::waitFor(docs.save(d));
    rt::Json answer = rt::Json::object();
    // Has the length of a SHA-256 in hex but is not the hash of PHOTO. Finding the blob under this
    // name therefore shows that the name came from the service's answer and was not computed here.
    answer["photo"]["sha256"] = std::string(64, 'b');
    model.on(u"POST /vehicles/car%201/documents/d1/photo"_s, ctest::Reply::status_(200, answer));
    EXPECT_EQ(rt::waitFor(photos.setDocumentPhoto(v, u"d1"_s, "PHOTO")), mer::PhotoSaveOutcome::saved);
    EXPECT_EQ(rt::waitFor(blobs.read(u"dphoto-"_s + QString(64, u'b'))), QByteArray("PHOTO"));
    // Stays false when no request matches the path. With several matches the last one decides.
    bool sawMultipart = false;
    for (const auto& r : server.requests())
        if (r.path() == "/api/v1/vehicles/car%201/documents/d1/photo")
            sawMultipart = r.header("content-type").startsWith("multipart/form-data") &&
                           r.body.contains("name=\"photo\"; filename=\"document.jpg\"") && r.body.contains("PHOTO");
    EXPECT_TRUE(sawMultipart);

    mer::LogRepo log(kv);
    mer::LogEntry note;
    note.id = u"l1"_s;
    note.vehicleId = v;
    note.title = u"Rattle"_s;
    rt::waitFor(log.save(note));
    rt::waitFor(log.sync(api, v));
    EXPECT_EQ(log.pendingCount(v), 0);

    mer::CarBook book(kv);
    mer::CarEntry fine;
    fine.id = u"b1"_s;
    fine.vehicleId = v;
    fine.kind = u"fine"_s;
    fine.data = rt::parseJson(R"({"amount":50000,"currency":"IQD","from":"2025-01-01T10:00:00.000Z"})");
    rt::waitFor(book.put(fine));
    rt::waitFor(book.sync(api, v));
    ASSERT_EQ(book.fines(v).size(), 1u);

    // A second device's changes come down with the next syncs.
    model.seed(u"/vehicles/car%201/entries"_s, u"b2"_s, rt::parseJson(R"({"kind":"trip","data":{"km":3}})"));
    rt::waitFor(book.sync(api, v));
    // One entry was put on this device and one was seeded in the model, so the sync has to merge
    // the two instead of replacing what was kept.
    EXPECT_EQ(book.entries(v).size(), 2u);
    const qsizetype before = server.requests().size();
    // None of the three can stand as a path segment: an empty one vanishes, and URL resolution
    // removes dot segments, so the request would address another resource. The count taken before
    // this loop shows that nothing went out.
    for (const QString& bad : {u""_s, u"."_s, u".."_s}) EXPECT_THROW(rt::waitFor(records.sync(api, bad)), std::invalid_argument);
    EXPECT_THROW(rt::waitFor(expenses.save(mer::Expense())), std::invalid_argument);
    EXPECT_EQ(server.requests().size(), before) << "refused before sending";
}

}  // namespace
