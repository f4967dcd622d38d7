#pragma once
// What the pro engine may send, and how it reads answers: the read-only
// request whitelist, the adapter-setting whitelist, per-sender reassembly of
// ISO 15765-2 frames with negative responses told apart, and the byte-to-text
// helpers of identification data.
#include "lib/core/obd/protocol/pid_decode.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace mer::obd {

// True when the whole request is one of the reads the pro engine may send
// to a car (mode 01, 02 frame 0, 03, 07, 0A, 06, 09, UDS 19 02, KWP 18 00 FF 00,
// four UDS identifiers and TesterPresent). Upper-case hex only.
bool proRequestAllowed(const QString& request);
// True when the whole command is one of the adapter settings the pro engine may send.
bool proAdapterCommandAllowed(const QString& command);

// One sender's reassembled message.
struct ProAnswer {
    ObdBytes bytes;        // service byte first
    bool complete = true;  // false when a multi-frame message lacked bytes

    // A negative response: 7F, the refused service, the reason.
    bool refused() const { return bytes.size() >= 3 && bytes[0] == 0x7F; }
    std::optional<int> reason() const {
        if (!refused()) return std::nullopt;
        return bytes[2];
    }
    bool startsWith(std::initializer_list<int> head) const;
    bool operator==(const ProAnswer&) const = default;
};

// Answers per sender in the order the senders first appeared.
class ProAnswers {
public:
    using Entry = std::pair<QString, ProAnswer>;
    const std::vector<Entry>& entries() const { return entries_; }
    std::vector<Entry>& entries() { return entries_; }
    const ProAnswer* find(const QString& sender) const;
    ProAnswer& slot(const QString& sender);
    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }

private:
    std::vector<Entry> entries_;
};

// Splits an answer (headers on, spaces on) into one message per sender.
// `can` false takes the per-unit payloads of the older buses, all complete.
ProAnswers proAnswers(const QString& text, bool can);

// The printable bytes (32-126) as text, trimmed.
QString asciiOf(const ObdBytes& bytes);

}  // namespace mer::obd
