/*
 * Turns the adapter's text into bytes per control unit, and those bytes into values, trouble codes
 * and readiness monitors. On CAN, canFrames splits the checked lines into sender and bytes, and
 * obdPayloads joins the frames of one message; on older buses obdPayloads cuts header and checksum
 * off each line itself. obdValue runs that path from the raw text, while obdCodes expects a map
 * that was already built. The text tests saysNoData and busError and the protocol reader busKindOf
 * work on the answer directly, without payloads. Nothing is kept between calls.
 */
#include "lib/core/obd/protocol/obd_answers.h"

#include "runtime/numbers.h"

#include <map>

namespace mer::obd {

// The pointer leads into the entry vector, so it holds only until slot adds another unit. An
// unknown key gives null and, unlike in slot, leaves the map unchanged.
const ObdBytes* ObdPayloads::find(const QString& key) const {
    for (const auto& e : entries_)
        if (e.first == key) return &e.second;
    return nullptr;
}

// Adding a unit can move the whole vector, so a reference from an earlier call must not be used
// after slot is called with a new key.
ObdBytes& ObdPayloads::slot(const QString& key) {
    for (auto& e : entries_)
        if (e.first == key) return e.second;
    entries_.emplace_back(key, ObdBytes{});
    return entries_.back().second;
}

std::vector<QString> ObdPayloads::keys() const {
    std::vector<QString> out;
    for (const auto& e : entries_) out.push_back(e.first);
    return out;
}

QString name(ObdCodeStatus status) {
    switch (status) {
    case ObdCodeStatus::stored: return QStringLiteral("stored");
    case ObdCodeStatus::pending: return QStringLiteral("pending");
    case ObdCodeStatus::permanent: return QStringLiteral("permanent");
    }
    return {};
}

QString toString(ObdCodeStatus status) { return QStringLiteral("ObdCodeStatus.") + name(status); }

QString ObdCode::toString() const { return code + QLatin1Char('/') + name(status) + QLatin1Char('@') + ecu; }

QString ObdMonitor::toString() const {
    return key + QLatin1Char(':') + (complete ? QStringLiteral("ready") : QStringLiteral("waiting"));
}

namespace obd_answers_impl {

// The tokens are checked hex digits (allHexTokens), two at most.
ObdBytes readBytes(const QStringList& tokens, qsizetype from) {
    ObdBytes out;
    for (qsizetype i = from; i < tokens.size(); ++i)
        out.push_back(static_cast<std::uint8_t>(rt::parseHex(QStringView(tokens[i])).value_or(0)));
    return out;
}

}  // namespace obd_answers_impl

std::vector<CanFrame> canFrames(const QString& answer) {
    using namespace obd_answers_impl;
    // A three-digit first token is an 11-bit id; otherwise the first four tokens form a 29-bit id.
    // "18 DA F1 10 03 41 0C 1A" gives sender "18DAF110" and bytes from token 4 on. Lines that fit
    // neither form are left out without an error.
    std::vector<CanFrame> out;
    for (const QStringList& tokens : hexLines(answer)) {
        CanFrame f;
        qsizetype first = 1;
        if (tokens[0].size() == 3) {
            f.sender = tokens[0].toUpper();
        } else {
            // Four id tokens and at least two frame bytes are required, which also makes the four
            // reads below valid.
            if (tokens.size() < 6) continue;
            f.sender = (tokens[0] + tokens[1] + tokens[2] + tokens[3]).toUpper();
            first = 4;
        }
        // Frame bytes are two hex digits at most; a longer token is not a byte.
        bool bytesOnly = true;
        for (qsizetype i = first; i < tokens.size(); ++i)
            if (tokens[i].size() > 2) bytesOnly = false;
        if (!bytesOnly) continue;
        f.bytes = readBytes(tokens, first);
        // obdPayloads reads the first byte of each frame without a size check and relies on this
        // line.
        if (f.bytes.empty()) continue;
        out.push_back(std::move(f));
    }
    return out;
}

ObdPayloads obdPayloads(const QString& answer, bool can) {
    using namespace obd_answers_impl;
    ObdPayloads map;
    std::map<QString, int> declared;  // unit -> length announced by its first frame
    if (can) {
        for (const CanFrame& f : canFrames(answer)) {
            const QString& key = f.sender;
            const ObdBytes& frame = f.bytes;
            // The high half of the control byte is the frame type, the low half belongs to the
            // length or the sequence. A continue inside this switch goes on to the next frame.
            const int pci = frame[0];
            switch (pci >> 4) {
            case 0: {  // single frame
                const std::size_t len = pci & 0x0F;
                // The length leaves out padding: with "06 41 00 BE 3F A8 13 00" the six bytes from
                // 41 to 13 are kept. A zero length or a frame cut short is dropped and leaves the
                // unit's earlier payload as it was.
                if (len == 0 || frame.size() < len + 1) continue;
                map.slot(key) = ObdBytes(frame.begin() + 1, frame.begin() + 1 + static_cast<std::ptrdiff_t>(len));
                declared.erase(key);  // a new message: earlier consecutive frames no longer belong to it
                break;
            }
            case 1: {  // first frame
                if (frame.size() < 3) continue;
                // Twelve bits of length: "10 14" announces 0 * 256 + 20 = 20 bytes, of which this
                // frame brings the first six. The length is only applied after the loop, once the
                // following frames have been added.
                declared[key] = (pci & 0x0F) * 256 + frame[1];
                map.slot(key) = ObdBytes(frame.begin() + 2, frame.end());
                break;
            }
            case 2: {  // consecutive frame
                const ObdBytes* have = map.find(key);
                // A continuation counts only after a first frame from the same unit. Without one,
                // or after a single frame has replaced that message, its bytes would end up in the
                // wrong payload.
                if (!have || have->empty() || !declared.count(key)) continue;
                ObdBytes& payload = map.slot(key);
                payload.insert(payload.end(), frame.begin() + 1, frame.end());
                break;
            }
            default:
                break;  // flow control and others
            }
        }
    } else {
        for (const QStringList& tokens : hexLines(answer)) {
            // Three header bytes, one data byte and the checksum are the least a line can hold;
            // this keeps data[0] below valid.
            if (tokens.size() < 5) continue;
            bool twoEach = true;
            for (const auto& t : tokens)
                if (t.size() != 2) twoEach = false;
            if (!twoEach) continue;
            const ObdBytes bytes = readBytes(tokens, 0);
            const QString key = tokens[2].toUpper();
            // "48 6B 10 41 05 7B 84" gives key "10" and data 41 05 7B.
            ObdBytes data(bytes.begin() + 3, bytes.end() - 1);  // without header and checksum
            ObdBytes& payload = map.slot(key);
            // A further line with the same response byte continues the message, so that byte is
            // not repeated: two lines of 43 and six code bytes become one 43 followed by twelve. A
            // different response byte starts a new payload instead.
            if (!payload.empty() && payload[0] == data[0]) {
                payload.insert(payload.end(), data.begin() + 1, data.end());
            } else {
                payload = std::move(data);
            }
        }
    }
    // The last consecutive frame may be padded: 10 announced bytes arrive as 6 + 7 = 13 and are
    // cut to 10. A message that stayed too short is left short, not filled up.
    for (const auto& [key, length] : declared) {
        ObdBytes& payload = map.slot(key);
        if (payload.size() > static_cast<std::size_t>(length)) payload.resize(static_cast<std::size_t>(length));
    }
    return map;
}

std::optional<ObdBytes> obdValue(const QString& answer, int mode, int pid, bool can) {
    // For 0x42 the frame number follows the PID, so 42 0C 00 1A F8 yields 1A F8. The size test
    // below asks for at least one byte past this offset, so a returned value is not empty.
    const std::size_t offset = mode == 0x42 ? 3 : 2;
    const ObdPayloads map = obdPayloads(answer, can);
    for (const auto& [key, payload] : map.entries()) {
        if (payload.size() > offset && payload[0] == mode && payload[1] == pid)
            return ObdBytes(payload.begin() + static_cast<std::ptrdiff_t>(offset), payload.end());
    }
    return std::nullopt;
}

std::optional<BusKind> busKindOf(const QString& protocolAnswer) {
    // Letters of words count as digits too: "STOPPED" leaves "ED" and would read as a bus other
    // than CAN. That is why findVehicle rules out refusals before it asks here.
    const QString digits = hexDigitsOnly(protocolAnswer);
    if (digits.isEmpty()) return std::nullopt;
    const QChar last = digits.back();
    return BusKind{QStringLiteral("6789BC").contains(last), last == QLatin1Char('7') || last == QLatin1Char('9')};
}

QString hexDigitsOnly(const QString& text) {
    QString out;
    for (QChar ch : text) {
        const QChar up = ch.toUpper();
        if ((up >= QLatin1Char('0') && up <= QLatin1Char('9')) || (up >= QLatin1Char('A') && up <= QLatin1Char('F')))
            out += up;
    }
    return out;
}

bool saysNoData(const QString& answer) { return answer.toUpper().contains(QLatin1String("NO DATA")); }

std::optional<QString> busError(const QString& answer) {
    const QString up = answer.toUpper();
    // Both parts are needed, as "BUS INIT" alone also appears when the start succeeds, and other
    // text may stand between them.
    if (up.contains(QLatin1String("BUS INIT")) && up.contains(QLatin1String("ERROR")))
        return QStringLiteral("BUS INIT ERROR");
    static const char* const texts[] = {"UNABLE TO CONNECT", "CAN ERROR", "BUS ERROR", "FB ERROR", "DATA ERROR",
                                        "RX ERROR",          "BUFFER FULL", "BUS BUSY", "LV RESET"};
    // With several failure texts in one answer, the order of the table decides, not their order in
    // the answer.
    for (const char* t : texts)
        if (up.contains(QLatin1String(t))) return QString::fromLatin1(t);
    return std::nullopt;
}

std::vector<ObdCode> obdCodes(const ObdPayloads& map, int mode, ObdCodeStatus status, bool can) {
    std::vector<ObdCode> out;
    for (const auto& [key, payload] : map.entries()) {
        if (payload.empty() || payload[0] != mode) continue;
        std::size_t from = 1;
        std::size_t to = payload.size();
        // On CAN a count follows the response byte. For 43 02 01 33 C1 00 00 the count 2 ends the
        // reading at index 6, giving P0133 and U0100. When the count promises more than arrived,
        // the pairs that did arrive are still read.
        if (can && payload.size() >= 2) {
            const std::size_t n = payload[1];
            from = 2;
            if (payload.size() - 2 >= 2 * n) to = 2 + 2 * n;
        }
        // Duplicates are dropped per unit only; the same code from two units stays twice, once
        // with each key.
        std::vector<QString> seen;
        for (std::size_t i = from; i + 1 < to; i += 2) {
            auto code = decodeDtc(payload[i], payload[i + 1]);
            if (!code || std::find(seen.begin(), seen.end(), *code) != seen.end()) continue;
            seen.push_back(*code);
            out.push_back(ObdCode{*code, status, key});
        }
    }
    return out;
}

std::optional<QString> decodeDtc(int a, int b) {
    if (a == 0 && b == 0) return std::nullopt;
    static const char letters[] = {'P', 'C', 'B', 'U'};
    QString out;
    // For 01 33 the top two bits 00 give P, the next two give 0, and the remaining half bytes give
    // 1, 3 and 3: P0133.
    out += QLatin1Char(letters[(a >> 6) & 3]);
    out += QString::number((a >> 4) & 3);
    out += QString::number(a & 0x0F, 16).toUpper();
    out += QString::number(b >> 4, 16).toUpper();
    out += QString::number(b & 0x0F, 16).toUpper();
    return out;
}

std::optional<std::vector<ObdMonitor>> obdMonitors(const ObdBytes& data) {
    if (data.size() < 4) return std::nullopt;
    const int B = data[1];
    const int C = data[2];
    const int D = data[3];
    std::vector<ObdMonitor> out;
    static const char* const continuous[] = {"misfire", "fuel", "components"};
    // Bits 0 to 2 say that a monitor exists, bits 4 to 6 that it is not complete yet. B = 0x17
    // lists all three, with only misfire waiting.
    for (int n = 0; n < 3; ++n)
        if (B & (1 << n)) out.push_back({QString::fromLatin1(continuous[n]), (B & (1 << (n + 4))) == 0});
    static const char* const compression[] = {"nmhc_catalyst", "nox", nullptr, "boost",
                                              nullptr,         "exhaust_sensor", "pm_filter", "egr"};
    static const char* const spark[] = {"catalyst", "heated_catalyst", "evap", "secondary_air",
                                        "ac",       "o2",              "o2_heater", "egr"};
    // Bit 3 of B tells the ignition type, and with it what the bits of C and D mean. Null entries
    // are positions without a monitor and are skipped.
    const char* const* table = (B & 0x08) ? compression : spark;
    for (int u = 0; u < 8; ++u) {
        if (!table[u]) continue;
        // A set bit in D means incomplete: with C = 0x21 and D = 0x20 in the spark table, catalyst
        // is ready and o2 is waiting.
        if (C & (1 << u)) out.push_back({QString::fromLatin1(table[u]), (D & (1 << u)) == 0});
    }
    return out;
}

}  // namespace mer::obd
