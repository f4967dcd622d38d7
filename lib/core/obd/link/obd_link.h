#pragma once
// Byte links to an OBD adapter: one command at a time, answered by every
// character before the adapter's ">" prompt. Wi-Fi adapters over TCP,
// classic Bluetooth and BLE adapters through the native Bluetooth channels.
#include "lib/core/obd/link/obd_byte_events.h"
#include "runtime/channel.h"
#include "runtime/clock.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QTcpSocket;

namespace mer::obd {

struct BleSerial;

// True when an answer is the adapter's identity (what it says to ATZ or
// ATI): it names the chip family, ELM, STN or OBD, in any case.
bool adapterIdentity(const QString& answer);

// Where a Wi-Fi adapter listens unless the user set another address.
inline constexpr const char* kObdWifiDefaultHost = "192.168.0.10";
inline constexpr int kObdWifiDefaultPort = 35000;

// The native Bluetooth service: method calls and received byte events.
inline constexpr const char* kObdBtChannel = "mervane/obd_bt";
inline constexpr const char* kObdBtBytesChannel = "mervane/obd_bt/bytes";

// Whether an answer (the text before a prompt) can be the answer of the
// request it arrived for.
using AnswerCheck = std::function<bool(const QString& answer)>;

class ObdLink {
public:
    virtual ~ObdLink() = default;
    // Connects the transport and starts receiving. Fails with ObdException.
    virtual rt::Task<void> open() = 0;
    // Writes `command` + CR and answers every character received before the
    // first ">" (carriage returns included).
    virtual rt::Task<QString> send(QString command, rt::Micros timeout) = 0;
    // As send, but an answer that `belongs` refuses came for an earlier
    // request (one that timed out): it is dropped and the wait goes on for
    // this request's own answer, within the same time limit. A link that
    // cannot tell answers apart takes the first.
    virtual rt::Task<QString> sendFor(QString command, rt::Micros timeout, AnswerCheck belongs) {
        (void)belongs;
        return send(std::move(command), timeout);
    }
    virtual rt::Task<void> writeBytes(QByteArray bytes) = 0;
    // Stops receiving, fails a pending request, releases the transport.
    virtual rt::Task<void> close() = 0;
};

// The request discipline shared by every transport.
class StreamObdLink : public ObdLink {
public:
    explicit StreamObdLink(rt::Clock& clock);
    ~StreamObdLink() override;

    rt::Task<QString> send(QString command, rt::Micros timeout) override;
    rt::Task<QString> sendFor(QString command, rt::Micros timeout, AnswerCheck belongs) override;

    // True once the stream ended or failed, or after close.
    bool isClosed() const { return closed_; }

    // True while an answer of a request that timed out may still arrive.
    bool catchingUp() const { return sync_->late; }

    // After a time-out, how long the next send waits for the late prompt
    // before it resynchronises with kResyncCommand, and how long it then
    // waits for that command's own answer. The command only reads the
    // adapter's identity, so it changes nothing whether it runs or stops a
    // busy adapter. (An empty line would repeat the adapter's last command.)
    // Its answer is told from the late one by what it says: the identity
    // (adapterIdentity), or "STOPPED" when it stopped the late answer.
    static constexpr rt::Micros kLateGrace = rt::seconds(1);
    static constexpr rt::Micros kResyncLimit = rt::seconds(2);
    static constexpr const char* kResyncCommand = "ATI";

protected:
    // Starts taking bytes and clears the closed flag; `cancel` stops the
    // subscription to the transport's bytes and is called by detach.
    void attach(std::function<void()> cancel = {});
    // Marks the link closed (failing a pending request) and stops listening.
    void detach();
    // One chunk of received bytes.
    void receive(const QByteArray& chunk);
    // The byte stream ended or reported an error.
    void fail();
    rt::Clock& clock() const { return *clock_; }
    // No earlier answer is awaited any more (the transport changed).
    void forgetLateAnswer() { sync_->late = false; }

private:
    struct Pending;
    struct Sync {
        bool late = false;     // an answer may still come for a request that gave up
        QString lateCommand;   // that request
        bool alive = true;     // the link still exists
    };
    // Waits for the prompt of a late answer, or resynchronises; drops what came before it.
    rt::Task<void> catchUp();
    // Waits at most `limit` for a ">" ending an answer that `belongs` takes
    // (any answer without it); true when one came.
    rt::Task<bool> awaitPrompt(rt::Micros limit, AnswerCheck belongs = {});
    rt::Clock* clock_;
    std::shared_ptr<Sync> sync_ = std::make_shared<Sync>();
    std::function<void()> cancel_;
    QString buffer_;
    std::shared_ptr<Pending> pending_;
    bool closed_ = false;
    bool attached_ = false;
};

// A Wi-Fi adapter.
class TcpObdLink : public StreamObdLink {
public:
    TcpObdLink(QString host, int port, rt::Clock& clock);
    ~TcpObdLink() override;
    const QString& host() const { return host_; }
    int port() const { return port_; }

