#include "lib/core/storage/kv_store.h"
#include "runtime/worker.h"
#include "tests/core/values/store_fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

namespace {

using rt::Json;
using values_test::PrefsOnDisk;
using values_test::run;

// The contract every KvStore keeps, run on the store in memory and on the
// SQLite-backed store of the program.
class KvContract : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (std::string(GetParam()) == "prefs") {
            ASSERT_TRUE(dir_.isValid());
            prefs_ = std::make_unique<PrefsOnDisk>(dir_.filePath("preferences.sqlite"));
            store_ = prefs_->open();
        } else {
            store_ = std::make_unique<mer::MemoryKvStore>();
        }
    }
    void TearDown() override {
        store_.reset();
        prefs_.reset();
    }
    QTemporaryDir dir_;
    std::unique_ptr<PrefsOnDisk> prefs_;
    std::unique_ptr<mer::KvStore> store_;
};

TEST_P(KvContract, StringsRoundTripAndKeysAreListed) {
    mer::KvStore& s = *store_;
    EXPECT_EQ(s.getString("prefs.missing"), std::nullopt);
    run(s.setString("prefs.b", "1"));
    run(s.setString("prefs.a", ""));
    run(s.setString("records.v1", QString::fromUtf8("سلام 🚗")));
    EXPECT_EQ(s.getString("prefs.b"), "1");
    EXPECT_EQ(s.getString("prefs.a"), "");  // an empty text is a value, not an absence
    EXPECT_EQ(s.getString("records.v1"), QString::fromUtf8("سلام 🚗"));
    EXPECT_EQ(s.keys(), (QStringList{"prefs.a", "prefs.b", "records.v1"}));
    run(s.setString("prefs.b", "0"));
    run(s.remove("prefs.a"));
    run(s.remove("prefs.never"));
    EXPECT_EQ(s.getString("prefs.b"), "0");
    EXPECT_EQ(s.getString("prefs.a"), std::nullopt);
    EXPECT_EQ(s.keys(), (QStringList{"prefs.b", "records.v1"}));
}

TEST_P(KvContract, JsonValuesDecodeOrReadAsNone) {
    mer::KvStore& s = *store_;
    struct Case {
        std::string stored;
        std::optional<Json> expected;
    };
    const Case cases[] = {
        {"not json", std::nullopt},
        {"{\"a\":", std::nullopt},
        {"null", std::nullopt},
        {"[]", Json::array()},
        {"\"text\"", Json("text")},
        {"7", Json(7)},
        {std::string(600, '[') + std::string(600, ']'), std::nullopt},  // beyond the depth bound
    };
    for (const auto& c : cases) {
        run(s.setString("state.x", QString::fromStdString(c.stored)));
        EXPECT_EQ(s.getJson("state.x"), c.expected) << c.stored;
    }
    EXPECT_EQ(s.getJson("state.absent"), std::nullopt);

    const Json map = rt::parseJson(std::string_view(R"({"z":7,"a":7.0,"list":[1,"x",null,{"k":false}],"t":"é"})"));
    run(s.setJson("garage.items", map));
    const auto back = s.getJson("garage.items");
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, map);
    EXPECT_EQ(rt::dumpJson(*back), rt::dumpJson(map));  // key order and 7 versus 7.0 survive
    EXPECT_EQ(s.getString("garage.items"), rt::dumpJsonText(map));

    // A value JSON cannot carry fails before anything is written.
    EXPECT_THROW(run(s.setJson("garage.items", Json::array({std::nan("")}))), rt::JsonError);
    EXPECT_EQ(s.getJson("garage.items"), map);
}

INSTANTIATE_TEST_SUITE_P(Stores, KvContract, ::testing::Values("memory", "prefs"));

