/*
 * Turns command lines into the bytes, delays, hangs and drops of a simulated adapter with a car
 * behind it. SimInput cuts incoming bytes into lines; handle() logs each line and lets a script
 * override it, or else sends AT commands to atCommand() and the rest to request(). The AT commands
 * only change settings_, which request() reads to pick the answering units and frames() reads to
 * lay out their payloads, so the order of setup commands matters. The log is kept for the tests'
 * counts and for the read-only check.
 */
#include "tests/support/elm_sim_adapter.h"

#include <QRegularExpression>
#include <algorithm>

namespace mer::sim {

namespace elm_sim_adapter_impl {

QString hexByte(int v) { return QString::number(v & 0xFF, 16).toUpper().rightJustified(2, QLatin1Char('0')); }

// An empty string passes too, so callers check the length themselves.
bool isHex(const QString& s) {
    static const QRegularExpression re(QStringLiteral("^[0-9A-F]*$"));
    return re.match(s).hasMatch();
}

// Scripts and the log share this form: "at sh 7e0" and "ATSH7E0" are the same command.
QString normalised(const QString& raw) {
    QString out;
    for (QChar c : raw)
        if (!c.isSpace()) out += c.toUpper();
    return out;
}

}  // namespace elm_sim_adapter_impl

ElmSimAdapter::ElmSimAdapter(SimCar car) : car_(std::move(car)) {}

// One script is held per command and a new one replaces it. handle() counts a positive `times`
// down to 0, where the script goes inert; a negative one is not counted down and stays in force.
void ElmSimAdapter::script(const QString& command, SimScript s) {
    scripts_[elm_sim_adapter_impl::normalised(command)] = std::move(s);
}

void ElmSimAdapter::answerWith(const QString& command, const QString& text, int times) {
    script(command, SimScript{SimScript::Kind::text, text, rt::Micros{0}, times});
}

void ElmSimAdapter::hangOn(const QString& command, int times) {
    script(command, SimScript{SimScript::Kind::hang, {}, rt::Micros{0}, times});
}

void ElmSimAdapter::dropOn(const QString& command, int times) {
    script(command, SimScript{SimScript::Kind::drop, {}, rt::Micros{0}, times});
}

// The text stays empty because handle() works out the normal answer and adds `by` to its delay.
void ElmSimAdapter::answerLate(const QString& command, rt::Micros by, int times) {
    script(command, SimScript{SimScript::Kind::late, {}, by, times});
}

void ElmSimAdapter::answerLateWith(const QString& command, const QString& text, rt::Micros by, int times) {
    script(command, SimScript{SimScript::Kind::text, text, by, times});
}

// The command gets its normal answer at the normal time; `after` is passed on as the time of the
// extra prompt, not added to the delay.
void ElmSimAdapter::strayPromptAfter(const QString& command, rt::Micros after, int times) {
    script(command, SimScript{SimScript::Kind::strayPrompt, {}, after, times});
}

// Without a banner the text is empty, which handle() takes as a reset that loses the settings and
// then stays silent.
void ElmSimAdapter::resetOn(const QString& command, rt::Micros after, bool banner, int times) {
    script(command, SimScript{SimScript::Kind::reset, banner ? banner_ : QString(), after, times});
}

void ElmSimAdapter::refuse(const QString& command, int times) { answerWith(command, QStringLiteral("?"), times); }

// A reset that no command asked for: nothing is logged and last_ stays, so a bare return
// afterwards still repeats the earlier command.
QByteArray ElmSimAdapter::resetItself() {
    resetSettings();
    return (QStringLiteral("\r\r") + banner_ + QStringLiteral("\r\r>")).toLatin1();
}

// The protocol picked with SP or TP survives a reset; everything else, the connected protocol
// included, goes back to the defaults of SimSettings.
void ElmSimAdapter::resetSettings() {
    const int chosen = settings_.chosenProtocol;
    settings_ = SimSettings{};
    settings_.chosenProtocol = chosen;
}

// Commands repeated by a bare return count as well, since handle() logs the command they stand
// for.
int ElmSimAdapter::count(const QString& command) const {
    return static_cast<int>(log_.count(elm_sim_adapter_impl::normalised(command)));
}

QStringList ElmSimAdapter::requests() const {
    QStringList out;
    for (const auto& c : log_)
        if (!c.startsWith(QLatin1String("AT"))) out << c;
    return out;
}

QStringList ElmSimAdapter::notReadOnly() const {
    QStringList out;
    // A line whose first character stopped an answer arrives without it.
    static const QString kFirst = QStringLiteral("0123456789ABCDEF");
    // Tries each hex digit as the lost first character: "10C" passes because "010C" is a read, and
    // "TRV" because "ATRV" is allowed.
    auto cutReadOnly = [](const QString& c) {
        return std::any_of(kFirst.begin(), kFirst.end(), [&c](QChar f) { return isReadOnlyCommand(f + c); });
    };
    for (const auto& c : log_)
        if (!isReadOnlyCommand(c) && !cutReadOnly(c)) out << c;
    return out;
}

// line_ and dropping_ carry over between calls, so a command may arrive in pieces. With "010C" and
// a return arriving while busy, `queue` yields "010C", `swallow` drops the whole line, and the
// remaining mode loses just the "0" and yields "10C".
SimInput::Taken SimInput::take(const QByteArray& bytes, bool busy, SimBusyInput mode) {
    Taken out;
    for (char ch : bytes) {
        if (busy && mode != SimBusyInput::queue) {
            // The first character stops the answer and is lost.
            out.stops = true;
            // One character is enough to stop the answer; the rest of this batch is read as if
            // idle.
            busy = false;
            if (mode == SimBusyInput::swallow) dropping_ = true;
            continue;
        }
        // Skipped so that a return followed by a linefeed ends one line and does not leave a stray
        // character at the head of the next.
        if (ch == '\n') continue;
        if (ch != '\r') {
            if (!dropping_) line_ += ch;
            continue;
        }
        // An empty line is passed on too, because handle() gives a bare return a meaning.
        if (!dropping_) out.commands << QString::fromLatin1(line_);
        dropping_ = false;
        line_.clear();
    }
    return out;
}

void SimInput::clear() {
    line_.clear();
    dropping_ = false;
}

// The command is logged before any script runs, so hung, dropped and refused commands are counted
// too. Reset, hang and drop return early, without an echo; the other outcomes meet at the end,
// where the text gets its line ends and prompt.
SimExchange ElmSimAdapter::handle(const QString& raw) {
    using namespace elm_sim_adapter_impl;
    QString command = normalised(raw);
    if (command.isEmpty()) command = last_;  // a bare return repeats the last command
    log_ << command;
    last_ = command;

    // Read before body() can change it: ATE0 is itself still echoed, and ATE1 is not.
    const bool echo = settings_.echo;  // the setting in force when the command arrived
    SimExchange ex;
    ex.delay = delay_;
    QString text;
    auto scripted = scripts_.find(command);
    if (scripted != scripts_.end() && scripted->second.times != 0) {
        SimScript& s = scripted->second;
        if (s.times > 0) --s.times;
        if (s.kind == SimScript::Kind::strayPrompt)
            ex.strayPrompt = s.delay;
        else
            ex.delay += s.delay;
        // The settings are lost in both variants, so a client that goes on without repeating its
        // setup gets answers in the default format.
        if (s.kind == SimScript::Kind::reset) {
            resetSettings();
            if (s.text.isEmpty()) {
                ex.what = SimExchange::What::hang;
            } else {
                ex.bytes = (QStringLiteral("\r\r") + s.text + QStringLiteral("\r\r>")).toLatin1();
            }
            return ex;
        }
        if (s.kind == SimScript::Kind::hang) {
            ex.what = SimExchange::What::hang;
            return ex;
        }
        if (s.kind == SimScript::Kind::drop) {
            ex.what = SimExchange::What::drop;
            return ex;
        }
        // These two change the timing only: the command takes its real effect, and a protocol
        // search adds its own delay on top.
        if (s.kind == SimScript::Kind::late || s.kind == SimScript::Kind::strayPrompt) {
            rt::Micros extra{0};
            text = body(command, extra);
            ex.delay += extra;
        } else {
            // body() is skipped, so a scripted AT command changes no setting: refusing ATH1 leaves
            // the headers as they were.
            text = s.text;
        }
    } else {
        rt::Micros extra{0};
        // The command can be empty here only when a bare return comes before any other command,
        // leaving nothing to repeat.
        text = command.isEmpty() ? QStringLiteral("?") : body(command, extra);
        ex.delay += extra;
    }
    // Unlike echo this is read after the command ran, so the answer to ATL1 already has linefeeds.
    const QString eol = settings_.linefeeds ? QStringLiteral("\r\n") : QStringLiteral("\r");
    // Puts a NUL after the first character of each filled line, inside the text where trimming the
    // ends does not remove it.
    if (strayNul_) {
        QStringList lines = text.split(QLatin1Char('\n'));
        for (QString& line : lines)
            if (!line.isEmpty()) line.insert(1, QChar(0));
        text = lines.join(QLatin1Char('\n'));
    }
    QString out;
    if (echo) out += raw.trimmed() + QLatin1Char('\r');
    // The text uses "\n" between lines until here. With echo on and linefeeds off, ATE0 ends up as
    // "ATE0\rOK\r\r>".
    out += QString(text).replace(QLatin1Char('\n'), eol);
    out += eol + eol + QLatin1Char('>');
    ex.bytes = out.toLatin1();
    return ex;
}

QString ElmSimAdapter::body(const QString& command, rt::Micros& extra) {
    if (command.startsWith(QLatin1String("AT"))) return atCommand(command);
    return request(command, extra);
}

// Tries the exact names first, then commands with arguments, then a list that is accepted without
// effect; what is left gets "?". Arguments are checked before they are stored, so request() and
// frames() can rely on the lengths of the headers and filters.
QString ElmSimAdapter::atCommand(const QString& command) {
    using namespace elm_sim_adapter_impl;
    const QString c = command.mid(2);
    const QString ok = QStringLiteral("OK");
    auto flag = [&](const char* name, bool& target) -> std::optional<QString> {
        const QString n = QString::fromLatin1(name);
        if (c == n + QLatin1Char('0')) { target = false; return ok; }
        if (c == n + QLatin1Char('1')) { target = true; return ok; }
        return std::nullopt;
    };

    if (c == QLatin1String("Z") || c == QLatin1String("WS")) {
        resetSettings();
        return QStringLiteral("\n\n") + banner_;
    }
    if (c == QLatin1String("D")) {
        resetSettings();
        return ok;
    }
    if (c == QLatin1String("I")) return banner_;
    if (c == QLatin1String("@1")) return QStringLiteral("OBDII to RS232 Interpreter");
    if (c == QLatin1String("RV")) return QString::number(car_.volts, 'f', 1) + QLatin1Char('V');
    // A chosen protocol of 0 means automatic, shown by a leading "A": "A6" once a search has found
    // protocol 6, "A0" before that, and plain "6" when it was chosen.
    if (c == QLatin1String("DPN")) {
        if (settings_.chosenProtocol == 0)
            return QLatin1Char('A') + QString::number(settings_.activeProtocol, 16).toUpper();
        return QString::number(settings_.chosenProtocol, 16).toUpper();
    }
    if (c == QLatin1String("DP")) {
        if (settings_.chosenProtocol == 0)
            return settings_.activeProtocol ? QStringLiteral("AUTO, ") + protocolName(settings_.activeProtocol)
                                            : QStringLiteral("AUTO");
        return protocolName(settings_.chosenProtocol);
    }
    // These must come before the general flags below, which would otherwise really switch the
    // headers or spaces on. The adapter says OK either way, so a client finds out only from the
    // format of later answers.
    if (ignoreH1_ && c == QLatin1String("H1")) return ok;
    if (ignoreS1_ && c == QLatin1String("S1")) {
        settings_.spaces = false;  // such adapters go on without spaces
        return ok;
    }
    // The whole command has to match, so "SH7E0" and "SP6" are not taken for the S flag and go on
    // to their own branches.
    for (auto [name, target] : {std::pair{"E", &settings_.echo}, std::pair{"L", &settings_.linefeeds},
                                std::pair{"S", &settings_.spaces}, std::pair{"H", &settings_.headers}})
        if (auto r = flag(name, *target)) return *r;

    // The optional A is dropped: "SPA6" chooses 6 just as "SP6" does, while "SPA" alone chooses
    // 10. Clearing activeProtocol makes the next request connect anew.
    static const QRegularExpression protocolSet(QStringLiteral("^(SP|TP)A?([0-9A-C])$"));
    if (auto m = protocolSet.match(c); m.hasMatch()) {
        settings_.chosenProtocol = m.captured(2).toInt(nullptr, 16);
        settings_.activeProtocol = 0;
        return ok;
    }
    // Gives the argument only when it is hex and has one of the listed lengths. The length also
    // separates commands with a common start: "CFC0" is no CF filter, as "C0" has two digits, and
    // falls through to the plain list.
    auto hexArg = [&](const char* prefix, std::initializer_list<int> lengths) -> std::optional<QString> {
        const QString p = QString::fromLatin1(prefix);
        if (!c.startsWith(p)) return std::nullopt;
        const QString arg = c.mid(p.size());
        if (!isHex(arg)) return std::nullopt;
        for (int n : lengths)
            if (arg.size() == n) return arg;
        return std::nullopt;
    };
    if (c.startsWith(QLatin1String("FCSH"))) {
        auto a = hexArg("FCSH", {3, 6, 8});
        if (!a) return QStringLiteral("?");
        settings_.flowHeader = *a;
        return ok;
    }
    if (c.startsWith(QLatin1String("FCSD"))) {
        auto a = hexArg("FCSD", {2, 4, 6, 8, 10});
        if (!a) return QStringLiteral("?");
        settings_.flowData = *a;
        return ok;
    }
    if (c.startsWith(QLatin1String("FCSM"))) {
        auto a = c.mid(4);
        if (a != QLatin1String("0") && a != QLatin1String("1") && a != QLatin1String("2")) return QStringLiteral("?");
        settings_.flowMode = a.toInt();
        return ok;
    }
    if (c.startsWith(QLatin1String("SH"))) {
        auto a = hexArg("SH", {3, 6, 8});
        if (!a) return QStringLiteral("?");
        settings_.header = *a;
        return ok;
    }
    // A receive address and the filter and mask pair exclude each other: CRA clears the pair, and
    // CF or CM clears the address. CRA without an argument lets all units through again.
    if (c.startsWith(QLatin1String("CRA"))) {
        settings_.canFilter.clear();
        settings_.canMask.clear();
        if (c.size() == 3) {
            settings_.receiveFilter.clear();
            return ok;
        }
        auto a = hexArg("CRA", {3, 8});
        if (!a) return QStringLiteral("?");
        settings_.receiveFilter = *a;
        return ok;
    }
    if (c == QLatin1String("AR")) {
        settings_.receiveFilter.clear();
        settings_.canFilter.clear();
        settings_.canMask.clear();
        return ok;
    }
    // The filter has no effect until CM sets a mask, because request() compares only when there is
    // one.
    if (auto a = hexArg("CF", {3, 8})) {
        settings_.canFilter = *a;
        settings_.receiveFilter.clear();
        return ok;
    }
    if (auto a = hexArg("CM", {3, 8})) {
        settings_.canMask = *a;
        settings_.receiveFilter.clear();
        return ok;
    }
    if (auto a = hexArg("CP", {2})) {
        settings_.priority = a->toInt(nullptr, 16);
        return ok;
    }
    if (auto a = hexArg("ST", {2})) {
        settings_.answerTime = a->toInt(nullptr, 16);
        return ok;
    }
    // Acknowledged so that a client's setup goes through; they change nothing in the simulation.
    static const QStringList plainOk{QStringLiteral("AT0"), QStringLiteral("AT1"), QStringLiteral("AT2"),
                                     QStringLiteral("CAF0"), QStringLiteral("CAF1"), QStringLiteral("CFC0"),
                                     QStringLiteral("CFC1"), QStringLiteral("PC"), QStringLiteral("M0"),
                                     QStringLiteral("AL"), QStringLiteral("NL")};
    if (plainOk.contains(c)) return ok;
    return QStringLiteral("?");
}

// Connects first if no protocol is active, then works out whom the header addresses, and lastly
// collects the frames of each unit that is addressed, passes the filters and answers in time.
// `extra` gathers the search, slow answers and silence for the caller to add to the delay.
QString ElmSimAdapter::request(const QString& command, rt::Micros& extra) {
    using namespace elm_sim_adapter_impl;
    // A byte takes two digits, so a read that lost its first character, such as "10C", is refused
    // here.
    if (!isHex(command) || command.size() % 2 != 0) return QStringLiteral("?");
    const bool can = car_.can();
    QString prefix;
    // Runs until a connection succeeds. A failure leaves activeProtocol at 0, so the next request
    // tries again, and an automatic search costs its delay whether or not it finds the car.
    if (settings_.activeProtocol == 0) {
        if (settings_.chosenProtocol == 0) {
            prefix = QStringLiteral("SEARCHING...\n");
            extra += searchDelay_;
            if (!car_.ignitionOn)
                return prefix + car_.searchFailure.value_or(can ? QStringLiteral("UNABLE TO CONNECT")
                                                                : QStringLiteral("BUS INIT: ...ERROR"));
            settings_.activeProtocol = car_.protocol;
        } else {
            // A chosen protocol is not searched for: it must be the car's own. From 6 upwards the
            // failure reads as a CAN error, below that as a failed bus init.
            if (!car_.ignitionOn || settings_.chosenProtocol != car_.protocol)
                return car_.searchFailure.value_or(settings_.chosenProtocol >= 6 ? QStringLiteral("CAN ERROR")
                                                                                  : QStringLiteral("BUS INIT: ...ERROR"));
            settings_.activeProtocol = settings_.chosenProtocol;
        }
    }

    const bool wide = car_.wide();
    bool physical = false;
    QString target;  // the full header of a physical request
    if (can) {
        QString full;
        const QString& h = settings_.header;
        // Without a header the functional address is used, and any other address makes the request
        // physical. On a wide bus a six-digit header gets the priority in front: "DA10F1" with
        // priority 18 becomes "18DA10F1".
        if (h.isEmpty())
            full = wide ? QStringLiteral("18DB33F1") : QStringLiteral("7DF");
        else if (wide)
            full = h.size() == 8 ? h : hexByte(settings_.priority) + h.right(6).rightJustified(6, QLatin1Char('0'));
        else
            full = h.right(3);
        physical = full != (wide ? QStringLiteral("18DB33F1") : QStringLiteral("7DF"));
        target = full;
    } else if (!settings_.header.isEmpty() && settings_.header.size() == 6) {
        // The second header byte is the target: "686AF1" addresses "6A" and is functional,
        // "8111F1" addresses only the unit whose tx is "11".
        const QString to = settings_.header.mid(2, 2);
        physical = to != QLatin1String("6A") && to != QLatin1String("33");
        target = to;
    }

    QStringList lines;
    for (const SimUnit& u : car_.units) {
        if (u.mute) continue;
        // A physical request reaches the unit with that tx even if it ignores functional ones.
        if (physical ? u.tx != target : !u.functional) continue;
        if (can && !settings_.receiveFilter.isEmpty() && u.rx != settings_.receiveFilter) continue;
        // Only the bits set in the mask count: with filter 7E8 and mask 7F8, a unit sending from
        // 7EA passes, since 7EA & 7F8 is 7E8.
        if (can && !settings_.canMask.isEmpty()) {
            const uint mask = settings_.canMask.toUInt(nullptr, 16);
            if ((u.rx.toUInt(nullptr, 16) & mask) != (settings_.canFilter.toUInt(nullptr, 16) & mask)) continue;
        }
        auto payload = u.respond(command, can, physical);
        // An empty payload counts as silence; frames() reads the first byte and must not get one.
        if (!payload || payload->empty()) continue;
        // A unit slower than the answer time is left out as if silent: ATST32 is 50 steps, so
        // 204.8 ms is still accepted and anything longer is not.
        if (auto slow = u.slowAnswers.find(command); slow != u.slowAnswers.end()) {
            // The chip waits ATST x 4.096 ms for an answer.
            if (slow->second.count() > std::int64_t(settings_.answerTime) * 4096) continue;
            extra += slow->second;
        }
        if (auto wait = u.pendingFirst.find(command); wait != u.pendingFirst.end()) {
            // The "response pending" reply, 7F 01 78 for a request of service 01, comes as frames
            // of its own ahead of the real answer.
            const Bytes pending{0x7F, static_cast<std::uint8_t>(command.left(2).toInt(nullptr, 16)), 0x78};
            for (int i = 0; i < wait->second; ++i) lines << frames(u, pending, physical);
        }
        lines << frames(u, *payload, physical);
    }
    // The connection stays active after NO DATA, so the next request does not search again.
    if (lines.isEmpty()) {
        extra += silenceDelay_;
        return prefix + QStringLiteral("NO DATA");
    }
    return prefix + lines.join(QLatin1Char('\n'));
}

QString ElmSimAdapter::formatBytes(const Bytes& bytes) const {
    using namespace elm_sim_adapter_impl;
    QStringList parts;
    for (auto b : bytes) parts << hexByte(b);
    return parts.join(settings_.spaces ? QStringLiteral(" ") : QString());
}

// Only a 29-bit header is split, "18 DA F1 10"; an 11-bit one such as "7E8" stays in one piece
// even with spaces on.
QString ElmSimAdapter::headerText(const SimUnit& unit) const {
    if (unit.rx.size() != 8 || !settings_.spaces) return unit.rx;
    return unit.rx.mid(0, 2) + QLatin1Char(' ') + unit.rx.mid(2, 2) + QLatin1Char(' ') + unit.rx.mid(4, 2) +
           QLatin1Char(' ') + unit.rx.mid(6, 2);
}

// Lays out one unit's payload as the adapter would print it, one string per line. Off CAN, each
// frame repeats the service byte; on CAN, up to 7 bytes fit a single frame and longer payloads are
// split into a first frame and numbered ones. The payload must not be empty.
QStringList ElmSimAdapter::frames(const SimUnit& unit, const Bytes& payload, bool physical) const {
    using namespace elm_sim_adapter_impl;
    (void)physical;
    const QString gap = settings_.spaces ? QStringLiteral(" ") : QString();
    QStringList out;
    if (!car_.can()) {
        const int address = unit.rx.toInt(nullptr, 16);
        const Bytes rest(payload.begin() + 1, payload.end());
        std::size_t at = 0;
        // Each frame takes up to 6 bytes after the service byte: a payload of 10 bytes gives
        // frames of 7 and 4 data bytes. The test is at the end so that a lone service byte still
        // gets its frame.
        do {
            Bytes data{payload[0]};
            const std::size_t n = std::min<std::size_t>(6, rest.size() - at);
            data.insert(data.end(), rest.begin() + static_cast<std::ptrdiff_t>(at),
                        rest.begin() + static_cast<std::ptrdiff_t>(at + n));
            at += n;
            Bytes frame;
            // ISO 9141 has a fixed start, while the other protocols carry the length in the first
            // byte: 3 data bytes give 0x83.
            if (car_.protocol == protocol::iso9141)
                frame = {0x48, 0x6B, static_cast<std::uint8_t>(address)};
            else
                frame = {static_cast<std::uint8_t>(0x80 | data.size()), 0xF1, static_cast<std::uint8_t>(address)};
            frame.insert(frame.end(), data.begin(), data.end());
            // The checksum covers header and data, modulo 256: 48 6B 10 41 00 adds up to 0x104 and
            // gives 04. It is printed only with headers on.
            int sum = 0;
            for (auto b : frame) sum += b;
            frame.push_back(static_cast<std::uint8_t>(sum & 0xFF));
            out << (settings_.headers ? formatBytes(frame) : formatBytes(data));
        } while (at < rest.size());
        return out;
    }

    auto padded = [this](Bytes f) {
        while (f.size() < 8) f.push_back(car_.padding);
        return f;
    };
    const QString head = headerText(unit);
    // With headers on, the length byte and padding are visible, "7E8 03 41 0D 32" and filler; with
    // headers off, only "41 0D 32" remains.
    if (payload.size() <= 7) {
        Bytes f{static_cast<std::uint8_t>(payload.size())};
        f.insert(f.end(), payload.begin(), payload.end());
        out << (settings_.headers ? head + gap + formatBytes(padded(f)) : formatBytes(payload));
        return out;
    }

    // Multi-frame: the unit goes on after its first frame only when the
    // adapter's flow control reaches it.
    QString flowTo;
    // A header set by the client counts only in a flow mode other than 0. Otherwise the target
    // follows from the sender: 7E8 minus 8 is 7E0, and 18DAF110 with its last two bytes swapped is
    // 18DA10F1.
    if (settings_.flowMode != 0 && !settings_.flowHeader.isEmpty()) {
        flowTo = settings_.flowHeader;
        if (car_.wide() && flowTo.size() == 6) flowTo = hexByte(settings_.priority) + flowTo;
    } else if (car_.wide()) {
        flowTo = QStringLiteral("18DA") + unit.rx.mid(6, 2) + unit.rx.mid(4, 2);
    } else {
        flowTo = QString::number(unit.rx.toInt(nullptr, 16) - 8, 16).toUpper().rightJustified(3, QLatin1Char('0'));
    }
    const bool flows = flowTo == unit.tx;

    const std::size_t len = payload.size();
    // The length takes 12 bits over two bytes: 20 bytes give 10 14. The first 6 payload bytes
    // follow.
    Bytes first{static_cast<std::uint8_t>(0x10 | ((len >> 8) & 0x0F)), static_cast<std::uint8_t>(len & 0xFF)};
    first.insert(first.end(), payload.begin(), payload.begin() + 6);
    if (settings_.headers) {
        out << head + gap + formatBytes(first);
    } else {
        // Without headers the length gets its own line, "014" for 20 bytes, and the frames are
        // numbered from "0:".
        out << QString::number(static_cast<int>(len), 16).toUpper().rightJustified(3, QLatin1Char('0'));
        out << QStringLiteral("0:") + gap + formatBytes(Bytes(first.begin() + 2, first.end()));
    }
    if (!flows) return out;
    std::size_t at = 6;
    int seq = 1;
    // The rest goes in steps of 7, so 20 bytes are 6, 7 and 7. The number starts at 1 and wraps
    // from F to 0.
    while (at < len) {
        const std::size_t n = std::min<std::size_t>(7, len - at);
        Bytes cf{static_cast<std::uint8_t>(0x20 | (seq & 0x0F))};
        cf.insert(cf.end(), payload.begin() + static_cast<std::ptrdiff_t>(at),
                  payload.begin() + static_cast<std::ptrdiff_t>(at + n));
        // Padding stays visible in the last line even without headers, so a reader has to cut the
        // payload by the announced length.
        cf = padded(cf);
        if (settings_.headers)
            out << head + gap + formatBytes(cf);
        else
            out << QString::number(seq & 0x0F, 16).toUpper() + QLatin1Char(':') + gap +
                       formatBytes(Bytes(cf.begin() + 1, cf.end()));
        at += n;
        ++seq;
    }
    return out;
}

// An allow list over the whole command in normalised form: lower case or spaces make it fail.
// Vehicle requests pass by service and length, so "010C" and "020C00" are accepted, while "04",
// which clears trouble codes, is not. A new setup or read command must be added here, or
// notReadOnly() reports it.
bool isReadOnlyCommand(const QString& command) {
    static const QRegularExpression at(QStringLiteral(
        "^AT(Z|WS|D|I|@1|RV|DPN?|[ELSH][01]|(SP|TP)A?[0-9A-C]|SH([0-9A-F]{3}|[0-9A-F]{6}|[0-9A-F]{8})|CP[0-9A-F]{2}|"
        "CRA([0-9A-F]{3}|[0-9A-F]{8})?|AR|C[FM]([0-9A-F]{3}|[0-9A-F]{8})|FCSH([0-9A-F]{3}|[0-9A-F]{6}|[0-9A-F]{8})|FCSD([0-9A-F]{2}){1,5}|"
        "FCSM[0-2]|ST[0-9A-F]{2}|AT[0-2]|CAF[01]|CFC[01]|PC|M0|AL|NL)$"));
    static const QRegularExpression read(QStringLiteral(
        "^(01[0-9A-F]{2}|02[0-9A-F]{2}00|03|07|0A|09[0-9A-F]{2}|21[0-9A-F]{2}|22[0-9A-F]{4})$"));
    return at.match(command).hasMatch() || read.match(command).hasMatch();
}

}  // namespace mer::sim
