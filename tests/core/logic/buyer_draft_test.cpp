// The buyer check draft: saved on every change without waiting, the last
// draft asked for is the one the program's store keeps, also after a restart.
#include "lib/core/buyer/buyer_draft.h"

#include "lib/core/storage/kv_store.h"
#include "runtime/clock.h"
#include "tests/core/values/store_fixture.h"
#include "tests/support/elm_sim_link.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace mer {
namespace {

// The vector is taken by value so that the coroutine owns the futures while it is suspended; it
// ends only after each write in the list has finished.
rt::Task<void> waitAll(std::vector<rt::SharedFuture<void>> writes) {
    for (const auto& w : writes) co_await w;
}

TEST(BuyerDraft, TheLastDraftAskedForIsTheOneKept) {
    QTemporaryDir dir;
    values_test::PrefsOnDisk prefs(dir.filePath(QStringLiteral("prefs.sqlite")));
    {
        auto kv = prefs.open();
        std::vector<rt::SharedFuture<void>> writes;
        for (const char* car : {"first", "second", "third"}) {
            BuyerCheck check;
            check.car = QString::fromLatin1(car);
            writes.push_back(saveBuyerDraft(*kv, check));
        }
        // Read before the writes are awaited, so the newest draft must already be visible while
        // they may still be pending.
        EXPECT_EQ(loadBuyerDraft(*kv).car, "third");
        // The writes have to finish while the store is still open; the reopened one below can then
        // show what really reached the disk.
        values_test::run(waitAll(writes));
    }
    prefs.restart();
    auto reopened = prefs.open();
    EXPECT_EQ(loadBuyerDraft(*reopened).car, "third");
}

TEST(BuyerDraft, AMissingOrUnreadableDraftGivesAFreshCheck) {
    MemoryKvStore kv;
    EXPECT_EQ(loadBuyerDraft(kv), BuyerCheck());
    rt::FakeClock clock;
    sim::runFaked(clock, kv.setString(QString::fromLatin1(kBuyerDraftKey), QStringLiteral("{not json")));
    EXPECT_EQ(loadBuyerDraft(kv), BuyerCheck());
    // An empty currency falls back to IQD without costing the rest of the draft, unlike text that
    // is no JSON, which loses everything.
    sim::runFaked(clock, kv.setString(QString::fromLatin1(kBuyerDraftKey), QStringLiteral(R"({"car":"Corolla","currency":""})")));
    EXPECT_EQ(loadBuyerDraft(kv).car, "Corolla");
    EXPECT_EQ(loadBuyerDraft(kv).currency, "IQD");
}

}  // namespace
}  // namespace mer
