/*
 * Carries live rows from the page to the service while keeping a stored copy until they are
 * accepted. start() opens a session and ties a fresh outbox to its key; poll() then adds rows, and
 * a repeating timer calls flush(), which sends the oldest batch and drops what the answer's lastT
 * covers. finish() drains the outbox and sends the end mark, while leave() does the closing work
 * in the background. Both release the hold on the key, and rows that could not be delivered stay
 * stored for the desk's live flush.
 */
#include "lib/core/desk/live_send.h"

#include "lib/core/desk/job_calls.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/storage/kv_store.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace mer {

// Held by shared pointer so that a running write keeps it alive after the outbox itself is
// replaced or destroyed. Copies of a LiveOutbox share one State. The store is a plain pointer and
// must outlive the writes.
struct LiveOutbox::State {
    std::vector<LiveRow> rows;
    KvStore* store = nullptr;
    QString key;
    // Set by save() and cleared when a write takes its snapshot; still set after a write, it means
    // there is newer content to store.
    bool again = false;
    // What to leave stored before the store is detached (empty: the key goes).
    std::optional<std::vector<LiveRow>> last;
    rt::SharedFuture<void> writer;
    bool writing() const { return writer.valid() && !writer.isDone(); }
};

LiveOutbox::LiveOutbox() : s_(std::make_shared<State>()) {}

// The trim loops because keepIn can leave more than 600 rows held, so one add may have to remove
// several.
void LiveOutbox::add(LiveRow row) {
    s_->rows.push_back(std::move(row));
    while (s_->rows.size() > kHeld) s_->rows.erase(s_->rows.begin());
    save();
}

// The rows stay in the outbox, so a failed send loses nothing and the next call returns them
// again.
std::vector<LiveRow> LiveOutbox::next() const {
    const std::size_t n = std::min(kBatch, s_->rows.size());
    return {s_->rows.begin(), s_->rows.begin() + qsizetype(n)};
}

// With rows at 1000, 2000 and 3000 and a lastT of 2000, only the row at 3000 stays.
void LiveOutbox::taken(qint64 lastT) {
    std::erase_if(s_->rows, [lastT](const LiveRow& r) { return liveRowTime(r) <= lastT; });
    save();
}

void LiveOutbox::forget() {
    s_->rows.clear();
    if (!s_->store) return;
    // An empty list, unlike an unset one, tells the writer to remove the key and detach. Without a
    // store there is nothing to remove.
    s_->last = std::vector<LiveRow>();
    save();
}

void LiveOutbox::handOver() {
    if (!s_->store) {
        s_->rows.clear();
        return;
    }
    // The rows move into the final snapshot, so the outbox reads as empty at once even though the
    // write may still be waiting its turn.
    s_->last = std::move(s_->rows);
    s_->rows.clear();
    save();
}

// A held row wins over a stored one with the same time. Held 2000 and 3000 with stored 1000 and
// 2000 gives 1000, 2000, 3000, the stored rows first so that the oldest are sent first.
void LiveOutbox::keepIn(KvStore& store, QString key) {
    s_->store = &store;
    s_->key = std::move(key);
    std::set<qint64> heldTimes;
    for (const LiveRow& r : s_->rows) heldTimes.insert(liveRowTime(r));
    std::vector<LiveRow> front;
    for (LiveRow& r : restore(store, s_->key))
        if (!heldTimes.count(liveRowTime(r))) front.push_back(std::move(r));
    s_->rows.insert(s_->rows.begin(), std::make_move_iterator(front.begin()), std::make_move_iterator(front.end()));
    save();
}

std::vector<LiveRow> LiveOutbox::restore(const KvStore& store, const QString& key) {
    std::vector<LiveRow> rows;
    const std::optional<rt::Json> stored = store.getJson(key);
    if (!stored || !stored->is_array()) return rows;
    // Elements that are not lists are skipped before liveRowOf could throw on them, so one bad
    // entry does not cost the others.
    for (const rt::Json& e : *stored)
        if (e.is_array()) rows.push_back(liveRowOf(e));
    return rows;
}

std::size_t LiveOutbox::size() const { return s_->rows.size(); }
const std::vector<LiveRow>& LiveOutbox::rows() const { return s_->rows; }
bool LiveOutbox::saving() const { return s_->writing(); }

rt::Task<void> LiveOutbox::settled() const { return settling(s_); }

// Takes the state rather than the outbox, so the wait may outlast the outbox. It loops because a
// new writer may have started while the previous one was awaited.
rt::Task<void> LiveOutbox::settling(std::shared_ptr<State> s) {
    while (s->writing()) {
        const rt::SharedFuture<void> writer = s->writer;
        co_await writer;
    }
}

