/*
 * Runs written commands through the simulated adapter one at a time and hands the answers back by
 * timer. Bytes become queued commands, pump() starts the next while busy_ is false, and the
 * answer's timer clears busy_ and pumps again. Delayed work sits in timers_, so clearing that map
 * cancels it. The shared gone_ flag outlives the link and shows whether a delivery destroyed it.
 */
#include "tests/support/elm_sim_link.h"

#include "lib/core/obd/link/obd_exception.h"

namespace mer::sim {

ElmSimLink::ElmSimLink(rt::Clock& clock, ElmSimAdapter& adapter) : StreamObdLink(clock), adapter_(adapter) {}

ElmSimLink::~ElmSimLink() {
    *gone_ = true;
    timers_.clear();
}

rt::Task<void> ElmSimLink::open() {
    ++opens_;
    up_ = true;
    input_.clear();
    queue_.clear();
    busy_ = false;
    attach([this, gone = gone_] {
        if (!*gone) timers_.clear();
    });
    co_return;
}

rt::Task<void> ElmSimLink::close() {
    ++closes_;
    up_ = false;
    detach();
    co_return;
}

void ElmSimLink::dropNow() {
    up_ = false;
    timers_.clear();
    queue_.clear();
    busy_ = false;
    fail();
}

rt::Task<void> ElmSimLink::writeBytes(QByteArray bytes) {
    if (!up_) throw mer::obd::ObdException(QStringLiteral("link_lost"));
    written_ += bytes;
    const SimInput::Taken taken = input_.take(bytes, busy_, adapter_.busyInput());
    if (taken.stops) {
        // The cancelled timer would have cleared busy_, so that is done here instead.
        timers_.erase(answering_);
        busy_ = false;
        const std::shared_ptr<bool> gone = gone_;
        answer("STOPPED\r\r>");
        if (*gone) co_return;
    }
    for (const QString& command : taken.commands) queue_.push_back(command);
    pump();
    co_return;
}

void ElmSimLink::pump() {
    while (up_ && !busy_ && !queue_.empty()) {
        const QString command = queue_.front();
        queue_.pop_front();
        const SimExchange ex = adapter_.handle(command);
        // A hang leaves busy_ false, so the next queued command is handled at once.
        if (ex.what == SimExchange::What::hang) continue;
        if (ex.what == SimExchange::What::drop) {
            // The adapter goes away as soon as the command is in.
            queue_.clear();
            later(rt::Micros{0}, [this] { dropNow(); });
            return;
        }
        busy_ = true;
        answering_ = later(ex.delay, [this, b = ex.bytes, stray = ex.strayPrompt, gone = gone_] {
            // Cleared before the answer goes out, so a command written in reaction to it does not
            // count as an interruption.
            busy_ = false;
            answer(b);
            if (*gone) return;  // the answer may have ended the link's owner, and the link
            // Does not set busy_, so the next command may start before this prompt arrives.
            if (stray) later(*stray, [this] { answer(">"); });
            pump();
        });
    }
}

void ElmSimLink::answer(const QByteArray& bytes) {
    if (transit_ <= rt::Micros{0}) {
        deliver(bytes);
        return;
    }
    later(transit_, [this, bytes] { deliver(bytes); });
}

std::uint64_t ElmSimLink::later(rt::Micros delay, std::function<void()> fn) {
    const auto key = nextTimer_++;
    timers_.emplace(key, rt::Timer(clock(), delay, [this, key, fn = std::move(fn)] {
        auto it = timers_.find(key);
        if (it == timers_.end()) return;
        // Erasing the entry destroys the running lambda and its fn, hence the copy.
        auto keep = fn;  // the timer entry goes before the work runs
        timers_.erase(it);
        keep();
    }));
    return key;
}

// With chunk_ 4, ten bytes arrive as 4, 4 and 2; zero or less delivers them whole.
void ElmSimLink::deliver(const QByteArray& bytes) {
    if (chunk_ <= 0) {
        receive(bytes);
        return;
    }
    const std::shared_ptr<bool> gone = gone_;
    for (qsizetype at = 0; at < bytes.size() && !*gone; at += chunk_) receive(bytes.mid(at, chunk_));
}

}  // namespace mer::sim
