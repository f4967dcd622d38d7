/*
 * Two anchored patterns decide which car requests and adapter settings may pass, and the rest of
 * the code turns raw adapter text into one message per sender. On CAN, frames are joined in
 * arrival order by the type in the first byte's high nibble, and a closing pass compares each
 * message with its announced length. Older buses skip this, since their payloads arrive already
 * split per unit.
 */
#include "lib/core/obd/pro/pro_rules.h"

#include "lib/core/obd/protocol/obd_answers.h"

#include <QRegularExpression>
#include <map>

namespace mer::obd {

bool proRequestAllowed(const QString& request) {
    // The frame number is part of a mode 02 request, so 020C00 matches while 020C does not.
    static const QRegularExpression reads(QStringLiteral(
        "^(01[0-9A-F]{2}|02[0-9A-F]{2}00|03|07|0A|06[0-9A-F]{2}|09[0-9A-F]{2}|1902[0-9A-F]{2}|1800FF00|"
        "22F1(90|87|8C|95)|3E00)$"));
    return reads.match(request).hasMatch();
}

bool proAdapterCommandAllowed(const QString& command) {
    static const QRegularExpression settings(QStringLiteral(
        "^(AT@1|STI|ATDPN|ATST[0-9A-F]{2}|ATSH[0-9A-F]{3}|ATSH[0-9A-F]{6}|ATCP18|ATCRA([0-9A-F]{3}|[0-9A-F]{8})?|"
        "ATAR|ATCF([0-9A-F]{3}|[0-9A-F]{8})|ATCM([0-9A-F]{3}|[0-9A-F]{8})|ATFCSH([0-9A-F]{3}|[0-9A-F]{8})|"
        "ATFCSD300000|ATFCSM[01])$"));
    return settings.match(command).hasMatch();
}

bool ProAnswer::startsWith(std::initializer_list<int> head) const {
    if (bytes.size() < head.size()) return false;
    std::size_t i = 0;
    for (int b : head)
        if (bytes[i++] != b) return false;
    return true;
}

const ProAnswer* ProAnswers::find(const QString& sender) const {
    for (const auto& e : entries_)
        if (e.first == sender) return &e.second;
    return nullptr;
}

// Finds or creates the sender's entry. The returned reference holds only until another new sender
// is added, because the vector may then move its entries.
ProAnswer& ProAnswers::slot(const QString& sender) {
    for (auto& e : entries_)
        if (e.first == sender) return e.second;
    entries_.emplace_back(sender, ProAnswer{});
    return entries_.back().second;
}

ProAnswers proAnswers(const QString& text, bool can) {
    ProAnswers out;
    if (!can) {
        const auto split = obdPayloads(text, false);
        for (const auto& [key, payload] : split.entries()) out.slot(key) = ProAnswer{payload, true};
        return out;
    }
    std::map<QString, std::size_t> expected;  // sender -> length announced by its first frame
    for (const CanFrame& frame : canFrames(text)) {
        const QString& sender = frame.sender;
        const ObdBytes& data = frame.bytes;
        const int pci = data[0];
        switch (pci >> 4) {
        case 0: {  // single frame
            const std::size_t length = pci & 0x0F;
            // A zero length, or one larger than the bytes received, drops the frame and leaves any
            // earlier answer of this sender in place.
            if (length == 0 || data.size() - 1 < length) break;
            out.slot(sender).bytes = ObdBytes(data.begin() + 1, data.begin() + 1 + static_cast<std::ptrdiff_t>(length));
            // Forgetting the announced length makes the final pass count this short message as
            // complete and makes later consecutive frames of this sender be ignored.
            expected.erase(sender);
            break;
        }
        case 1: {  // first frame
            if (data.size() < 3) break;
            // The length has 12 bits: 10 14 announces 0 * 256 + 20 = 20 bytes, of which a full
            // first frame carries 6 and two consecutive frames 7 each.
            expected[sender] = static_cast<std::size_t>((pci & 0x0F) * 256 + data[1]);
            // Assigning instead of appending lets a new message replace an earlier one from the
            // same sender, such as a 7F reply sent before the real answer.
            out.slot(sender).bytes = ObdBytes(data.begin() + 2, data.end());
            break;
        }
        case 2: {  // consecutive frame
            // Without a first frame there is no length to check against, so the bytes are dropped.
            if (!expected.count(sender)) break;
            ObdBytes& message = out.slot(sender).bytes;
            message.insert(message.end(), data.begin() + 1, data.end());
            break;
        }
        default:  // flow control and the like
            break;
        }
    }
    for (auto& [sender, answer] : out.entries()) {
        auto it = expected.find(sender);
        if (it == expected.end()) {
            answer.complete = true;
            continue;
        }
        // The last frame may be padded: for 10 announced bytes, 6 + 7 = 13 arrive and the last 3
        // are cut off.
        if (answer.bytes.size() > it->second) answer.bytes.resize(it->second);
        answer.complete = answer.bytes.size() >= it->second;
    }
    return out;
}

QString asciiOf(const ObdBytes& bytes) {
    QString text;
    for (auto b : bytes)
        if (b >= 32 && b <= 126) text += QLatin1Char(static_cast<char>(b));
    return text.trimmed();
}

}  // namespace mer::obd