void LiveOutbox::save() {
    if (!s_->store) return;
    // The flag must be set before the check: a writer already running sees it after its current
    // write and goes round again, so a burst of changes costs one extra write.
    s_->again = true;
    if (!s_->writing()) s_->writer = rt::SharedFuture<void>::start(writing(s_));
}

rt::Task<void> LiveOutbox::writing(std::shared_ptr<State> s) {
    // One write in flight; what changed meanwhile is written once more after it.
    while (s->again && s->store) {
        s->again = false;
        KvStore* store = s->store;
        const QString key = s->key;
        const bool detach = s->last.has_value();
        // The key and rows are copied because both can change while the write is suspended.
        const std::vector<LiveRow> rows = detach ? *s->last : s->rows;
        // Detaching happens before the write suspends, so a later add() finds no store and cannot
        // overwrite the final content.
        if (detach) {
            s->last.reset();
            s->store = nullptr;
            s->key.clear();
        }
        try {
            if (rows.empty()) {
                auto t = store->remove(key);
                co_await std::move(t);
            } else {
                rt::Json list = rt::Json::array();
                for (const LiveRow& r : rows) list.push_back(liveRowJson(r));
                auto t = store->setJson(key, list);
                co_await std::move(t);
            }
        } catch (const std::exception&) {
            // The rows are still held; the next change writes them again.
        }
    }
}

// Wall readings of 10, 12, 5 and 6 seconds give 0, 2, 2 and 3: the step back adds nothing, and
// counting resumes from 5.
rt::Micros SteadyTime::at(rt::Instant now) {
    if (last_ && now > *last_) total_ += now - *last_;
    last_ = now;
    return total_;
}

std::shared_ptr<LiveRecording> LiveRecording::make(Deps deps) {
    if (!deps.clock || !deps.kv || !deps.start || !deps.send || !deps.key || !deps.hold || !deps.flushLive)
        throw std::invalid_argument("a live recording needs its clock, store, calls, key, hold and the desk's live flush");
    // The constructor is private, so make_shared cannot reach it. Shared ownership is required
    // because the coroutines call shared_from_this().
    return std::shared_ptr<LiveRecording>(new LiveRecording(std::move(deps)));
}

LiveRecording::~LiveRecording() = default;

void LiveRecording::changed() {
    if (onChange && !closed_) onChange();
}

// Reading the time also advances steady_, which is why this is not const.
rt::Micros LiveRecording::elapsed() { return steady_.at(d_.clock->now()) - startedAt_; }

rt::Task<void> LiveRecording::start(std::vector<LiveColumn> columns, QString moment) {
    auto self = shared_from_this();
    auto t = d_.start(deskKey(), columns, moment);
    LiveSession session = co_await std::move(t);
    // The page may have left while the start was pending; then no recording begins and no timer is
    // set.
    if (closed_) co_return;
    outbox_ = LiveOutbox();
    key_ = d_.key(session.id);
    outbox_.keepIn(*d_.kv, key_);
    // The hold keeps the desk's live flush off this key while the recording sends the same rows
    // itself.
    d_.hold(key_, true);
    session_ = std::move(session);
    if (session_->columns.empty()) session_->columns = std::move(columns);
    recording_ = true;
    ended_.reset();
    undelivered_ = false;
    sent_ = 0;
    startedAt_ = steady_.at(d_.clock->now());
    lastRowAt_.reset();
    // The recording owns the timer, so a strong pointer in its callback would keep the recording
    // alive in a cycle.
    std::weak_ptr<LiveRecording> weak = self;
    sendTimer_ = rt::Timer(
        *d_.clock, kSendEvery,
        [weak] {
            if (auto me = weak.lock()) rt::spawn(me->flush(false));
        },
        true);
    changed();
}

// The row begins with whole milliseconds since the start, so 2,350,700 microseconds become 2350.
// Missing values are filled with none and surplus ones ignored, so a row has one entry per column
// after its time.
void LiveRecording::poll(const std::vector<std::optional<double>>& values) {
    if (!recording_ || !session_ || closed_) return;
    const rt::Micros now = steady_.at(d_.clock->now());
    if (!lastRowAt_ || now - *lastRowAt_ >= kRowEvery) {
        lastRowAt_ = now;
        LiveRow row{double((now - startedAt_).count() / 1000)};
        for (std::size_t i = 0; i < session_->columns.size(); ++i) row.push_back(i < values.size() ? values[i] : std::nullopt);
        outbox_.add(std::move(row));
    }
    // Later polls may reach this again before the end; finish() returns at once while finishing_
    // is set.
    if (now - startedAt_ >= kLimit) rt::spawn(finish(QStringLiteral("time")));
    changed();
}

