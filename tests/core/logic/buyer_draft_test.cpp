// The buyer check draft: writes asked for one after the other land in that
// order, even on a store that finishes a later write before an earlier one.
#include "lib/core/buyer/buyer_draft.h"

#include "lib/core/storage/kv_store.h"
#include "runtime/clock.h"
#include "tests/support/elm_sim_link.h"

#include <gtest/gtest.h>

#include <deque>

namespace mer {
namespace {

// A store whose writes take the time of a script: the first write the longest.
class SlowKvStore final : public KvStore {
public:
    explicit SlowKvStore(rt::FakeClock& clock) : clock_(&clock) {}
    std::optional<QString> getString(const QString& key) const override { return inner_.getString(key); }
    rt::Task<void> setString(const QString& keyRef, const QString& valueRef) override {
        const QString key = keyRef, value = valueRef;  // the caller's may be gone after the wait
        const rt::Micros wait = delays.empty() ? rt::Micros(0) : delays.front();
        if (!delays.empty()) delays.pop_front();
        auto pause = clock_->delay(wait);
        co_await std::move(pause);
        auto storing = inner_.setString(key, value);
        co_await std::move(storing);
    }
    rt::Task<void> remove(const QString& key) override { return inner_.remove(key); }
    QStringList keys() const override { return inner_.keys(); }

    std::deque<rt::Micros> delays;

private:
    rt::FakeClock* clock_;
    MemoryKvStore inner_;
};

rt::Task<void> waitAll(std::vector<rt::SharedFuture<void>> writes) {
    for (const auto& w : writes) co_await w;
}

TEST(BuyerDraft, TheLastWriteAskedForIsTheOneKept) {
    rt::FakeClock clock;
    SlowKvStore kv(clock);
    kv.delays = {rt::milliseconds(300), rt::milliseconds(200), rt::milliseconds(10)};
    std::vector<rt::SharedFuture<void>> writes;
    for (const char* car : {"first", "second", "third"}) {
        BuyerCheck check;
        check.car = QString::fromLatin1(car);
        writes.push_back(saveBuyerDraft(kv, check));
    }
    EXPECT_FALSE(writes.back().isDone());
    sim::runFaked(clock, waitAll(writes));
    EXPECT_EQ(loadBuyerDraft(kv).car, "third");
}

TEST(BuyerDraft, AMissingOrUnreadableDraftGivesAFreshCheck) {
    MemoryKvStore kv;
    EXPECT_EQ(loadBuyerDraft(kv), BuyerCheck());
    rt::FakeClock clock;
    sim::runFaked(clock, kv.setString(QString::fromLatin1(kBuyerDraftKey), QStringLiteral("{not json")));
    EXPECT_EQ(loadBuyerDraft(kv), BuyerCheck());
    sim::runFaked(clock, kv.setString(QString::fromLatin1(kBuyerDraftKey), QStringLiteral(R"({"car":"Corolla","currency":""})")));
    EXPECT_EQ(loadBuyerDraft(kv).car, "Corolla");
    EXPECT_EQ(loadBuyerDraft(kv).currency, "IQD");
}

}  // namespace
}  // namespace mer
