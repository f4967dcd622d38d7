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
    fail();
}

rt::Task<void> ElmSimLink::writeBytes(QByteArray bytes) {
    if (!up_) throw mer::obd::ObdException(QStringLiteral("link_lost"));
    written_ += bytes;
    input_ += bytes;
    for (;;) {
        const auto end = input_.indexOf('\r');
        if (end < 0) break;
        const QString command = QString::fromLatin1(input_.left(end));
        input_.remove(0, end + 1);
        const SimExchange ex = adapter_.handle(command);
        if (ex.what == SimExchange::What::hang) continue;
        if (ex.what == SimExchange::What::drop) {
            // The adapter goes away as soon as the command is in.
            later(rt::Micros{0}, [this] { dropNow(); });
            break;
        }
        later(ex.delay, [this, b = ex.bytes] { deliver(b); });
    }
    co_return;
}

void ElmSimLink::later(rt::Micros delay, std::function<void()> fn) {
    const auto key = nextTimer_++;
    timers_.emplace(key, rt::Timer(clock(), delay, [this, key, fn = std::move(fn)] {
        auto it = timers_.find(key);
        if (it == timers_.end()) return;
        auto keep = fn;  // the timer entry goes before the work runs
        timers_.erase(it);
        keep();
    }));
}

void ElmSimLink::deliver(const QByteArray& bytes) {
    if (chunk_ <= 0) {
        receive(bytes);
        return;
    }
    for (qsizetype at = 0; at < bytes.size(); at += chunk_) receive(bytes.mid(at, chunk_));
}

}  // namespace mer::sim