rt::Task<void> LiveRecording::flush(bool last) {
    auto self = shared_from_this();
    if (!session_) co_return;
    // Ordinary sends never overlap. A last one goes out regardless, even with no rows, because it
    // carries the end mark.
    if (sending_ && !last) co_return;
    std::vector<LiveRow> rows = outbox_.next();
    if (rows.empty() && !last) co_return;
    sending_ = true;
    const qint64 session = session_->id;
    try {
        auto t = d_.send(session, std::move(rows), last);
        const LiveTaken answer = co_await std::move(t);
        outbox_.taken(answer.lastT);
        if (last || answer.ended) outbox_.forget();
        if (last) undelivered_ = false;
        sent_ += answer.taken;
        offline_ = false;
        if (answer.ended && recording_) this->end(LiveEnd{.why = answer.why.value_or(QStringLiteral("stopped"))});
    } catch (const NetworkException&) {
        offline_ = true;
        if (last) undelivered_ = true;
    } catch (const ApiException& e) {
        const int status = e.status();
        // Being throttled does not count as offline; the rows stay held for a later flush.
        if (status == 429) {
            if (last) undelivered_ = true;
        } else if (status >= 500) {
            offline_ = true;
            if (last) undelivered_ = true;
        } else if (!recording_) {
            // Already ended: nothing more to say.
        } else if (status == 403 || status == 404) {
            // undelivered_ is normally false here, so end() discards the rows instead of storing
            // them for a service that refused them.
            this->end(LiveEnd{.gone = true});
        } else {
            this->end(LiveEnd{.refusal = std::current_exception()});
        }
    }
    sending_ = false;
    changed();
}

rt::Task<void> LiveRecording::finish(std::optional<QString> why) {
    auto self = shared_from_this();
    if (!recording_ || finishing_) co_return;
    finishing_ = true;
    sendTimer_.cancel();
    // With 150 rows held, two ordinary batches of 60 go first and the last 30 travel with the end
    // mark. If a round does not shrink the outbox, the loop stops, or it would spin forever while
    // offline.
    while (outbox_.size() > LiveOutbox::kBatch) {
        const std::size_t before = outbox_.size();
        auto t = flush(false);
        co_await std::move(t);
        if (outbox_.size() >= before) break;
    }
    // Checked again because an answer during the loop may already have ended the recording.
    if (recording_) {
        auto t = flush(true);
        co_await std::move(t);
    }
    finishing_ = false;
    if (recording_) end(LiveEnd{.why = why.value_or(QStringLiteral("stopped"))});
}

// The outbox is settled before the hold is released, since from then on the desk's live flush may
// work on the key.
void LiveRecording::end(LiveEnd why) {
    sendTimer_.cancel();
    // Rows a last send could not deliver stay stored for the desk's live flush.
    if (undelivered_)
        outbox_.handOver();
    else
        outbox_.forget();
    if (!key_.isEmpty()) d_.hold(key_, false);
    recording_ = false;
    ended_ = std::move(why);
    changed();
}

void LiveRecording::leave() {
    if (closed_) return;
    closed_ = true;
    onChange = nullptr;
    sendTimer_.cancel();
    // Passing a shared pointer keeps the recording alive until its background work is done.
    if (recording_ && session_) rt::spawn(leaving(shared_from_this()));
}

rt::Task<void> LiveRecording::leaving(std::shared_ptr<LiveRecording> self) {
    self->recording_ = false;
    if (!self->key_.isEmpty()) self->d_.hold(self->key_, false);
    // One request carries at most 60 rows, so 61 or more go through the store instead.
    if (self->outbox_.size() > LiveOutbox::kBatch) {
        // The rows are stored under the key: the desk's live flush sends them
        // in batches with "end" on the last.
        self->outbox_.handOver();
        // The write must have landed before the flush is called, or the flush would not find these
        // rows.
        auto stored = self->outbox_.settled();
        co_await std::move(stored);
        try {
            auto t = self->d_.flushLive();
            co_await std::move(t);
        } catch (const std::exception&) {
        }
        co_return;
    }
    try {
        auto t = self->d_.send(self->session_->id, self->outbox_.next(), true);
        co_await std::move(t);
        self->outbox_.forget();
    } catch (const std::exception&) {
        self->outbox_.handOver();  // stored: the desk's live flush sends them later
    }
}

}  // namespace mer
