#include "lib/core/obd/link/obd_link.h"

#include "lib/core/base/json_read.h"
#include "lib/core/obd/link/answer_lines.h"
#include "lib/core/obd/link/ble_serial.h"
#include "lib/core/obd/link/obd_exception.h"
#include "runtime/net.h"

#include <algorithm>
#include <coroutine>
#include <utility>

namespace mer::obd {

namespace obd_link_impl {

// A one-shot result that exactly one coroutine awaits.
template <typename T>
struct OneShot {
    bool done = false;
    T value{};
    std::exception_ptr error;
    std::coroutine_handle<> waiter;

    void succeed(T v) {
        if (settle(std::move(v))) resume();
    }
    void failWith(std::exception_ptr e) {
        if (done) return;
        error = std::move(e);
        done = true;
        resume();
    }
    // Records the result without resuming the waiter yet.
    bool settle(T v) {
        if (done) return false;
        value = std::move(v);
        done = true;
        return true;
    }
    void resume() {
        if (waiter) std::exchange(waiter, {}).resume();
    }
};

template <typename T>
struct OneShotAwaiter {
    std::shared_ptr<OneShot<T>> shot;
    bool await_ready() const noexcept { return shot->done; }
    void await_suspend(std::coroutine_handle<> h) { shot->waiter = h; }
    T await_resume() {
        if (shot->error) std::rethrow_exception(shot->error);
        return std::move(shot->value);
    }
};

ObdException linkLost() { return ObdException(QStringLiteral("link_lost")); }

// The commands after which the adapter echoes again: a reset, its defaults, echo on.
bool echoesAgain(const QString& command) {
    static const QStringList kEcho{QStringLiteral("ATZ"), QStringLiteral("ATWS"), QStringLiteral("ATD"),
                                   QStringLiteral("ATE1")};
    return kEcho.contains(commandKey(command));
}

// The adapter took the command that turns its echo off.
bool echoTurnedOff(const QString& command, const QString& answer) {
    return commandKey(command) == QLatin1String("ATE0") && answer.toUpper().contains(QLatin1String("OK"));
}

}  // namespace obd_link_impl

struct StreamObdLink::Pending : obd_link_impl::OneShot<QString> {};

// The catch-up's wait: true once nothing is owed, false after a quiet wait.
struct StreamObdLink::Drain : obd_link_impl::OneShot<bool> {
    rt::Micros quiet{0};
    rt::Timer timer;
};

bool adapterIdentity(const QString& answer) {
    const QString up = answer.toUpper();
    return up.contains(QLatin1String("ELM")) || up.contains(QLatin1String("STN")) || up.contains(QLatin1String("OBD"));
}

bool adapterStopped(const QString& answer) { return answer.trimmed().toUpper().endsWith(QLatin1String("STOPPED")); }

bool answeredByIdentity(const QString& command) {
    static const QStringList kIdentity{QStringLiteral("ATZ"), QStringLiteral("ATWS"), QStringLiteral("ATI"),
                                       QStringLiteral("AT@1"), QStringLiteral("STI"),  QStringLiteral("STDI")};
    return kIdentity.contains(commandKey(command));
}

StreamObdLink::StreamObdLink(rt::Clock& clock) : clock_(&clock) {}

StreamObdLink::~StreamObdLink() {
    live_.kill();
    if (cancel_) std::exchange(cancel_, {})();
}

bool StreamObdLink::outOfStep() const {
    return std::any_of(owed_.begin(), owed_.end(), [](const Owed& o) { return !o.request || o.request->done; });
}

rt::Task<QString> StreamObdLink::send(QString command, rt::Micros timeout) {
    using obd_link_impl::linkLost;
    if (closed_) throw linkLost();
    const rt::LiveToken alive = live_.token();
    const std::uint64_t turn = ++turns_;
    // A request still waiting gives way: it ends with its time-out, and its
    // prompt stays owed.
    for (Owed& o : owed_) o.request.reset();
    if (!owed_.empty()) {
        const bool ours = co_await catchUp(turn);
        if (!alive || closed_) throw linkLost();
        if (!ours) throw ObdException(QStringLiteral("timeout"), command);  // a later request took over
    }
    buffer_.clear();  // nothing is owed: what is left is nobody's
    if (obd_link_impl::echoesAgain(command)) echo_ = Echo::on;
    auto pending = std::make_shared<Pending>();
    owed_.push_back(Owed{command, false, false, pending});
    rt::Clock& clock = *clock_;
    try {
        co_await writeBytes((command + QLatin1Char('\r')).toLatin1());
    } catch (...) {
        // Never written: no prompt is owed to it.
        if (alive)
            owed_.erase(std::remove_if(owed_.begin(), owed_.end(), [&](const Owed& o) { return o.request == pending; }),
                        owed_.end());
        throw;
    }
    std::weak_ptr<Pending> weak = pending;
    rt::Timer limit(clock, timeout, [weak, command] {
        auto p = weak.lock();
        if (!p || p->done) return;
        // The adapter may still answer: its prompt stays owed to this command.
        p->failWith(std::make_exception_ptr(ObdException(QStringLiteral("timeout"), command)));
    });
    obd_link_impl::OneShotAwaiter<QString> answer{std::move(pending)};
    QString text = co_await answer;
    co_return text;
}

rt::Task<bool> StreamObdLink::catchUp(std::uint64_t turn) {
    const rt::LiveToken alive = live_.token();
    // What is owed may come on its own: a late answer, the rest of a stopped command.
    bool inStep = co_await drain(kLateGrace, turn);
    for (int tries = 0; !inStep; ++tries) {
        if (!alive || closed_) co_return true;  // the caller fails
        if (turns_ != turn) co_return false;
        if (tries == kResyncTries) {
            fail();
            throw ObdException(QStringLiteral("link_lost"), QStringLiteral("out of step"));
        }
        owed_.push_back(Owed{QString::fromLatin1(kResyncCommand), true, false, nullptr});
        resyncSince_ = true;
        co_await writeBytes(QByteArray(kResyncCommand) + '\r');
        if (!alive) co_return true;
        inStep = co_await drain(kResyncLimit, turn);
    }
    co_return turns_ == turn || !alive;
}

rt::Task<bool> StreamObdLink::drain(rt::Micros quiet, std::uint64_t turn) {
    if (owed_.empty()) co_return true;
    if (drain_ && !drain_->done) {
        // An earlier request's catch-up gives way; it ends at once.
        std::weak_ptr<Drain> earlier = drain_;
        drain_->timer = rt::Timer(*clock_, rt::Micros{0}, [earlier] {
            if (auto d = earlier.lock()) d->succeed(false);
        });
    }
    const rt::LiveToken alive = live_.token();
    auto waiting = std::make_shared<Drain>();
    waiting->quiet = quiet;
    std::weak_ptr<Drain> weak = waiting;
    waiting->timer = rt::Timer(*clock_, quiet, [weak] {
        if (auto d = weak.lock()) d->succeed(false);
    });
    drain_ = waiting;
    obd_link_impl::OneShotAwaiter<bool> drained{waiting};
    const bool settled = co_await drained;
    if (!alive) co_return true;
    if (drain_ == waiting) drain_.reset();
    if (settled) co_return true;
    if (turns_ != turn) co_return false;
    // Nothing came for the quiet wait: what may owe nothing owes nothing.
    while (!owed_.empty() && owed_.front().quietSettles) owed_.pop_front();
    co_return owed_.empty();
}

void StreamObdLink::settle(const QString& answer, std::vector<std::coroutine_handle<>>& wake) {
    auto deliver = [&wake, &answer](const std::shared_ptr<Pending>& request) {
        if (request && request->settle(answer) && request->waiter) wake.push_back(std::exchange(request->waiter, {}));
    };
    auto lose = [&wake](const std::shared_ptr<Pending>& request, const QString& command) {
        if (!request || request->done) return;
        request->error = std::make_exception_ptr(ObdException(QStringLiteral("timeout"), command));
        request->done = true;
        if (request->waiter) wake.push_back(std::exchange(request->waiter, {}));
    };
    // An echo once echo was seen off: the adapter reset itself.
    if (echo_ == Echo::off &&
        std::any_of(owed_.begin(), owed_.end(), [&](const Owed& o) { return echoesCommand(o.command, answer); }))
        adapterReset();
    if (adapterIdentity(answer)) {
        // The identity answers the first command that asks for it: what was
        // owed before that will not come any more.
        const auto asks = std::find_if(owed_.begin(), owed_.end(),
                                       [](const Owed& o) { return answeredByIdentity(o.command); });
        if (asks == owed_.end()) {
            // A resync's answer come late; with no resync since the last
            // answer, the banner of an adapter that reset itself. Once it
            // had been set up, nothing else says it: what it was given is
            // lost, and a command waiting for it ends as timed out.
            if (resyncSince_) return;
            if (echo_ == Echo::off) {
                for (const Owed& o : owed_) lose(o.request, o.command);
                owed_.clear();
            }
            adapterReset();
            return;
        }
        const bool earlier = !asks->resync;
        const Owed own = *asks;
        owed_.erase(owed_.begin(), asks + 1);
        seenEcho(own.command, answer);
        deliver(own.request);
        // A resync owed after it may have said this identity instead.
        if (earlier && !owed_.empty() && owed_.front().resync) owed_.front().quietSettles = true;
        return;
    }
    if (owed_.empty()) return;  // no command waits for it
    // Every command is answered with something: an empty text is a stray prompt's.
    if (withoutControlBytes(answer).trimmed().isEmpty()) return;
    if (adapterStopped(answer)) {
        // Input stopped the command before the one that came in: that input
        // may still be answered (its rest, "?") or may have been dropped.
        if (owed_.size() >= 2) {
            const Owed stopped = owed_.front();
            owed_.pop_front();
            deliver(stopped.request);
        } else {
            deliver(owed_.front().request);
            owed_.front().request.reset();
        }
        owed_.front().quietSettles = true;
        return;
    }
    // An answer of another request is not a waiting command's: it waits on
    // for its own, or times out.
    const Owed& front = owed_.front();
    if (front.request && !front.request->done && answerOfAnother(front.command, answer)) return;
    const Owed own = front;
    owed_.pop_front();
    if (!own.resync) resyncSince_ = false;
    seenEcho(own.command, answer);
    deliver(own.request);
}

void StreamObdLink::seenEcho(const QString& command, const QString& answer) {
    if (echo_ == Echo::turnedOff && !echoesCommand(command, answer)) echo_ = Echo::off;
    if (obd_link_impl::echoTurnedOff(command, answer)) echo_ = Echo::turnedOff;
}

void StreamObdLink::adapterReset() {
    ++resets_;
    echo_ = Echo::on;
}

void StreamObdLink::attach(std::function<void()> cancel) {
    if (cancel_) std::exchange(cancel_, {})();
    cancel_ = std::move(cancel);
    buffer_.clear();
    owed_.clear();
    echo_ = Echo::on;
    resyncSince_ = false;
    closed_ = false;
    attached_ = true;
}

void StreamObdLink::detach() {
    fail();
    attached_ = false;
    if (cancel_) std::exchange(cancel_, {})();
}

void StreamObdLink::forgetOwed() { owed_.clear(); }

void StreamObdLink::receive(const QByteArray& chunk) {
    if (!attached_) return;
    buffer_ += QString::fromLatin1(chunk);
    std::vector<std::coroutine_handle<>> wake;
    bool prompted = false;
    for (;;) {
        const auto prompt = buffer_.indexOf(QLatin1Char('>'));
        if (prompt < 0) break;
        const QString answer = buffer_.left(prompt);
        buffer_.remove(0, prompt + 1);
        prompted = true;
        settle(answer, wake);
    }
    if (prompted && drain_ && !drain_->done) {
        if (owed_.empty()) {
            if (drain_->settle(true) && drain_->waiter) wake.push_back(std::exchange(drain_->waiter, {}));
        } else {
            // Something came: the quiet wait starts again.
            std::weak_ptr<Drain> weak = drain_;
            drain_->timer = rt::Timer(*clock_, drain_->quiet, [weak] {
                if (auto d = weak.lock()) d->succeed(false);
            });
        }
    }
    // Resumed last: a waiter may send again, or let the link go.
    const rt::LiveToken alive = live_.token();
    for (auto h : wake) {
        if (!alive) break;
        h.resume();
    }
}

void StreamObdLink::fail() {
    closed_ = true;
    std::vector<std::shared_ptr<obd_link_impl::OneShot<QString>>> requests;
    for (const Owed& o : owed_)
        if (o.request && !o.request->done) requests.push_back(o.request);
    std::shared_ptr<Drain> waiting = drain_ && !drain_->done ? drain_ : nullptr;
    const rt::LiveToken alive = live_.token();
    for (const auto& r : requests) {
        r->failWith(std::make_exception_ptr(obd_link_impl::linkLost()));
        if (!alive) return;
    }
    if (waiting) waiting->failWith(std::make_exception_ptr(obd_link_impl::linkLost()));
}

// ---- TCP ----

TcpObdLink::TcpObdLink(QString host, int port, rt::Clock& clock)
    : StreamObdLink(clock), host_(std::move(host)), port_(port) {}

// The link may go from a coroutine that one of the socket's own events led
// to: the connection lets its socket go once that event has returned.
TcpObdLink::~TcpObdLink() = default;

void TcpObdLink::dropSocket() { socket_.reset(); }

rt::Task<void> TcpObdLink::open() {
    if (socket_) {
        detach();
        dropSocket();
    }
    socket_ = rt::net::tcpConnection();
    rt::TcpConnection* sock = socket_.get();
    auto shot = std::make_shared<obd_link_impl::OneShot<QString>>();  // value: failure text, "" on success
    sock->setEvents({.connected = [shot] { shot->succeed(QString()); },
                     .failed =
                         [shot, sock] {
                             QString text = sock->errorString();
                             shot->succeed(text.isEmpty() ? QStringLiteral("connection failed") : text);
                         }});
    rt::Timer limit(clock(), kConnectLimit, [shot] { shot->succeed(QStringLiteral("no connection within 6 seconds")); });
    sock->connectToHost(host_, static_cast<quint16>(port_));
    obd_link_impl::OneShotAwaiter<QString> outcome{shot};
    const QString failure = co_await outcome;
    limit.cancel();
    const bool current = socket_.get() == sock;  // else let go meanwhile, and `sock` with it
    if (current) sock->setEvents({});
    if (!failure.isEmpty()) {
        if (current) dropSocket();
        throw ObdException(QStringLiteral("unavailable"), QStringLiteral("connect: ") + failure);
    }
    if (!current) co_return;
    sock->setEvents({.readyRead = [this, sock] { receive(sock->readAll()); },
                     .disconnected = [this] { fail(); },
                     .failed = [this] { fail(); }});
    // The link's base may call this after the connection is gone.
    attach([weak = std::weak_ptr<rt::TcpConnection>(socket_)] {
        if (const auto s = weak.lock()) s->setEvents({});
    });
}

rt::Task<void> TcpObdLink::writeBytes(QByteArray bytes) {
    if (!socket_ || !socket_->isConnected()) throw ObdException(QStringLiteral("link_lost"));
    if (socket_->write(bytes) != bytes.size()) throw ObdException(QStringLiteral("link_lost"));
    socket_->flush();
    co_return;
}

rt::Task<void> TcpObdLink::close() {
    detach();
    dropSocket();
    co_return;
}

// ---- classic Bluetooth ----

ChannelObdLink::ChannelObdLink(rt::Json connectArgs, rt::Clock& clock, rt::ChannelRegistry& channels, ObdByteEvents& bytes)
    : StreamObdLink(clock),
      channel_(QString::fromLatin1(kObdBtChannel), channels),
      connectArgs_(std::move(connectArgs)),
      bytes_(&bytes) {}

// The detach callback cancels subscription_: run it while that still exists
// (the base destructor would run it after).
ChannelObdLink::~ChannelObdLink() { attach(); }

void ChannelObdLink::listenBytes() {
    ObdByteEvents::Listener l;
    l.onData = [this](const QByteArray& b) { receive(b); };
    l.onError = [this](const QString&) { fail(); };
    l.onDone = [this] { fail(); };
    subscription_ = bytes_->listen(QString::fromLatin1(kObdBtBytesChannel), std::move(l));
    attach([this] { subscription_.cancel(); });
}

rt::Task<void> ChannelObdLink::open() {
    try {
        const rt::Json allowed = co_await channel_.invoke(QStringLiteral("permission"));
        if (!jFlag(allowed))
            throw ObdException(QStringLiteral("unavailable"), QStringLiteral("permission"));
        listenBytes();
        co_await channel_.invoke(QStringLiteral("connect"), connectArgs_);
    } catch (const rt::ChannelException& e) {
        throw ObdException(QStringLiteral("unavailable"), e.code());
    }
}

rt::Task<void> ChannelObdLink::writeBytes(QByteArray bytes) {
    try {
        rt::Json args = rt::Json::object();
        args["bytes"] = rt::Json::binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        co_await channel_.invoke(QStringLiteral("write"), args);
    } catch (const rt::ChannelException&) {
        throw ObdException(QStringLiteral("link_lost"));
    }
}

rt::Task<void> ChannelObdLink::close() {
    detach();
    try {
        co_await channel_.invoke(QStringLiteral("close"));
    } catch (const rt::ChannelException&) {
        // The native side may already be gone; closing never fails because of it.
    }
}

// ---- Bluetooth Low Energy ----

BleObdLink::BleObdLink(ObdDevice device, rt::Clock& clock, rt::ChannelRegistry& channels, ObdByteEvents& bytes)
    : ChannelObdLink(rt::Json{{"address", device.address.toStdString()}}, clock, channels, bytes),
      device_(std::move(device)) {}

namespace obd_link_impl {
rt::Json useArgs(const BleSerial& pair) {
    rt::Json j = rt::Json::object();
    j["answerService"] = pair.answer.s;
    j["answer"] = pair.answer.c;
    j["takeService"] = pair.take.s;
    j["take"] = pair.take.c;
    j["receipt"] = !pair.take.quick;
    return j;
}
}  // namespace obd_link_impl

rt::Task<void> BleObdLink::open() {
    try {
        const rt::Json allowed = co_await channel_.invoke(QStringLiteral("blePermission"));
        if (!jFlag(allowed))
            throw ObdException(QStringLiteral("unavailable"), QStringLiteral("permission"));
        listenBytes();
        rt::Json connectArgs = rt::Json::object();
        connectArgs["address"] = device_.address.toStdString();
        const rt::Json listed = co_await channel_.invoke(QStringLiteral("bleConnect"), connectArgs);
        std::vector<BleChar> chars;
        if (listed.is_array())
            for (const auto& e : listed)
                if (auto ch = BleChar::of(e)) chars.push_back(*ch);
        const auto pairs = serialPairs(chars);
        if (pairs.empty()) throw ObdException(QStringLiteral("not_adapter"));
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            const bool last = i + 1 == pairs.size();
            forgetOwed();  // a silent pair's late answer would come on that pair only
            bool through = false;
            try {
                co_await channel_.invoke(QStringLiteral("bleUse"), obd_link_impl::useArgs(pairs[i]));
                if (pairs.size() > 1) co_await send(QStringLiteral("ATI"), kProbeLimit);
                through = true;
            } catch (const ObdException& e) {
                if (e.code() != QLatin1String("timeout")) throw;
            } catch (const rt::ChannelException&) {
                if (last) throw;
            }
            if (through) co_return;
        }
        throw ObdException(QStringLiteral("not_adapter"));
    } catch (const rt::ChannelException& e) {
        throw ObdException(QStringLiteral("unavailable"), e.code());
    }
}