TEST(KvStore, SetAllWritesOneAfterTheOtherInOrder) {
    mer::MemoryKvStore s;
    QStringList log;
    s.onWrite = [&](const QString& op, const QString& key) {
        log << op + " " + key;
        if (key == "fail") throw std::runtime_error("disk full");
    };
    run(s.setAll({{"c", "3"}, {"a", "1"}, {"b", "2"}}));
    EXPECT_EQ(log, (QStringList{"set c", "set a", "set b"}));
    log.clear();
    EXPECT_THROW(run(s.setAll({{"x", "1"}, {"fail", "2"}, {"y", "3"}})), std::runtime_error);
    EXPECT_EQ(log, (QStringList{"set x", "set fail"}));
    EXPECT_EQ(s.getString("x"), "1");
    EXPECT_EQ(s.getString("y"), std::nullopt);
}

TEST(PrefsKvStore, SurvivesARestartWithLargeValues) {
    QTemporaryDir dir;
    PrefsOnDisk prefs(dir.filePath("sub/preferences.sqlite"));  // missing folders are made
    QString big;
    big.reserve(5 << 20);
    for (int i = 0; big.size() < (5 << 20); ++i) big += QString::number(i) + QString::fromUtf8(" ك,");
    const QString hostile = "'); DROP TABLE prefs; --";
    {
        auto s = prefs.open();
        run(s->setString("cache.big", big));
        run(s->setJson("garage.big", Json{{"text", rt::toUtf8(big + QString::fromUtf8(" 🚗"))}}));
        run(s->setString(hostile, hostile));
        run(s->setAll({{"desk.p1.a", "1"}, {"desk.p1.b", "2"}, {"desk.p1.a", "3"}}));
        run(s->setString("gone", "x"));
        run(s->remove("gone"));
    }
    prefs.restart();
    auto s = prefs.open();
    EXPECT_EQ(s->getString("cache.big"), big);
    // A JSON value is stored as its encoder's text.
    const Json bigJson{{"text", rt::toUtf8(big + QString::fromUtf8(" 🚗"))}};
    EXPECT_EQ(s->getJson("garage.big"), bigJson);
    EXPECT_EQ(s->getString("garage.big"), rt::dumpJsonText(bigJson));
    EXPECT_EQ(s->getString(hostile), hostile);
    EXPECT_EQ(s->getString("desk.p1.a"), "3");  // the later entry of one key wins
    EXPECT_EQ(s->getString("desk.p1.b"), "2");
    EXPECT_EQ(s->keys(), (QStringList{hostile, "cache.big", "desk.p1.a", "desk.p1.b", "garage.big"}));

    // One row per key, in a WAL-mode database.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir.filePath("sub/preferences.sqlite").toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM prefs", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 5);
    sqlite3_finalize(st);
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal");
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// Opening a store that was never written reads as empty and leaves nothing
// on disk; the first write creates the database, and a restart reads it.
TEST(PrefsKvStore, ReadingANewStoreCreatesNothingUntilTheFirstWrite) {
    QTemporaryDir dir;
    const QString path = dir.filePath("preferences.sqlite");
    PrefsOnDisk prefs(path);
    {
        auto s = prefs.open();
        EXPECT_TRUE(s->keys().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(path));
        run(s->setString("prefs.locale", "ar"));
        EXPECT_TRUE(QFileInfo::exists(path));
    }
    prefs.restart();
    EXPECT_EQ(prefs.open()->getString("prefs.locale"), "ar");
}

// What another connection reads of a key on disk.
std::optional<std::string> onDisk(const QString& path, const char* key) {
    sqlite3* db = nullptr;
    std::optional<std::string> out;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1", -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
            if (sqlite3_step(st) == SQLITE_ROW) out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

// A write, a batch and a removal are read back as soon as their call
// returns, before they are committed, and are on disk once they complete;
// the plug-in runs the calls in the order they were made, so a write issued
// after a read never runs before that read.
TEST(PrefsKvStore, AWriteIsReadAtOnceAndCommittedInTheOrderOfTheCalls) {
    QTemporaryDir dir;
    const QString path = dir.filePath("preferences.sqlite");
    PrefsOnDisk prefs(path);
    auto s = prefs.open();
    auto set = s->setString("prefs.locale", "ar");
    auto batch = s->setAll({{"a", "1"}, {"b", "2"}});
    auto removed = s->remove("a");
    EXPECT_EQ(s->getString("prefs.locale"), "ar");
    EXPECT_EQ(s->getString("a"), std::nullopt);
    EXPECT_EQ(s->getString("b"), "2");
    EXPECT_EQ(s->keys(), (QStringList{"b", "prefs.locale"}));
    run(std::move(set));
    run(std::move(batch));
    run(std::move(removed));
    EXPECT_EQ(onDisk(path, "prefs.locale"), "ar");
    EXPECT_EQ(onDisk(path, "b"), "2");
    EXPECT_EQ(onDisk(path, "a"), std::nullopt);

    auto reading = prefs.channel().invoke("getAll");
    auto later = s->setString("prefs.locale", "en");
    EXPECT_EQ(s->getString("prefs.locale"), "en");
    const Json all = values_test::wait(std::move(reading));
    EXPECT_EQ(all.value("prefs.locale", ""), "ar") << "the read ran first";
    run(std::move(later));
    EXPECT_EQ(onDisk(path, "prefs.locale"), "en");
}

namespace kv_store_failing {
// A plug-in stand-in that answers the store's calls in the order they were
// made, each after a turn of a thread of its own (so a call is still
// unanswered when the next is made), and fails every write that names "bad".
rt::Task<Json> answer(rt::SerialWorker* turns, QString method, Json args) {
    auto turn = turns->run<void>([] {});
    co_await turn;
    if (method == u"getAll") co_return Json{{"k", "0"}, {"bad.key", "kept"}};
    if (args.dump().find("bad") != std::string::npos) throw rt::ChannelException("io_error", "disk full");
    co_return Json();
}
}  // namespace kv_store_failing

// A write that fails leaves what the file holds in memory once it has been
// answered, unless a later write of the same key is still on its way (that
// one's value stays, and is put back in turn if it fails too).
TEST(PrefsKvStore, AFailedWritePutsBackWhatTheFileHolds) {
    rt::ChannelRegistry channels;
    rt::SerialWorker turns;
    channels.setHandler(QString::fromLatin1(plugins::PreferencesPlugin::kChannel),
                        [&turns](const QString& method, const Json& args) { return kv_store_failing::answer(&turns, method, args); });
    auto s = values_test::wait(mer::PrefsKvStore::open(rt::MethodChannel(QString::fromLatin1(plugins::PreferencesPlugin::kChannel), channels)));
    const auto fails = [](rt::Task<void> write) {
        try {
            run(std::move(write));
        } catch (const rt::ChannelException& e) {
            return e.code() == "io_error";
        }
        return false;
    };

    auto bad = s->setString("k", "bad");
    EXPECT_EQ(s->getString("k"), "bad");
    EXPECT_TRUE(fails(std::move(bad)));
    EXPECT_EQ(s->getString("k"), "0");

    bad = s->setString("k", "bad");
    auto after = s->setString("k", "3");
    EXPECT_TRUE(fails(std::move(bad)));
    EXPECT_EQ(s->getString("k"), "3") << "the later write is on its way";
    run(std::move(after));
    EXPECT_EQ(s->getString("k"), "3");

    auto stored = s->setString("k", "4");
    bad = s->setString("k", "bad");
    run(std::move(stored));
    EXPECT_TRUE(fails(std::move(bad)));
    EXPECT_EQ(s->getString("k"), "4");

    EXPECT_TRUE(fails(s->remove("bad.key")));
    EXPECT_EQ(s->getString("bad.key"), "kept");
    auto batch = s->setAll({{"k", "5"}, {"new", "bad"}});
    EXPECT_EQ(s->getString("new"), "bad");
    EXPECT_TRUE(fails(std::move(batch)));
    EXPECT_EQ(s->getString("k"), "4");
    EXPECT_EQ(s->getString("new"), std::nullopt);
    EXPECT_TRUE(fails(s->removeAllInBackground({"k", "bad.key"})));
    EXPECT_EQ(s->keys(), (QStringList{"bad.key", "k"}));
}

TEST(PrefsKvStore, AWriteAsideIsCommittedOnTheWorkerAndKeepsItsTurn) {
    QTemporaryDir dir;
    const QString path = dir.filePath("preferences.sqlite");
    PrefsOnDisk prefs(path);
    auto s = prefs.open();
    run(s->setString("a", "0"));
    // The caller goes on while the worker commits: nothing is stored yet
    // when the call returns.
    auto aside = s->setAllInBackground({{"a", "1"}, {"b", "2"}});
    EXPECT_FALSE(aside.isReady());
    // A write issued meanwhile waits its turn behind it.
    auto later = s->setString("a", "3");
    run(std::move(aside));
    EXPECT_EQ(onDisk(path, "b"), "2");
    EXPECT_EQ(s->getString("b"), "2");
    run(std::move(later));
    EXPECT_EQ(onDisk(path, "a"), "3");
    EXPECT_EQ(s->getString("a"), "3");
    // And a restart reads what was written aside.
    s.reset();
    prefs.restart();
    s = prefs.open();
    EXPECT_EQ(s->getString("b"), "2");
}

// While the worker commits (here held up by another program's lock on the
// database), a write, a read of the disk and a batch from the caller queue
// behind it at once instead of waiting for the commit, and keep their turn.
TEST(PrefsKvStore, TheCallerDoesNotWaitOnACommitTheWorkerIsMaking) {
    QTemporaryDir dir;
    const QString path = dir.filePath("preferences.sqlite");
    PrefsOnDisk prefs(path);
    auto s = prefs.open();
    run(s->setString("a", "0"));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    auto aside = s->setAllInBackground({{"a", "1"}, {"b", "2"}});
    QThread::msleep(150);  // the worker is in its commit, waiting for the lock
    // A caller that waited for the commit would never get past these calls:
    // the lock is let go below.
    auto later = s->setString("a", "3");
    auto read = prefs.channel().invoke("get", Json{{"key", "b"}});
    auto batch = s->setAll({{"c", "4"}});
    EXPECT_FALSE(later.isReady());
    EXPECT_FALSE(batch.isReady());

    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    run(std::move(aside));
    run(std::move(later));
    EXPECT_EQ(values_test::wait(std::move(read)), Json("2")) << "the read ran before the batch it follows";
    run(std::move(batch));
    EXPECT_EQ(onDisk(path, "a"), "3");
    EXPECT_EQ(onDisk(path, "c"), "4");
    EXPECT_EQ(s->getString("a"), "3");
}

// The plug-in ends while another program holds the database's lock and a
// write waits for it: the wait is cut short, the write fails, and the
// program can end; the other program's transaction is left alone.
TEST(PrefsKvStore, EndingUnderAnotherProgramsLockFailsTheWaitingWriteInsteadOfHanging) {
    QTemporaryDir dir;
    const QString path = dir.filePath("preferences.sqlite");
    auto prefs = std::make_unique<PrefsOnDisk>(path);
    auto s = prefs->open();
    run(s->setString("a", "0"));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    auto waiting = s->setString("a", "1");
    s.reset();
    prefs.reset();
    try {
        run(std::move(waiting));
        ADD_FAILURE() << "the write went through another program's lock";
    } catch (const rt::ChannelException& e) {
        EXPECT_EQ(e.code(), "io_error");
    }
    EXPECT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_EQ(onDisk(path, "a"), "0");
}

TEST(PrefsKvStore, RemovalsAsideAreOneCommitOnTheWorkerAndKeepTheirTurn) {
    QTemporaryDir dir;
    const QString path = dir.filePath("preferences.sqlite");
    PrefsOnDisk prefs(path);
    auto s = prefs.open();
    run(s->setAll({{"a", "1"}, {"b", "2"}, {"c", "3"}}));
    auto aside = s->removeAllInBackground({"a", "b"});
    EXPECT_FALSE(aside.isReady());
    // A write of a removed key issued meanwhile comes after the removal.
    auto later = s->setString("a", "4");
    run(std::move(aside));
    EXPECT_FALSE(onDisk(path, "b"));
    EXPECT_FALSE(s->getString("b"));
    run(std::move(later));
    EXPECT_EQ(onDisk(path, "a"), "4");
    EXPECT_EQ(s->getString("a"), "4");
    s.reset();
    prefs.restart();
    s = prefs.open();
    EXPECT_EQ(s->getString("a"), "4");
    EXPECT_FALSE(s->getString("b"));
    EXPECT_EQ(s->getString("c"), "3");
}

namespace kv_store_in_flight {
rt::Task<void> countWhenDone(rt::Task<void> write, int* done, int* failed) {
    try {
        co_await std::move(write);
    } catch (...) {
        ++*failed;
    }
    ++*done;
}
}  // namespace kv_store_in_flight

// Writes still in flight when the store and its plug-in go: each runs to its
// end on the database the plug-in's calls keep, nothing resumes into what was
// destroyed (the sanitizers watch), and a restart reads every write.
TEST(PrefsKvStore, WritesInFlightOutliveTheStoreAndThePlugin) {
    QTemporaryDir dir;
    const QString path = dir.filePath("preferences.sqlite");
    auto prefs = std::make_unique<PrefsOnDisk>(path);
    auto store = prefs->open();
    run(store->setString("gone", "x"));
    const QString big(200 << 10, QChar(u'b'));
    int done = 0;
    int failed = 0;
    int started = 0;
    for (int i = 0; i < 20; ++i, ++started)
        rt::spawn(kv_store_in_flight::countWhenDone(store->setString(QString("k%1").arg(i), i % 2 ? big : QString::number(i)), &done, &failed));
    rt::spawn(kv_store_in_flight::countWhenDone(store->setAll({{"all.a", "1"}, {"all.b", "2"}}), &done, &failed));
    rt::spawn(kv_store_in_flight::countWhenDone(store->remove("gone"), &done, &failed));
    started += 2;
    store.reset();
    prefs.reset();
    const QDeadlineTimer deadline(20000);
    while (done < started && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(1);
    }
    ASSERT_EQ(done, started);
    EXPECT_EQ(failed, 0);

    PrefsOnDisk again(path);
    auto s = again.open();
    for (int i = 0; i < 20; ++i) EXPECT_EQ(s->getString(QString("k%1").arg(i)), i % 2 ? big : QString::number(i)) << i;
    EXPECT_EQ(s->getString("all.b"), "2");
    EXPECT_EQ(s->getString("gone"), std::nullopt);
}

TEST(PrefsKvStore, PassesPluginFailuresOn) {
    // Nobody serves the channel.
    rt::ChannelRegistry nobody;
    try {
        values_test::wait(mer::PrefsKvStore::open(rt::MethodChannel(QString::fromLatin1(plugins::PreferencesPlugin::kChannel), nobody)));
        FAIL();
    } catch (const rt::ChannelException& e) {
        EXPECT_EQ(e.code(), "unavailable");
    }

    // The database cannot be made: its folder is a file.
    QTemporaryDir dir;
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    {
        PrefsOnDisk prefs(dir.filePath("file/preferences.sqlite"));
        try {
            prefs.open();
            FAIL();
        } catch (const rt::ChannelException& e) {
            EXPECT_EQ(e.code(), "io_error");
        }
    }

    // Calls the plug-in does not understand.
    PrefsOnDisk prefs(dir.filePath("ok.sqlite"));
    const rt::MethodChannel ch = prefs.channel();
    const struct {
        const char* method;
        Json args;
        const char* code;
    } cases[] = {
        {"set", Json{{"key", "k"}}, "bad_args"},
        {"set", Json{{"key", 1}, {"value", "v"}}, "bad_args"},
        {"setAll", Json{{"entries", Json::array({Json::array({"k"})})}}, "bad_args"},
        {"erase", Json::object(), "not_implemented"},
    };
    for (const auto& c : cases) {
        try {
            values_test::wait(ch.invoke(c.method, c.args));
            ADD_FAILURE() << c.method;
        } catch (const rt::ChannelException& e) {
            EXPECT_EQ(e.code(), c.code) << c.method;
        }
    }
    EXPECT_EQ(values_test::wait(ch.invoke("get", Json{{"key", "k"}})), Json());
    values_test::wait(ch.invoke("set", Json{{"key", "k"}, {"value", "v"}}));
    EXPECT_EQ(values_test::wait(ch.invoke("get", Json{{"key", "k"}})), Json("v"));
}

}  // namespace
