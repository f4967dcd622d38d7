// Long answers through the desk's read path: their stored form is made on a
// worker thread, and a long blob is read back on one. What the caller gets,
// what is stored and the overlay of the waiting writes are those of a short
// answer; a later answer of the same page is not overwritten by a long one
// still being stored.
#include "desk_fixture.h"
#include "lib/core/base/json_aside.h"
#include "runtime/task.h"

#include <QThread>
#include <QThreadPool>

using namespace desktest;
using mer::DeskSync;

namespace {

// `n` repairs of a busy workshop, with Arabic names among them.
rt::Json repairs(int n) {
    rt::Json rows = rt::Json::array();
    for (int i = 0; i < n; ++i)
        rows.push_back({{"id", 1000 + i},
                        {"no", "W-" + std::to_string(1000 + i)},
                        {"car", i % 3 ? "Kia Rio" : "\u0643\u064a\u0627 \u0631\u064a\u0648"},
                        {"name", i % 2 ? "Ali" : "\u0639\u0644\u064a"},
                        {"total", 250000 + i},
                        {"closedOn", "2026-03-04"}});
    return {{"data", std::move(rows)}, {"page", 1}, {"more", false}};
}

QString entryName(const QString& path) { return QStringLiteral("c.") + DeskSync::hashOf(path); }

}  // namespace

TEST(JsonAside, CountsValuesOnlyUpToTheMark) {
    const rt::Json list = rt::Json::array({1, 2, {{"a", 3}, {"b", rt::Json::array({4})}}});
    // The list, 1, 2, the object, 3, the inner list and 4: seven values.
    EXPECT_TRUE(mer::jsonAtLeast(list, 7));
    EXPECT_FALSE(mer::jsonAtLeast(list, 8));
    EXPECT_TRUE(mer::jsonAtLeast(rt::Json(), 1));
    EXPECT_FALSE(mer::jsonAtLeast(rt::Json::object(), 2));
    EXPECT_TRUE(mer::jsonAtLeast(repairs(3000), mer::kJsonAsideValues));
    EXPECT_FALSE(mer::jsonAtLeast(repairs(100), mer::kJsonAsideValues));
}

TEST(JsonAside, ALongAnswerIsReadOnAWorkerAndWhatItRaisesReachesTheCaller) {
    for (const int n : {10, 5000}) {
        SCOPED_TRACE(n);
        const rt::Json answer = repairs(n);
        const Qt::HANDLE here = QThread::currentThreadId();
        Qt::HANDLE readOn = nullptr, resumedOn = nullptr;
        // The records are read on a worker; the caller goes on on its own
        // thread (the window's), the only one that touches the screen.
        const auto count = run([](rt::Json a, Qt::HANDLE* read, Qt::HANDLE* resumed) -> rt::Task<std::size_t> {
            auto t = mer::readAside<std::size_t>(std::move(a), [read](const rt::Json& j) {
                *read = QThread::currentThreadId();
                return j["data"].size();
            });
            const std::size_t rows = co_await std::move(t);
            *resumed = QThread::currentThreadId();
            co_return rows;
        }(answer, &readOn, &resumedOn));
        EXPECT_EQ(count, std::size_t(n));
        EXPECT_EQ(readOn == here, n < 1000);
        EXPECT_EQ(resumedOn, here);
        EXPECT_THROW(run(mer::readAside<int>(answer, [](const rt::Json&) -> int { throw mer::FormatError("bad row"); })), mer::FormatError);
    }
}

