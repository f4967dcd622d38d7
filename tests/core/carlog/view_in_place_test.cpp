// A write of one entry places it in the store's sorted list where a whole
// sort would (ties in stored order), and a list a reader holds stays as it was.
#include "lib/core/carlog/expenses.h"
#include "lib/core/carlog/log_repo.h"
#include "lib/core/storage/kv_store.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QStringList>
#include <optional>
#include <memory>
#include <vector>

namespace view_in_place_test {

using namespace Qt::Literals::StringLiterals;

const QString kCar = u"v1"_s;

template <class Entry>
QStringList idsOf(const std::vector<Entry>& list) {
    QStringList out;
    for (const Entry& e : list) out.append(e.id);
    return out;
}

// The list a store read afresh from what is stored makes by a whole sort.
template <class Repo>
QStringList sortedAfresh(mer::KvStore& kv) {
    Repo fresh(kv);
    rt::waitFor(fresh.whenLoaded(kCar));
    return idsOf(fresh.live(kCar));
}

// A fixed walk of saves (new ids, dates moved, dates kept) and removes over
// few dates, so that most entries tie with others.
struct Walk {
    quint32 seed = 12345;
    int next(int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % quint32(n));
    }
};

mer::Expense expense(const QString& id, int day) {
    mer::Expense e;
    e.id = id;
    e.vehicleId = kCar;
    e.spentOn = QString::asprintf("2025-01-%02d", 1 + day);
    e.category = u"fuel"_s;
    e.amount = mer::Num(qint64(10));
    e.currency = u"IQD"_s;
    // Two in three with an odometer, so that entries of one day are ordered
    // by it too.
    const int n = int(qHash(id) % 60);
    if (n % 3) e.odometerKm = 1000 + n % 7;
    return e;
}

mer::LogEntry note(const QString& id, int day) {
    mer::LogEntry e;
    e.id = id;
    e.vehicleId = kCar;
    e.occurredAt = rt::Instant::fromMillis(qint64(day) * 86'400'000);
    e.title = u"a note"_s;
    e.rev = 1;  // known to the service: a delete leaves a tombstone
    return e;
}

// Runs the walk on a store: after every write its list equals a whole sort of
// what is stored, and every list handed out before still reads as it did.
template <class Repo, class Make, class Remove>
void walk(Make make, Remove remove) {
    mer::MemoryKvStore kv;
    Repo repo(kv);
    Walk w;
    // A long import first: sorted once, when next read.
    std::vector<decltype(make(QString(), 0))> seed;
    for (int i = 0; i < 60; ++i) seed.push_back(make(QString::asprintf("e%03d", i), w.next(4)));
    rt::waitFor(repo.saveAll(kCar, seed));
    ASSERT_EQ(idsOf(repo.live(kCar)), sortedAfresh<Repo>(kv));
    int made = 60;
    struct Held {
        std::shared_ptr<const std::vector<decltype(make(QString(), 0))>> list;
        QStringList ids;
    };
    std::vector<Held> held;
    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE(step);
        if (step % 7 == 0) {
            auto list = repo.snapshot(kCar);
            held.push_back({list, idsOf(*list)});
        }
        const QStringList now = idsOf(repo.live(kCar));
        const int what = w.next(10);
        if (what < 3 || now.isEmpty()) {
            rt::waitFor(repo.save(make(QString::asprintf("e%03d", made++), w.next(4))));
        } else if (what < 7) {
            rt::waitFor(repo.save(make(now[w.next(int(now.size()))], w.next(4))));
        } else {
            remove(repo, now[w.next(int(now.size()))]);
        }
        ASSERT_EQ(idsOf(repo.live(kCar)), sortedAfresh<Repo>(kv));
    }
    for (const Held& h : held) EXPECT_EQ(idsOf(*h.list), h.ids);
}

TEST(StoreViewInPlace, ExpensesKeepTheSortedOrderAndHeldLists) {
    walk<mer::ExpenseRepo>(expense, [](mer::ExpenseRepo& repo, const QString& id) {
        rt::waitFor(repo.remove(kCar, id));
    });
}

// Two fills of one day: the later (higher odometer) is listed first, as
// written and as read afresh; one without an odometer comes after both.
TEST(StoreViewInPlace, OneDaysFillsListTheHigherOdometerFirst) {
    mer::MemoryKvStore kv;
    mer::ExpenseRepo repo(kv);
    const auto fill = [](const char* id, const char* day, std::optional<qint64> km) {
        mer::Expense e = expense(QString::fromLatin1(id), 0);
        e.spentOn = QString::fromLatin1(day);
        e.odometerKm = km;
        return e;
    };
    rt::waitFor(repo.save(fill("morning", "2026-12-30", 61500)));
    rt::waitFor(repo.save(fill("older", "2026-12-29", 61200)));
    rt::waitFor(repo.save(fill("evening", "2026-12-30", 61800)));
    rt::waitFor(repo.save(fill("wash", "2026-12-30", std::nullopt)));
    const QStringList expected{u"evening"_s, u"morning"_s, u"wash"_s, u"older"_s};
    EXPECT_EQ(idsOf(repo.live(kCar)), expected);
    EXPECT_EQ(sortedAfresh<mer::ExpenseRepo>(kv), expected);
}

TEST(StoreViewInPlace, LogTombstonesLeaveTheListAndHeldListsStay) {
    walk<mer::LogRepo>(note, [](mer::LogRepo& repo, const QString& id) {
        rt::waitFor(repo.remove(kCar, id, rt::Instant::fromMillis(1)));
    });
}

// A read after a write sees it, even when the list was read just before.
TEST(StoreViewInPlace, AReadAfterAWriteSeesIt) {
    mer::MemoryKvStore kv;
    mer::ExpenseRepo repo(kv);
    rt::waitFor(repo.save(expense(u"a"_s, 1)));
    rt::waitFor(repo.save(expense(u"b"_s, 3)));
    EXPECT_EQ(idsOf(repo.live(kCar)), (QStringList{u"b"_s, u"a"_s}));
    const quint64 before = repo.version(kCar);
    rt::waitFor(repo.save(expense(u"a"_s, 5)));  // moved ahead of b
    EXPECT_NE(repo.version(kCar), before);
    EXPECT_EQ(idsOf(repo.live(kCar)), (QStringList{u"a"_s, u"b"_s}));
    EXPECT_EQ(repo.live(kCar).front().spentOn, u"2025-01-06"_s);
    rt::waitFor(repo.remove(kCar, u"b"_s));
    EXPECT_EQ(idsOf(repo.live(kCar)), QStringList{u"a"_s});
}

}  // namespace view_in_place_test
