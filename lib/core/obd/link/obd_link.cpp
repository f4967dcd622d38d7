#include "lib/core/obd/link/obd_link.h"

#include "lib/core/obd/link/ble_serial.h"
#include "lib/core/obd/link/obd_exception.h"

#include <QTcpSocket>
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
        if (done) return;
        value = std::move(v);
        finish();
    }
    void failWith(std::exception_ptr e) {
        if (done) return;
        error = std::move(e);
        finish();
    }
    void finish() {
        done = true;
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

}  // namespace obd_link_impl

struct StreamObdLink::Pending : obd_link_impl::OneShot<QString> {
    AnswerCheck belongs;  // none: the first answer is taken
};

bool adapterIdentity(const QString& answer) {
    const QString up = answer.toUpper();
    return up.contains(QLatin1String("ELM")) || up.contains(QLatin1String("STN")) || up.contains(QLatin1String("OBD"));
}

StreamObdLink::StreamObdLink(rt::Clock& clock) : clock_(&clock) {}

StreamObdLink::~StreamObdLink() {
    sync_->alive = false;
    if (cancel_) std::exchange(cancel_, {})();
}

rt::Task<QString> StreamObdLink::send(QString command, rt::Micros timeout) {
    return sendFor(std::move(command), timeout, {});
}

rt::Task<QString> StreamObdLink::sendFor(QString command, rt::Micros timeout, AnswerCheck belongs) {
    if (closed_) throw ObdException(QStringLiteral("link_lost"));
    if (sync_->late) {
        const std::shared_ptr<Sync> sync = sync_;
        co_await catchUp();
        if (!sync->alive || closed_) throw ObdException(QStringLiteral("link_lost"));
    }
    buffer_.clear();
    auto pending = std::make_shared<Pending>();
    pending->belongs = std::move(belongs);
    pending_ = pending;
    rt::Clock& clock = *clock_;
    const std::shared_ptr<Sync> sync = sync_;
    co_await writeBytes((command + QLatin1Char('\r')).toLatin1());
    std::weak_ptr<Pending> weak = pending;
    rt::Timer limit(clock, timeout, [weak, sync, command] {
        auto p = weak.lock();
        if (!p || p->done) return;
        // The adapter may still answer: that answer belongs to this command.
        sync->late = true;
        sync->lateCommand = command;
        p->failWith(std::make_exception_ptr(ObdException(QStringLiteral("timeout"), command)));
    });
    obd_link_impl::OneShotAwaiter<QString> answer{std::move(pending)};
    QString text = co_await answer;
    co_return text;
}

rt::Task<bool> StreamObdLink::awaitPrompt(rt::Micros limit, AnswerCheck belongs) {
    auto pending = std::make_shared<Pending>();
    pending->belongs = std::move(belongs);
    pending_ = pending;
    auto quiet = std::make_shared<bool>(false);
    std::weak_ptr<Pending> weak = pending;
    rt::Timer timer(*clock_, limit, [weak, quiet] {
        if (auto p = weak.lock(); p && !p->done) {
            *quiet = true;
            p->succeed(QString());
        }
    });
    obd_link_impl::OneShotAwaiter<QString> prompt{std::move(pending)};
    co_await prompt;
    co_return !*quiet;
}

namespace obd_link_impl {

// The adapter stopped what it was doing because input arrived.
bool saysStopped(const QString& answer) { return answer.trimmed().toUpper().endsWith(QLatin1String("STOPPED")); }

// Commands whose own answer is the adapter's identity, like the resync's.
bool answeredByIdentity(const QString& command) {
    QString c = command.toUpper();
    c.remove(QLatin1Char(' '));
    return c == QLatin1String("ATZ") || c == QLatin1String("ATWS") || c == QLatin1String(StreamObdLink::kResyncCommand);
}

}  // namespace obd_link_impl

rt::Task<void> StreamObdLink::catchUp() {
    const std::shared_ptr<Sync> sync = sync_;
    // Answers come in the order of their commands: the first prompt now is the late answer's.
    bool prompt = buffer_.contains(QLatin1Char('>'));  // the late answer came while nothing was asked
    if (!prompt) prompt = co_await awaitPrompt(kLateGrace);
    if (!sync->alive) co_return;
    if (!prompt) {
        // A harmless command stops a busy adapter (its answer is then
        // "STOPPED") or is answered by an idle one. The late answer can still
        // come first (it was on its way, or the adapter reads the next command
        // only once it has answered): only the command's own answer ends the
        // catching up, and what comes before it is dropped. When the late
        // command is itself answered by the identity, two identities come.
        int identities = obd_link_impl::answeredByIdentity(sync->lateCommand) ? 2 : 1;
        AnswerCheck resynced = [identities](const QString& answer) mutable {
            if (obd_link_impl::saysStopped(answer)) return true;
            return adapterIdentity(answer) && --identities == 0;
        };
        buffer_.clear();
        co_await writeBytes(QByteArray(kResyncCommand) + '\r');
        if (!sync->alive) co_return;
        co_await awaitPrompt(kResyncLimit, std::move(resynced));
        if (!sync->alive) co_return;
    }
    // One attempt per time-out: an adapter that does not even answer that
    // is not waited for again before every later command. Should its
    // answers still come, requests sent with an answer check drop them.
    sync->late = false;
    buffer_.clear();
}