    rt::Task<void> open() override;
    rt::Task<void> writeBytes(QByteArray bytes) override;
    rt::Task<void> close() override;

    static constexpr rt::Micros kConnectLimit = rt::seconds(6);

private:
    void dropSocket();
    QString host_;
    int port_;
    QTcpSocket* socket_ = nullptr;
};

// A classic Bluetooth adapter through the native serial connection: calls go
// to kObdBtChannel of `channels`, bytes come from kObdBtBytesChannel of
// `bytes`. Both must outlive the link.
class ChannelObdLink : public StreamObdLink {
public:
    ChannelObdLink(rt::Json connectArgs, rt::Clock& clock, rt::ChannelRegistry& channels = rt::ChannelRegistry::instance(),
                   ObdByteEvents& bytes = ObdByteEvents::instance());
    ~ChannelObdLink() override;
    const rt::Json& connectArgs() const { return connectArgs_; }

    rt::Task<void> open() override;
    rt::Task<void> writeBytes(QByteArray bytes) override;
    rt::Task<void> close() override;

protected:
    // Subscribes to the byte events and attaches them.
    void listenBytes();
    rt::MethodChannel channel_;

private:
    rt::Json connectArgs_;
    ObdByteEvents* bytes_;
    ObdByteEvents::Subscription subscription_;
};

// A remembered Bluetooth adapter.
struct ObdDevice {
    QString name;     // "" when the adapter gave none
    QString address;  // platform address, passed on unchanged
    bool ble = false;

    static std::optional<ObdDevice> of(const rt::Json& json);
    rt::Json toJson() const;
    bool operator==(const ObdDevice&) const = default;
};

// A Bluetooth Low Energy adapter: finds its serial characteristic pair.
class BleObdLink : public ChannelObdLink {
public:
    BleObdLink(ObdDevice device, rt::Clock& clock, rt::ChannelRegistry& channels = rt::ChannelRegistry::instance(),
               ObdByteEvents& bytes = ObdByteEvents::instance());
    const ObdDevice& device() const { return device_; }
    rt::Task<void> open() override;

    static constexpr rt::Micros kProbeLimit = rt::seconds(2);

private:
    ObdDevice device_;
};

// Factories; the links are not opened yet.
std::unique_ptr<StreamObdLink> tcpObdLink(QString host, int port, rt::Clock& clock = rt::Clock::system());
std::unique_ptr<StreamObdLink> bluetoothObdLink(const ObdDevice& device, rt::Clock& clock = rt::Clock::system(),
                                                rt::ChannelRegistry& channels = rt::ChannelRegistry::instance(),
                                                ObdByteEvents& bytes = ObdByteEvents::instance());

// What the drive monitor's settings say about its adapter.
struct MonitorLinkConfig {
    std::optional<QString> via;  // "wifi", "bt" or "ble"
    std::optional<QString> host;
    int port = kObdWifiDefaultPort;
    std::optional<QString> name;
    std::optional<QString> address;

    bool hasAdapter() const;
};

using ObdLinkFactory = std::function<std::unique_ptr<StreamObdLink>()>;

// The drive monitor's link maker; empty when there is none. This desktop
// edition monitors Wi-Fi adapters only.
ObdLinkFactory monitorLink(const MonitorLinkConfig& config, rt::Clock& clock = rt::Clock::system());

}  // namespace mer::obd
