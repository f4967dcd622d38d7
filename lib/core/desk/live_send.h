#pragma once
// Sending a live-data session: the outbox of rows not yet accepted (kept in
// memory and mirrored under the session's key, one store write in flight and
// the rest coalesced), and the recording that owns it. The recording outlives
// the page that started it: a page that closes hands it its last rows, and
// its sends and saves go on to their end.
#include "lib/core/desk/live.h"
#include "runtime/clock.h"
#include "runtime/instant.h"
#include "runtime/task.h"

#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace mer {

class KvStore;

class LiveOutbox {
public:
    static constexpr std::size_t kBatch = 60;
    static constexpr std::size_t kHeld = 600;

    LiveOutbox();
    // Appends; beyond 600 rows the oldest go.
    void add(LiveRow row);
    // A copy of the (at most 60) oldest rows.
    std::vector<LiveRow> next() const;
    // Drops every row whose time is at most `lastT`.
    void taken(qint64 lastT);
    // Empties the outbox, detaches the store and removes the key.
    void forget();
    // Empties the outbox and detaches the store, leaving what is stored for
    // the desk's live flush.
    void handOver();
    // Attaches the store; stored rows whose time no held row has go in front.
    void keepIn(KvStore& store, QString key);
    // The rows stored under `key` (lists only; non-numbers read as none).
    static std::vector<LiveRow> restore(const KvStore& store, const QString& key);

    std::size_t size() const;
    const std::vector<LiveRow>& rows() const;
    // True while a store write is in flight.
    bool saving() const;
    // Completes once every write asked for so far has landed.
    rt::Task<void> settled() const;

private:
    struct State;
    void save();
    static rt::Task<void> writing(std::shared_ptr<State> s);
    static rt::Task<void> settling(std::shared_ptr<State> s);
    std::shared_ptr<State> s_;
};

// A clock that never runs backwards: a wall clock stepping back adds nothing,
// and time goes on from the new reading.
class SteadyTime {
public:
    // The monotonic time at the wall time `now`.
    rt::Micros at(rt::Instant now);

private:
    std::optional<rt::Instant> last_;
    rt::Micros total_{0};
};

// Why a recording ended.
struct LiveEnd {
    std::optional<QString> why;  // "time", "size", "new", "stopped"
    bool gone = false;            // the job is no longer the staff member's (403, 404)
    std::exception_ptr refusal;   // another refusal, to be said in its own words
};

class LiveRecording : public std::enable_shared_from_this<LiveRecording> {
public:
    using StartFn = std::function<rt::Task<LiveSession>(QString clientKey, std::vector<LiveColumn> columns, QString moment)>;
    using SendFn = std::function<rt::Task<LiveTaken>(qint64 session, std::vector<LiveRow> rows, bool end)>;
    // Every one must be given: make() refuses a missing one (std::invalid_argument).
    struct Deps {
        rt::Clock* clock = nullptr;
        KvStore* kv = nullptr;
        StartFn start;
        SendFn send;
        std::function<QString(qint64 session)> key;  // the session's store key
        std::function<void(QString key, bool held)> hold;  // tells the desk's live flush to leave the key alone
        std::function<rt::Task<void>()> flushLive;  // the desk's live flush
    };
    static constexpr rt::Micros kRowEvery = rt::seconds(1);
    static constexpr rt::Micros kSendEvery = rt::milliseconds(1500);
    static constexpr rt::Micros kLimit = rt::seconds(1200);

    static std::shared_ptr<LiveRecording> make(Deps deps);
    ~LiveRecording();

    // Called after every change the page shows.
    std::function<void()> onChange;

    // Starts a session (a fresh client key each time). Raises what the start raises.
    rt::Task<void> start(std::vector<LiveColumn> columns, QString moment);
    // Writes a row of the latest values (one per column, or none) when
    // recording and a second has passed since the last row; then, at the time
    // limit, finishes with "time".
    void poll(const std::vector<std::optional<double>>& values);
    // One batch; `end` marks the session's last.
    rt::Task<void> flush(bool last = false);
    // Stops: sends what is held (with "end" on the last batch) and ends.
    rt::Task<void> finish(std::optional<QString> why);
    // The page is gone: the held rows go to the service (or to the desk's live
    // flush when more than a batch is held) in the background.
    void leave();

    bool recording() const { return recording_; }
    bool offline() const { return offline_; }
    bool sending() const { return sending_; }
    qint64 sent() const { return sent_; }
    std::size_t held() const { return outbox_.size(); }
    const std::optional<LiveSession>& session() const { return session_; }
    const std::optional<LiveEnd>& ended() const { return ended_; }
    // Monotonic time since the session began.
    rt::Micros elapsed();
    const LiveOutbox& outbox() const { return outbox_; }

private:
    explicit LiveRecording(Deps deps) : d_(std::move(deps)) {}
    void changed();
    void end(LiveEnd why);
    static rt::Task<void> leaving(std::shared_ptr<LiveRecording> self);

    Deps d_;
    SteadyTime steady_;
    LiveOutbox outbox_;
    std::optional<LiveSession> session_;
    std::optional<LiveEnd> ended_;
    QString key_;
    bool recording_ = false, offline_ = false, sending_ = false, closed_ = false, finishing_ = false;
    bool undelivered_ = false;  // the last end send did not reach the service
    qint64 sent_ = 0;
    rt::Micros startedAt_{0};
    std::optional<rt::Micros> lastRowAt_;
    rt::Timer sendTimer_;
};

}  // namespace mer
