#pragma once
// Byte events from the native Bluetooth side ("mervane/obd_bt/bytes"). The
// native service (or a test) delivers chunks, errors and the end of the
// stream; links listen. A channel nobody feeds simply stays quiet.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>

namespace mer::obd {

class ObdByteEvents {
public:
    struct Listener {
        std::function<void(const QByteArray&)> onData;
        std::function<void(const QString& code)> onError;
        std::function<void()> onDone;
    };

    // Cancels its listener when destroyed or cancelled.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(ObdByteEvents* hub, std::uint64_t id) : hub_(hub), id_(id) {}
        ~Subscription() { cancel(); }
        Subscription(Subscription&& o) noexcept : hub_(o.hub_), id_(o.id_) { o.hub_ = nullptr; }
        Subscription& operator=(Subscription&& o) noexcept;
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        void cancel();
        bool active() const { return hub_ != nullptr; }

    private:
        ObdByteEvents* hub_ = nullptr;
        std::uint64_t id_ = 0;
    };

    static ObdByteEvents& instance();

    Subscription listen(const QString& channel, Listener listener);

    // The sending side: every current listener of the channel gets the event.
    void emitBytes(const QString& channel, const QByteArray& bytes);
    void emitError(const QString& channel, const QString& code);
    void emitDone(const QString& channel);
    int listeners(const QString& channel) const;

private:
    struct Entry {
        QString channel;
        Listener listener;
    };
    template <typename F>
    void each(const QString& channel, F&& f);
    std::uint64_t next_ = 1;
    std::map<std::uint64_t, Entry> entries_;
};

}  // namespace mer::obd
