#pragma once
// Byte links to an OBD adapter: one command at a time, answered by every
// character before the adapter's ">" prompt. Wi-Fi adapters over TCP,
// classic Bluetooth and BLE adapters through the native Bluetooth channels.
#include "lib/core/obd/link/obd_byte_events.h"
#include "runtime/channel.h"
#include "runtime/clock.h"
#include "lib/core/base/json_view.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QString>
#include <coroutine>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace rt {
class TcpConnection;
}

namespace mer::obd {

struct BleSerial;

// True when an answer is the adapter's identity (what it says to ATZ or
// ATI): it names the chip family, ELM, STN or OBD, in any case. No answer of
// a car can: those are hex bytes and the adapter's own words.
bool adapterIdentity(const QString& answer);

// True when the adapter says it stopped what it was doing because input
// arrived ("STOPPED").
bool adapterStopped(const QString& answer);

// True for the commands the adapter answers with its identity: ATZ, ATWS,
// ATI, AT@1, STI, STDI.
bool answeredByIdentity(const QString& command);

// Where a Wi-Fi adapter listens unless the user set another address.
inline constexpr const char* kObdWifiDefaultHost = "192.168.0.10";
inline constexpr int kObdWifiDefaultPort = 35000;

// The native Bluetooth service: method calls and received byte events.
inline constexpr const char* kObdBtChannel = "mervane/obd_bt";
inline constexpr const char* kObdBtBytesChannel = "mervane/obd_bt/bytes";

class ObdLink {
public:
    virtual ~ObdLink() = default;
    // Connects the transport and starts receiving. Fails with ObdException.
    virtual rt::Task<void> open() = 0;
    // Writes `command` + CR and answers every character received before the
    // first ">" (carriage returns included).
    virtual rt::Task<QString> send(QString command, rt::Micros timeout) = 0;
    // Stops receiving, fails a pending request, releases the transport.
    virtual rt::Task<void> close() = 0;
    // How many times the adapter was seen to reset itself (its banner
    // unasked, or its echo back once it had been turned off): its settings
    // are then its defaults again. A link that cannot tell sees none.
    virtual std::uint64_t resets() const { return 0; }
};

// The request discipline shared by every transport.
//
// Every command written is owed exactly one prompt, and the adapter answers
// its commands in order. While every prompt owed has come, the link is in
// step: the answer that comes is the command's own, unless it cannot be
// (answerOfAnother): an empty text, which a stray prompt brings, or a car's
// answer that names another service or PID. Such a text is nobody's answer,
// and the command waits on for its own; when that never comes, the command
// times out as for a late answer.
//
// A time-out (or a "STOPPED") puts the link out of step: prompts are still
// owed to commands that gave up, and nothing that comes is taken as a new
// command's answer. Before its next command the link waits kLateGrace for
// what is owed; then it writes kResyncCommand, whose answer (the adapter's
// identity) no answer of the car can be taken for, and waits until it has
// seen every prompt owed or that answer with its own prompt. A resync that
// goes unanswered for kResyncLimit is written again; after kResyncTries the
// adapter is lost ("link_lost", "out of step").
//
// A chip stops on the first character that comes while it answers: it says
// "STOPPED", loses that character and reads the rest of the line, so the
// resync is then answered "?" (some adapters drop the whole line). What
// stopped an answer may therefore owe nothing: it is settled once nothing
// more came for a quiet wait. The same holds for a resync after an identity
// that a command sent earlier might have said instead. An identity that no
// owed command asks for is a resync's answer come late, and nobody's; when no
// resync went out since the last answer, it is the adapter's banner: it reset
// itself (a power dip when the engine cranks), and once it had been set up
// (echo off) what it was given is lost: the commands waiting end as timed
// out. An answer that echoes its command once echo was seen off (after ATE0)
// says the same; an adapter that goes on echoing after ATE0 only ignores it.
// Either counts in resets(); the command layer then sets the adapter up again.
class StreamObdLink : public ObdLink {
public:
    explicit StreamObdLink(rt::Clock& clock);
    ~StreamObdLink() override;

    rt::Task<QString> send(QString command, rt::Micros timeout) override;
    std::uint64_t resets() const override { return resets_; }

    // True once the stream ended or failed, or after close.
    bool isClosed() const { return closed_; }

    // True while prompts are owed to commands that gave up.
    bool outOfStep() const;

    // The quiet waits for what is owed (before the first resync, after each
    // one), the resyncs tried before the adapter counts as lost, and the
    // resync itself: it only reads the adapter's identity, so it changes
    // nothing whether it runs or stops a busy adapter. (An empty line would
    // repeat the adapter's last command.)
    static constexpr rt::Micros kLateGrace = rt::seconds(1);
    static constexpr rt::Micros kResyncLimit = rt::seconds(2);
    static constexpr int kResyncTries = 6;
    static constexpr const char* kResyncCommand = "ATI";

protected:
    // Writes to the transport; only the request discipline above writes.
    virtual rt::Task<void> writeBytes(QByteArray bytes) = 0;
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
    // Nothing written so far is owed a prompt any more (the transport changed).
    void forgetOwed();

private:
    struct Pending;
    struct Drain;
    // A command written whose prompt has not come.
    struct Owed {
        QString command;
        bool resync = false;       // the link's own resynchronising command
        bool quietSettles = false;  // it may owe nothing: settled after a quiet wait
        std::shared_ptr<Pending> request;  // the request waiting for this prompt, if any
    };
    // Resyncs until nothing is owed; false when a later request took over.
    rt::Task<bool> catchUp(std::uint64_t turn);
    // Waits until nothing is owed, or nothing came for `quiet`; then what
    // quietly settles is settled. True when nothing is owed.
    rt::Task<bool> drain(rt::Micros quiet, std::uint64_t turn);
    // One prompt came with `answer`; who waits for it is added to `wake`.
    void settle(const QString& answer, std::vector<std::coroutine_handle<>>& wake);
    // The adapter reset itself: its echo is on again.
    void adapterReset();
    // What the answer of `command` shows of the adapter's echo.
    void seenEcho(const QString& command, const QString& answer);
    rt::Clock* clock_;
    rt::Liveness live_;  // ends as the link does
    std::function<void()> cancel_;
    QString buffer_;
    std::deque<Owed> owed_;
    std::shared_ptr<Drain> drain_;
    std::uint64_t turns_ = 0;  // requests begun
    std::uint64_t resets_ = 0;
    // The adapter's echo: on; turned off (it took ATE0), not yet seen off;
    // seen off (an answer came without it).
    enum class Echo { on, turnedOff, off };
    Echo echo_ = Echo::on;
    bool resyncSince_ = false;  // a resync went out since a command last had its answer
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
    rt::Task<void> close() override;

    static constexpr rt::Micros kConnectLimit = rt::seconds(6);

protected:
    rt::Task<void> writeBytes(QByteArray bytes) override;

private:
    void dropSocket();
    QString host_;
    int port_;
    std::shared_ptr<rt::TcpConnection> socket_;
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
    rt::Task<void> close() override;

protected:
    rt::Task<void> writeBytes(QByteArray bytes) override;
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

    static std::optional<ObdDevice> of(JsonView json);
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