// ---- devices and factories ----

std::optional<ObdDevice> ObdDevice::of(JsonView json) {
    if (!json.isObject()) return std::nullopt;
    std::optional<QString> address = json["address"].text();
    if (!address) return std::nullopt;
    ObdDevice d;
    d.address = std::move(*address);
    if (auto name = json["name"].str()) d.name = std::move(*name);
    d.ble = json["ble"].flag();
    return d;
}

rt::Json ObdDevice::toJson() const {
    rt::Json j = rt::Json::object();
    j["name"] = name.toStdString();
    j["address"] = address.toStdString();
    j["ble"] = ble;
    return j;
}

std::unique_ptr<StreamObdLink> tcpObdLink(QString host, int port, rt::Clock& clock) {
    return std::make_unique<TcpObdLink>(std::move(host), port, clock);
}

std::unique_ptr<StreamObdLink> bluetoothObdLink(const ObdDevice& device, rt::Clock& clock,
                                                rt::ChannelRegistry& channels, ObdByteEvents& bytes) {
    if (device.ble) return std::make_unique<BleObdLink>(device, clock, channels, bytes);
    rt::Json args = rt::Json::object();
    args["address"] = device.address.toStdString();
    return std::make_unique<ChannelObdLink>(std::move(args), clock, channels, bytes);
}

bool MonitorLinkConfig::hasAdapter() const {
    if (!via) return false;
    if (*via == QLatin1String("wifi")) return host.has_value();
    if (*via == QLatin1String("bt") || *via == QLatin1String("ble")) return address.has_value();
    return false;
}

ObdLinkFactory monitorLink(const MonitorLinkConfig& config, rt::Clock& clock) {
    if (!config.hasAdapter()) return {};
    if (*config.via == QLatin1String("wifi")) {
        const QString host = *config.host;
        const int port = config.port;
        rt::Clock* c = &clock;
        return [host, port, c] { return tcpObdLink(host, port, *c); };
    }
    return {};  // Bluetooth monitoring needs the native service, which this edition lacks.
}

}  // namespace mer::obd
