// A desk that settles before its process ends: settle() also waits for the
// removal of the stored entries a replay let go, which runs aside after the
// pass. Left behind, that removal would never resume once the process ended
// (its coroutine holding the workshop's whole desk state) and the entries
// would stay stored.
#include "tests/core/desk/desk_fixture.h"

#include <QCoreApplication>
#include <chrono>

namespace desk_settle_test {

using namespace desktest;

// A store in memory whose removals committed aside take a second on the
// desk's clock.
class SlowRemovals final : public mer::KvStore {
public:
    explicit SlowRemovals(rt::Clock& clock) : clock_(clock) {}
    std::optional<QString> getString(const QString& key) const override { return mem.getString(key); }
    rt::Task<void> setString(const QString& key, const QString& value) override { return mem.setString(key, value); }
    rt::Task<void> remove(const QString& key) override { return mem.remove(key); }
    QStringList keys() const override { return mem.keys(); }
    rt::Task<void> removeAllInBackground(QStringList keys) override {
        ++started;
        auto wait = clock_.delay(std::chrono::seconds(1));
        co_await std::move(wait);
        auto removing = mem.removeAllInBackground(std::move(keys));
        co_await std::move(removing);
        ++ended;
    }

    mer::MemoryKvStore mem;
    int started = 0;
    int ended = 0;

private:
    rt::Clock& clock_;
};

rt::Task<void> settleThenMark(mer::DeskSync* desk, bool* settled) {
    auto settling = desk->settle();
    co_await std::move(settling);
    *settled = true;
}

TEST(DeskSettle, WaitsForTheRemovalOfWhatAReplayLetGo) {
    rt::FakeClock clock{rt::Instant::fromMicros(1767261600000000LL)};
    SlowRemovals kv(clock);
    mer::MemoryBlobStore blobs;
    FakeServer server;
    mer::DeskSync desk(
        blobs, kv,
        [&server](QByteArray m, QString p, std::optional<rt::Json> b, mer::ApiHeaders h,
                  std::optional<mer::ApiQuery> q, std::optional<std::chrono::milliseconds> t) {
            return server.send(std::move(m), std::move(p), std::move(b), std::move(h), std::move(q), t);
        },
        [] { return std::optional<qint64>(7); }, clock, [] { return QStringLiteral("user-1"); });

    // More writes than the first stored array holds: the next one is emptied
    // by the replay, and removed after it.
    const int writes = mer::DeskQueue::kChunk + 8;
    server.down = true;
    for (int i = 0; i < writes; ++i) {
        try {
            run(desktest::send(desk, "POST", QStringLiteral("/shop/contacts"), J(R"({"name":"Ali"})"), std::nullopt));
        } catch (const mer::NetworkException&) {
        }
    }
    ASSERT_EQ(desk.waiting(), writes);
    server.down = false;
    run([](mer::DeskSync* d) -> rt::Task<void> { co_await d->flush(); }(&desk));
    ASSERT_EQ(desk.waiting(), 0);
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(kv.started, 1) << "the replay let nothing go";
    ASSERT_EQ(kv.ended, 0);

    bool settled = false;
    rt::spawn(settleThenMark(&desk, &settled));
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(settled) << "settled with a removal still on its way";
    clock.advance(std::chrono::seconds(1));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(kv.ended, 1);
    EXPECT_TRUE(settled);
}

}  // namespace desk_settle_test
