#include "lib/core/obd/link/answer_lines.h"

#include "runtime/numbers.h"

#include <QRegularExpression>
#include <optional>

namespace mer::obd {

namespace answer_lines_impl {

const QRegularExpression& lineBreaks() {
    static const QRegularExpression re(QStringLiteral("[\\r\\n]+"));
    return re;
}

bool allHexTokens(const QStringList& tokens) {
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{1,3}$"));
    for (const auto& t : tokens)
        if (!hex.match(t).hasMatch()) return false;
    return true;
}

// A byte as the adapter writes it: two hex digits.
std::optional<int> byteOf(QStringView token) {
    if (token.size() != 2) return std::nullopt;
    const auto v = rt::parseHex(token);
    if (!v) return std::nullopt;
    return static_cast<int>(*v);
}

// A request to the car: its service and the bytes its answer repeats after
// the response byte (the PID of modes 01, 02, 06 and 09, the local id of
// service 21, the two identifier bytes of service 22).
struct CarRequest {
    int service = 0;
    std::vector<int> repeated;
};

std::optional<CarRequest> carRequestOf(const QString& command) {
    const QString key = commandKey(command);
    if (key.isEmpty() || key.size() % 2 != 0) return std::nullopt;
    std::vector<int> bytes;
    for (qsizetype i = 0; i < key.size(); i += 2) {
        const auto b = byteOf(QStringView(key).mid(i, 2));
        if (!b) return std::nullopt;  // an AT or ST command
        bytes.push_back(*b);
    }
    if (bytes[0] == 0 || bytes[0] >= 0x40) return std::nullopt;
    CarRequest r{bytes[0], {}};
    std::size_t repeated = 0;  // bytes the answer repeats, for a request of this length
    std::size_t length = 0;
    switch (r.service) {
    case 0x01:
    case 0x06:
    case 0x09:
    case 0x21: repeated = 1; length = 2; break;
    case 0x02: repeated = 1; length = 3; break;  // the PID, then the frame
    case 0x22: repeated = 2; length = 3; break;
    default: break;
    }
    if (bytes.size() == length) r.repeated.assign(bytes.begin() + 1, bytes.begin() + 1 + static_cast<std::ptrdiff_t>(repeated));
    return r;
}

// Where the response byte of a line may stand, by the shapes a line can
// have: at its start (headers off); after an 11-bit CAN id and the frame's
// control byte (and the length byte of a first frame); after a 29-bit id and
// the control byte; after the three header bytes of the older buses.
std::vector<qsizetype> responsePlaces(const QStringList& t) {
    std::vector<qsizetype> out;
    const auto afterControl = [&](qsizetype control) {
        if (control >= t.size()) return;
        const auto pci = byteOf(t[control]);
        if (!pci) return;
        if ((*pci >> 4) == 0) out.push_back(control + 1);  // a single frame
        if ((*pci >> 4) == 1) out.push_back(control + 2);  // a first frame
    };
    if (t[0].size() == 3) {
        afterControl(1);
        return out;
    }
    out.push_back(0);
    afterControl(4);
    out.push_back(3);
    return out;
}

enum class Reads { nothing, own, other };

// What the line says at `at`: a response byte (a request's service + 0x40)
// or a refusal (7F and the service refused), the request's own or another's.
Reads readAt(const QStringList& t, qsizetype at, const CarRequest& r) {
    if (at >= t.size()) return Reads::nothing;
    const auto b = byteOf(t[at]);
    if (!b || *b <= 0x40) return Reads::nothing;
    if (*b == 0x7F) {
        const auto refused = at + 1 < t.size() ? byteOf(t[at + 1]) : std::nullopt;
        if (!refused) return Reads::nothing;
        return *refused == r.service ? Reads::own : Reads::other;
    }
    if (*b != r.service + 0x40) return Reads::other;
    for (std::size_t i = 0; i < r.repeated.size(); ++i) {
        const qsizetype p = at + 1 + static_cast<qsizetype>(i);
        if (p >= t.size()) break;  // cut short: what there is is its own
        if (byteOf(t[p]) != r.repeated[i]) return Reads::other;
    }
    return Reads::own;
}

}  // namespace answer_lines_impl

QString commandKey(const QString& command) {
    QString c = command.toUpper();
    c.remove(QLatin1Char(' '));
    return c;
}

QString withoutControlBytes(QString text) {
    text.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return (u < 0x20 && u != u'\r' && u != u'\n' && u != u'\t') || u == 0x7F;
    });
    return text;
}

std::vector<QStringList> hexLines(const QString& answer) {
    using namespace answer_lines_impl;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    std::vector<QStringList> out;
    for (const QString& rawLine : withoutControlBytes(answer).split(lineBreaks())) {
        QStringList tokens = rawLine.trimmed().split(blanks, Qt::SkipEmptyParts);
        if (tokens.size() < 3 || !allHexTokens(tokens)) continue;
        out.push_back(std::move(tokens));
    }
    return out;
}

bool answerOfAnother(const QString& command, const QString& answer) {
    using namespace answer_lines_impl;
    if (withoutControlBytes(answer).trimmed().isEmpty()) return true;
    const auto request = carRequestOf(command);
    if (!request) return false;
    bool other = false;
    for (const QStringList& line : hexLines(answer)) {
        for (const qsizetype at : responsePlaces(line)) {
            const Reads r = readAt(line, at, *request);
            if (r == Reads::own) return false;
            if (r == Reads::other) other = true;
        }
    }
    return other;
}

bool echoesCommand(const QString& command, const QString& answer) {
    const QString key = commandKey(command);
    for (const QString& line : withoutControlBytes(answer).split(answer_lines_impl::lineBreaks(), Qt::SkipEmptyParts)) {
        QString first = line.toUpper();
        first.removeIf([](QChar c) { return c.isSpace(); });
        if (first.isEmpty()) continue;
        return !key.isEmpty() && first == key;
    }
    return false;
}

}  // namespace mer::obd
