// The desk side of the tests that kill the desk program: a small program with
// its stores on disk that queues writes while offline ("make"), or replays its
// queue against the loopback server until nothing is left ("replay"); the
// exactly-once test kills it with SIGKILL in the middle of a pass and starts
// it again. "lines" queues job lines offline, says so and waits to be killed;
// "edit" then changes or drops each of them, offline, and says how many
// changes were refused for want of the network.
//
//   desk_replay_child make   <server> <dir> <first> <count> [lines]   lines:
//       a new job, then lines on it only
//   desk_replay_child replay <server> <dir> <timeout ms> [blob n]   blob n: the
//       program stops itself with SIGKILL once the n-th blob of a desk page
//       it writes is on the disk (renamed into place), before the save that
//       wrote it commits
//   desk_replay_child probe  <server> <dir>   offline, drops every fourth
//       queued job line and changes the others, and says which were refused
//       for want of the network, which were dropped and which changed (by
//       their tags)
//   desk_replay_child cardlines <server> <dir> <job> <count>   reads the job's
//       card online (the desk keeps it), then queues lines on it offline
//   desk_replay_child card <server> <dir> <job>   offline, the job's card as the
//       desk shows it: the names of its lines, its total and the lines' sum
//   desk_replay_child lines  <server> <dir> <count> <lost>   lost 1: the first
//       line's sends time out (it may be on the service), 0: none leaves
//   desk_replay_child edit   <server> <dir> <count>
//   desk_replay_child droplines <server> <dir>   offline, drops every queued
//       job line and says how many drops needed the network, with the tags
//       of those lines
#include "lib/core/desk/offline/offline.h"
#include "tests/core/desk/desk_send.h"
#include "lib/core/service/api_client.h"
#include "lib/core/storage/blob_store.h"
#include "lib/core/storage/kv_store.h"
#include "plugins/preferences_plugin.h"
#include "runtime/channel.h"
#include "runtime/clock.h"
#include "runtime/http_client.h"
#include "runtime/task.h"

#include <QCoreApplication>
#include <QDir>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

struct Child {
    QString mode;
    QString server;
    QString dir;
    int first = 0;
    int count = 0;
    int timeoutMs = 300;
    bool lost = false;
    bool linesOnly = false;
    int killAtBlob = 0;  // 0: never
    qint64 job = 0;
};

// The blob store of the program, which stops the program with SIGKILL once
// the n-th blob of a desk page it writes is on the disk: after the blob's
// rename, before anything else of the save that wrote it.
class KillingBlobs final : public mer::BlobStore {
public:
    KillingBlobs(mer::BlobStore& inner, int at) : inner_(inner), at_(at) {}
    rt::Task<std::optional<QByteArray>> read(const QString& key) override { return inner_.read(key); }
    rt::Task<void> write(const QString& key, QByteArray bytes) override {
        const bool page = at_ > 0 && !bytes.isEmpty() && key.startsWith(u"desk-");
        auto t = inner_.write(key, std::move(bytes));
        co_await std::move(t);
        if (page && ++written_ == at_) std::raise(SIGKILL);
    }
    rt::Task<void> removePrefixed(QString prefix) override { return inner_.removePrefixed(std::move(prefix)); }

private:
    mer::BlobStore& inner_;
    const int at_;
    int written_ = 0;
};

// The tags of the writes, joined with commas.
QString joined(const QStringList& tags) { return tags.join(u','); }

// The queued line of number i: its temporary id, the first one being -1001.
QString linePath(int i) { return QStringLiteral("/shop/jobs/12/lines/%1").arg(-1001 - i); }

