#pragma once
// Reading the adapter's text answers: data bytes per control unit, trouble
// codes, readiness monitors and the adapter's own failure texts. The lines of
// hex bytes every reader goes through (hexLines) are the link's.
#include "lib/core/obd/link/answer_lines.h"
#include "lib/core/obd/protocol/pid_decode.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace mer::obd {

// Payload bytes per control unit, in the order the units first appear.
// Keys: the 11-bit CAN id ("7E8"), the four 29-bit id bytes ("18DAF110"), or
// on older buses the sender's address ("10").
class ObdPayloads {
public:
    using Entry = std::pair<QString, ObdBytes>;

    const std::vector<Entry>& entries() const { return entries_; }
    const ObdBytes* find(const QString& key) const;
    ObdBytes& slot(const QString& key);  // inserts an empty payload at the end when new
    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    std::vector<QString> keys() const;

private:
    std::vector<Entry> entries_;
};

enum class ObdCodeStatus { stored, pending, permanent };
QString name(ObdCodeStatus status);      // "stored"
QString toString(ObdCodeStatus status);  // "ObdCodeStatus.stored"

struct ObdCode {
    QString code;  // P0133, U0100 ...
    ObdCodeStatus status = ObdCodeStatus::stored;
    QString ecu;  // payload key of the unit that reported it

    QString toString() const;  // "P0133/stored@7E8"
    bool operator==(const ObdCode&) const = default;
};

struct ObdMonitor {
    QString key;
    bool complete = false;

    QString toString() const;  // "catalyst:ready" / "catalyst:waiting"
    bool operator==(const ObdMonitor&) const = default;
};

// One CAN frame of an answer (headers on): who sent it (the 11-bit id "7E8"
// or the four 29-bit id bytes "18DAF110", upper-cased) and its data bytes,
// the protocol control byte first.
struct CanFrame {
    QString sender;
    ObdBytes bytes;
};
// The frames of the answer's checked lines (hexLines) that carry a sender
// and at least one data byte of two hex digits at most.
std::vector<CanFrame> canFrames(const QString& answer);

// Parses an answer (headers on, spaces on) into payloads per unit,
// reassembling ISO 15765-2 frames on CAN and multi-frame answers elsewhere.
ObdPayloads obdPayloads(const QString& answer, bool can);

// The data bytes of `pid` in the first unit that answered it; `mode` is the
// response byte (0x41, or 0x42 whose answers carry the frame number).
std::optional<ObdBytes> obdValue(const QString& answer, int mode, int pid, bool can);

// The hex digits of a text, upper-cased, everything else dropped ("A6" from "A6\n").
QString hexDigitsOnly(const QString& text);

// What the adapter's answer to ATDPN says of the bus, from the protocol
// number it ends with ("A6": automatic, protocol 6): CAN for 6 to 9, B and
// C, with 29-bit ids for 7 and 9; none when the answer has no hex digit.
struct BusKind {
    bool can = false;
    bool wide = false;
};
std::optional<BusKind> busKindOf(const QString& protocolAnswer);

bool saysNoData(const QString& answer);
// The adapter's bus failure text, if the answer carries one.
std::optional<QString> busError(const QString& answer);

// Trouble codes in a payload map for the response byte 0x43, 0x47 or 0x4A.
std::vector<ObdCode> obdCodes(const ObdPayloads& map, int mode, ObdCodeStatus status, bool can);

// Two code bytes as a code text (P0133); none for 00 00.
std::optional<QString> decodeDtc(int a, int b);

// Readiness monitors from the data bytes A B C D of mode 01 PID 01.
std::optional<std::vector<ObdMonitor>> obdMonitors(const ObdBytes& data);

}  // namespace mer::obd