void StreamObdLink::attach(std::function<void()> cancel) {
    if (cancel_) std::exchange(cancel_, {})();
    cancel_ = std::move(cancel);
    buffer_.clear();
    closed_ = false;
    attached_ = true;
    sync_->late = false;
}

void StreamObdLink::detach() {
    fail();
    attached_ = false;
    if (cancel_) std::exchange(cancel_, {})();
}

void StreamObdLink::receive(const QByteArray& chunk) {
    if (!attached_) return;
    buffer_ += QString::fromLatin1(chunk);
    for (;;) {
        const auto prompt = buffer_.indexOf(QLatin1Char('>'));
        if (prompt < 0) return;
        if (!pending_ || pending_->done) return;  // kept until the next send clears it
        const QString answer = buffer_.left(prompt);
        if (pending_->belongs && !pending_->belongs(answer)) {
            buffer_.remove(0, prompt + 1);  // an earlier request's answer, come late
            continue;
        }
        buffer_.clear();
        auto p = pending_;
        p->succeed(answer);  // may resume the caller: nothing of `this` is used after it
        return;
    }
}

void StreamObdLink::fail() {
    closed_ = true;
    if (pending_ && !pending_->done) {
        auto p = pending_;
        p->failWith(std::make_exception_ptr(ObdException(QStringLiteral("link_lost"))));
    }
}

// ---- TCP ----

TcpObdLink::TcpObdLink(QString host, int port, rt::Clock& clock)
    : StreamObdLink(clock), host_(std::move(host)), port_(port) {}

TcpObdLink::~TcpObdLink() {
    if (socket_) {
        // The link may go from a coroutine that one of the socket's own
        // signals led to: the socket goes once that signal has returned.
        socket_->disconnect();
        socket_->abort();
        std::exchange(socket_, nullptr)->deleteLater();
    }
}

void TcpObdLink::dropSocket() {
    if (!socket_) return;
    QTcpSocket* s = std::exchange(socket_, nullptr);
    s->disconnect();
    s->abort();
    s->deleteLater();
}

rt::Task<void> TcpObdLink::open() {
    if (socket_) {
        detach();
        dropSocket();
    }
    auto* sock = new QTcpSocket();
    socket_ = sock;
    auto shot = std::make_shared<obd_link_impl::OneShot<QString>>();  // value: failure text, "" on success
    auto onConnected = QObject::connect(sock, &QTcpSocket::connected, [shot] { shot->succeed(QString()); });
    auto onError = QObject::connect(sock, &QAbstractSocket::errorOccurred, [shot, sock](QAbstractSocket::SocketError) {
        QString text = sock->errorString();
        shot->succeed(text.isEmpty() ? QStringLiteral("connection failed") : text);
    });
    rt::Timer limit(clock(), kConnectLimit, [shot] { shot->succeed(QStringLiteral("no connection within 6 seconds")); });
    sock->connectToHost(host_, static_cast<quint16>(port_));
    obd_link_impl::OneShotAwaiter<QString> outcome{shot};
    const QString failure = co_await outcome;
    limit.cancel();
    QObject::disconnect(onConnected);
    QObject::disconnect(onError);
    if (!failure.isEmpty()) {
        if (socket_ == sock) dropSocket();
        throw ObdException(QStringLiteral("unavailable"), QStringLiteral("connect: ") + failure);
    }
    auto onData = QObject::connect(sock, &QTcpSocket::readyRead, [this, sock] { receive(sock->readAll()); });
    auto onGone = QObject::connect(sock, &QTcpSocket::disconnected, [this] { fail(); });
    auto onBroken = QObject::connect(sock, &QAbstractSocket::errorOccurred, [this](QAbstractSocket::SocketError) { fail(); });
    attach([onData, onGone, onBroken] {
        QObject::disconnect(onData);
        QObject::disconnect(onGone);
        QObject::disconnect(onBroken);
    });
}

rt::Task<void> TcpObdLink::writeBytes(QByteArray bytes) {
    if (!socket_ || socket_->state() != QAbstractSocket::ConnectedState)
        throw ObdException(QStringLiteral("link_lost"));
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

namespace obd_link_impl {
bool isTrue(const rt::Json& j) { return j.is_boolean() && j.get<bool>(); }
}  // namespace obd_link_impl

rt::Task<void> ChannelObdLink::open() {
    try {
        const rt::Json allowed = co_await channel_.invoke(QStringLiteral("permission"));
        if (!obd_link_impl::isTrue(allowed))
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
        if (!obd_link_impl::isTrue(allowed))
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
            forgetLateAnswer();  // a silent pair's late answer would come on that pair only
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

std::optional<ObdDevice> ObdDevice::of(const rt::Json& json) {
    if (!json.is_object()) return std::nullopt;
    auto address = json.find("address");
    if (address == json.end() || !address->is_string()) return std::nullopt;
    ObdDevice d;
    d.address = QString::fromStdString(address->get<std::string>());
    if (auto name = json.find("name"); name != json.end() && !name->is_null())
        d.name = name->is_string() ? QString::fromStdString(name->get<std::string>())
                                   : QString::fromStdString(name->dump());
    if (auto ble = json.find("ble"); ble != json.end()) d.ble = obd_link_impl::isTrue(*ble);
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