rt::Task<int> runChild(Child c) {
    QDir().mkpath(c.dir + QStringLiteral("/blobs"));
    auto prefs = std::make_shared<plugins::PreferencesPlugin>(c.dir + QStringLiteral("/prefs.sqlite"));
    prefs->registerWith(rt::ChannelRegistry::instance());
    auto opening = mer::PrefsKvStore::open();
    std::unique_ptr<mer::PrefsKvStore> kv = co_await std::move(opening);
    mer::FileBlobStore files(c.dir + QStringLiteral("/blobs"));
    KillingBlobs blobs(files, c.killAtBlob);
    auto http = rt::makeQtHttpClient(rt::Clock::system());
    mer::ApiClient::Config config;
    config.client = http.get();
    config.serverUrl = [s = c.server] { return s; };
    config.token = [] { return std::optional<QString>(QStringLiteral("token")); };
    config.locale = [] { return QStringLiteral("en"); };
    config.region = [] { return std::optional<QString>(); };
    config.timeout = std::chrono::milliseconds(c.timeoutMs);
    mer::ApiClient api(std::move(config));
    // Simulated time for the desk: a back-off period passes between rounds.
    rt::FakeClock clock(rt::Instant::fromMicros(1767261600000000LL));
    bool offline = c.mode != u"replay" && c.mode != u"cardlines";
    const auto limit = std::chrono::milliseconds(c.timeoutMs);
    const bool lost = c.lost;
    mer::DeskSync desk(
        blobs, *kv,
        [&api, &clock, &offline, limit, lost](QByteArray method, QString path, std::optional<rt::Json> body,
                                             mer::ApiHeaders headers, std::optional<mer::ApiQuery> query,
                                             std::optional<std::chrono::milliseconds> timeout) -> rt::Task<rt::Json> {
            if (offline) {
                // The first line's request went out and its answer never came.
                if (lost && body && body->value("name", "") == "l0")
                    throw mer::NetworkException(QStringLiteral("timeout"));
                throw mer::NetworkException(QStringLiteral("connection_refused"));
            }
            // The desk's time moves as the requests take real time.
            const auto started = std::chrono::steady_clock::now();
            auto moved = [&clock, started] {
                clock.advance(std::chrono::duration_cast<rt::Micros>(std::chrono::steady_clock::now() - started));
            };
            const auto t = std::min(timeout.value_or(limit), limit);
            auto sending = api.direct(std::move(method), std::move(path), std::move(body), std::move(query),
                                      std::move(headers), t);
            try {
                rt::Json answer = co_await std::move(sending);
                moved();
                co_return answer;
            } catch (...) {
                moved();
                throw;
            }
        },
        [] { return std::optional<qint64>(7); }, clock, [] { return QStringLiteral("bench-user"); });

    if (c.mode == u"lines") {
        for (int i = 0; i < c.count; ++i) {
            try {
                auto t = desktest::send(desk, "POST", QStringLiteral("/shop/jobs/12/lines"),
                                   rt::Json{{"name", "l" + std::to_string(i)}, {"qty", 1}, {"price", 5}}, std::nullopt);
                co_await std::move(t);
            } catch (const mer::NetworkException&) {
            }
        }
        // Killed from here on, with nothing more written.
        std::printf("queued=%d\n", desk.waiting());
        std::fflush(stdout);
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }
    if (c.mode == u"edit") {
        int edited = 0, refused = 0;
        for (int i = 0; i < c.count; ++i) {
            const bool drop = i % 2 == 0;
            try {
                auto t = desktest::send(desk, drop ? "DELETE" : "POST", linePath(i), rt::Json{{"qty", 3}}, std::nullopt);
                co_await std::move(t);
                ++edited;
            } catch (const mer::DeskNeedsNet&) {
                ++refused;
            } catch (const mer::DeskQueued&) {
                ++edited;  // changed and saved; no page to show for it
            }
        }
        int three = 0;
        for (const auto& w : desk.items()) three += w.body.value("qty", 0) == 3 ? 1 : 0;
        std::printf("edited=%d refused=%d left=%d qty3=%d\n", edited, refused, int(desk.items().size()), three);
        co_return 0;
    }

    if (c.mode == u"droplines") {
        int dropped = 0, refused = 0;
        QString tags;
        for (const auto& w : desk.items()) {
            if (w.kind != u"job.line" || !w.temp) continue;
            try {
                auto t = desktest::send(desk, "DELETE", w.path + u'/' + QString::number(*w.temp), rt::Json::object(),
                                   std::nullopt);
                co_await std::move(t);
                ++dropped;
            } catch (const mer::DeskNeedsNet&) {
                ++refused;
                if (!tags.isEmpty()) tags += u',';
                tags += QString::fromStdString(w.body.value("tag", ""));
            } catch (const mer::DeskQueued&) {
                ++dropped;
            }
        }
        std::printf("dropped=%d refused=%d tags=%s\n", dropped, refused, tags.toUtf8().constData());
        co_return 0;
    }

    if (c.mode == u"probe") {
        QStringList refused, dropped, changed;
        int i = 0;
        for (const auto& w : desk.items()) {
            if (w.kind != u"job.line" || !w.temp) continue;
            const QString tag = QString::fromStdString(w.body.value("tag", ""));
            const bool drop = i++ % 4 == 0;
            try {
                auto t = desktest::send(desk, drop ? "DELETE" : "POST", w.path + u'/' + QString::number(*w.temp),
                                   drop ? rt::Json::object() : rt::Json{{"qty", 2}}, std::nullopt);
                co_await std::move(t);
            } catch (const mer::DeskNeedsNet&) {
                refused << tag;
                continue;
            } catch (const mer::DeskQueued&) {
            }
            (drop ? dropped : changed) << tag;
        }
        std::printf("refused=%s dropped=%s changed=%s\n", joined(refused).toUtf8().constData(),
                    joined(dropped).toUtf8().constData(), joined(changed).toUtf8().constData());
        co_return 0;
    }

    const QString card = QStringLiteral("/shop/jobs/%1/card").arg(c.job);
    if (c.mode == u"cardlines") {
        // Online, the card is read and kept; then the lines wait offline.
        auto reading = desktest::send(desk, "GET", card, std::nullopt, std::nullopt);
        co_await std::move(reading);
        offline = true;
        for (int i = 0; i < c.count; ++i) {
            try {
                auto t = desktest::send(desk, "POST", QStringLiteral("/shop/jobs/%1/lines").arg(c.job),
                                   rt::Json{{"name", "n" + std::to_string(i)}, {"qty", 1}, {"price", 5}}, std::nullopt);
                co_await std::move(t);
            } catch (const mer::NetworkException&) {
            }
        }
        auto settling = desk.settle();
        co_await std::move(settling);
        std::printf("queued=%d\n", desk.waiting());
        co_return 0;
    }
    if (c.mode == u"card") {
        auto reading = desktest::send(desk, "GET", card, std::nullopt, std::nullopt);
        const rt::Json shown = co_await std::move(reading);
        QStringList names;
        qint64 sum = 0;
        for (const auto& l : shown.value("lines", rt::Json::array())) {
            // A queued line's name carries the provisional word after a space.
            const QString name = QString::fromStdString(l.value("name", ""));
            names << name.section(u' ', 0, 0);
            sum += l.value("total", qint64(0));
        }
        const qint64 total = shown.value("money", rt::Json::object()).value("total", qint64(-1));
        std::printf("total=%lld sum=%lld names=%s\n", static_cast<long long>(total), static_cast<long long>(sum),
                    joined(names).toUtf8().constData());
        co_return 0;
    }

    if (c.mode == u"make") {
        qint64 jobTemp = 0;
        for (int i = c.first; i < c.first + c.count; ++i) {
            const std::string tag = "t" + std::to_string(i);
            QString path;
            rt::Json body{{"tag", tag}};
            switch (c.linesOnly ? std::min(i - c.first, 1) : (i - c.first) % 5) {
            case 0: path = QStringLiteral("/shop/jobs"); body["car"] = "Kia"; break;
            case 1: path = QStringLiteral("/shop/jobs/%1/lines").arg(jobTemp); body["name"] = "oil"; body["price"] = 5; break;
            case 2: path = QStringLiteral("/shop/docs/%1/pay").arg(jobTemp); body["amount"] = 5; break;
            case 3: path = QStringLiteral("/shop/sell"); body["lines"] = rt::Json::array(); break;
            default: path = QStringLiteral("/shop/contacts"); body["name"] = "Ali"; break;
            }
            try {
                auto t = desktest::send(desk, "POST", path, body, std::nullopt);
                co_await std::move(t);
            } catch (const mer::NetworkException&) {
            }
            if (i == c.first || (!c.linesOnly && (i - c.first) % 5 == 0)) jobTemp = *desk.items().back().temp;
            clock.advance(std::chrono::milliseconds(1));
        }
        auto settling = desk.settle();
        co_await std::move(settling);
        std::printf("queued=%d\n", desk.waiting());
        co_return 0;
    }
    // Replay until the queue is empty.
    for (int round = 0; round < 100000; ++round) {
        if (desk.waiting() == 0) break;
        auto pass = desk.flush();
        try {
            co_await pass;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "pass failed: %s\n", e.what());
        }
        clock.advance(std::chrono::minutes(10));
    }
    auto settling = desk.settle();
    co_await std::move(settling);
    const int left = int(desk.items().size());
    std::printf("left=%d refused=%d\n", left, desk.refused());
    std::fflush(stdout);
    co_return left == 0 ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr,
                     "usage: desk_replay_child make|replay|lines|edit|droplines|probe|cardlines|card <server> <dir> ...\n");
        return 2;
    }
    Child c;
    c.mode = args[1];
    c.server = args[2];
    c.dir = args[3];
    if (c.mode == u"make") {
        if (args.size() < 6) return 2;
        c.first = args[4].toInt();
        c.count = args[5].toInt();
        c.linesOnly = args.size() > 6 && args[6] == u"lines";
    } else if (c.mode == u"cardlines") {
        if (args.size() < 6) return 2;
        c.job = args[4].toLongLong();
        c.count = args[5].toInt();
    } else if (c.mode == u"card") {
        if (args.size() < 5) return 2;
        c.job = args[4].toLongLong();
    } else if (c.mode == u"probe") {
        // nothing more to read
    } else if (c.mode == u"lines") {
        if (args.size() < 6) return 2;
        c.count = args[4].toInt();
        c.lost = args[5] == u"1";
    } else if (c.mode == u"edit") {
        if (args.size() < 5) return 2;
        c.count = args[4].toInt();
    } else if (c.mode == u"droplines") {
        // nothing more to read
    } else {
        if (args.size() < 5) return 2;
        c.timeoutMs = args[4].toInt();
        if (args.size() > 6 && args[5] == u"blob") c.killAtBlob = args[6].toInt();
    }
    try {
        return rt::waitFor(runChild(c));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 2;
    }
}