TEST_F(DeskFixture, ALongAnswerIsGivenAndStoredAsItCame) {
    const rt::Json answer = repairs(4000);
    const std::string text = rt::dumpJson(answer);
    ASSERT_GT(text.size(), std::size_t(256 * 1024));  // its blob is read back on a worker too
    server.handler = [answer](const Sent&) { return answer; };
    const rt::Json got = get(QStringLiteral("/shop/jobs"));
    EXPECT_EQ(rt::dumpJson(got), text) << "the same rows in the same order";
    // The stored form: the entry marks the blob, which holds the answer's text.
    const QString name = *desk->keyOf(entryName(QStringLiteral("/shop/jobs")));
    ASSERT_EQ(blobs.blobs().size(), 1u);
    const QString blob = blobs.blobs().begin()->first;
    EXPECT_TRUE(blob.startsWith(u"desk-7-") && blob.endsWith(DeskSync::hashOf(QStringLiteral("/shop/jobs")))) << blob.toStdString();
    EXPECT_EQ(kv.getString(name),
              QStringLiteral(R"({"at":"2026-01-01T10:00:00.000000Z","blob":true,"name":"%1"})").arg(blob));
    EXPECT_EQ(blobs.blobs().begin()->second, QByteArray::fromStdString(text));
    // Offline: from memory, then after a restart from the blob.
    server.down = true;
    EXPECT_EQ(rt::dumpJson(get(QStringLiteral("/shop/jobs"))), text);
    make();
    server.down = true;
    EXPECT_EQ(rt::dumpJson(get(QStringLiteral("/shop/jobs"))), text);
}

// The read hands the answer to a worker and waits; a job queued meanwhile is
// on the list it gives, as on a list read while the job waited.
TEST_F(DeskFixture, AWriteQueuedWhileALongAnswerIsStoredIsOnTheList) {
    server.handler = [](const Sent&) { return repairs(4000); };
    auto reading = rt::SharedFuture<rt::Json>::start(desktest::send(*desk, "GET", QStringLiteral("/shop/jobs"), std::nullopt, std::nullopt));
    offlineWrite("POST", QStringLiteral("/shop/jobs"), J(R"({"car":"Kia","plate":"12"})"));
    const rt::Json got = run([](rt::SharedFuture<rt::Json> f) -> rt::Task<rt::Json> { co_return co_await f; }(reading));
    ASSERT_EQ(got["data"].size(), 4001u);
    EXPECT_EQ(got["data"][0]["id"], -1001);
    EXPECT_EQ(got["data"][0]["pending"], true);
    EXPECT_EQ(got["data"][1]["id"], 1000);
    // What is stored is the service's answer; the job goes on it when read.
    server.down = true;
    const rt::Json offline = get(QStringLiteral("/shop/jobs"));
    ASSERT_EQ(offline["data"].size(), 4001u);
    EXPECT_EQ(offline["data"][0]["id"], -1001);
}

TEST_F(DeskFixture, ALaterAnswerOfThePageIsNotOverwrittenByALongOneStillBeingStored) {
    server.handler = [](const Sent&) { return repairs(4000); };
    auto first = rt::SharedFuture<rt::Json>::start(desktest::send(*desk, "GET", QStringLiteral("/shop/jobs"), std::nullopt, std::nullopt));
    server.handler = [](const Sent&) { return J(R"({"data":[{"id":7,"no":"W-7"}]})"); };
    EXPECT_EQ(get(QStringLiteral("/shop/jobs"))["data"].size(), 1u);
    const rt::Json long_ = run([](rt::SharedFuture<rt::Json> f) -> rt::Task<rt::Json> { co_return co_await f; }(first));
    EXPECT_EQ(long_["data"].size(), 4000u) << "the long read still gives its own answer";
    QThreadPool::globalInstance()->waitForDone();
    server.down = true;
    EXPECT_EQ(get(QStringLiteral("/shop/jobs")), J(R"({"data":[{"id":7,"no":"W-7"}]})"));
    make();
    server.down = true;
    EXPECT_EQ(get(QStringLiteral("/shop/jobs")), J(R"({"data":[{"id":7,"no":"W-7"}]})"));
    EXPECT_TRUE(stored(entryName(QStringLiteral("/shop/jobs")))->contains("j"));
}
