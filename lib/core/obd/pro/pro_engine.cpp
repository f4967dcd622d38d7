/*
 * Sends read requests to the car and settings to the adapter, and turns the answers into values,
 * codes and readiness. carRequest and adapterCommand are the gates to the adapter: both check that
 * the text is allowed, pass on a lost link and turn other link failures into none, so the readers
 * built on them skip what was not answered. attach has to run before the readers, because can_
 * decides how answers are split. What is learned on the way, such as cut_ and address_, ends up in
 * the adapter's description.
 */
#include "lib/core/obd/pro/pro_engine.h"

#include "lib/core/obd/link/obd_exception.h"

#include <QRegularExpression>
#include <algorithm>

namespace mer::obd {

namespace pro_engine_impl {

bool proLinkLost(const ObdException& e) { return e.code() == QLatin1String("link_lost"); }

// The adapter texts that mean "no answer" for one request: no data, a
// refusal, a stop, or one of the adapter's failures.
bool proSaysNothing(const QString& text) {
    return saysNoData(text) || text.contains(QLatin1Char('?')) || adapterStopped(text) || busError(text).has_value();
}

struct ProCodeAsk {
    const char* request;
    int mode;
    ObdCodeStatus status;
};

// High byte first: 01 2C gives 1 * 256 + 44 = 300. Fewer than two bytes give none.
std::optional<int> proWord(const std::optional<ObdBytes>& b) {
    if (!b || b->size() < 2) return std::nullopt;
    return (*b)[0] * 256 + (*b)[1];
}

}  // namespace pro_engine_impl

VadUze::VadUze(ObdLink& link, rt::Clock& clock) : link_(&link), clock_(&clock) {}
VadUze::~VadUze() = default;

Elm327& VadUze::elm() {
    if (!elm_) elm_ = std::make_unique<Elm327>(*link_);
    return *elm_;
}

void VadUze::note(const QString& ask, const QString& answer) {
    // Once full, the log keeps its earliest entries and drops new ones.
    if (log_.size() >= kLogLimit) return;
    log_.push_back(ProRaw{header_, ask, answer.trimmed()});
}

rt::Task<std::optional<QString>> VadUze::carRequest(QString request, bool keep, rt::Micros timeout) {
    using namespace pro_engine_impl;
    if (!proRequestAllowed(request)) throw ProRuleError("not a read: " + request.toStdString());
    QString text;
    try {
        text = co_await elm().at(request, timeout);
    } catch (const ObdException& e) {
        if (proLinkLost(e)) throw;
        // The failure's code in brackets stands in for the answer, so the log and a module's raw
        // list show why there was none.
        lastAnswer_ = QLatin1Char('(') + e.code() + QLatin1Char(')');
        note(request, lastAnswer_);
        co_return std::nullopt;
    }
    // keep affects only what is logged; with false the caller still gets the full text.
    lastAnswer_ = keep ? text : QString::fromLatin1(kNotKept);
    note(request, lastAnswer_);
    if (proSaysNothing(text)) {
        // The answer is dropped as a whole, but cut_ remembers that the adapter's buffer was too
        // small for it.
        if (text.toUpper().contains(QLatin1String("BUFFER FULL"))) cut_ = true;
        co_return std::nullopt;
    }
    co_return text;
}

rt::Task<std::optional<QString>> VadUze::adapterCommand(QString command) {
    using namespace pro_engine_impl;
    if (!proAdapterCommandAllowed(command)) throw ProRuleError("not an adapter setting: " + command.toStdString());
    QString text;
    try {
        text = co_await elm().at(command, kSettingLimit);
    } catch (const ObdException& e) {
        if (proLinkLost(e)) throw;
        co_return std::nullopt;
    }
    // Other texts count as accepted, not just OK, because queries such as ATDPN answer with data.
    if (text.isEmpty() || text.contains(QLatin1Char('?'))) co_return std::nullopt;
    co_return text;
}

rt::Task<bool> VadUze::adapterSet(QString command) {
    const auto answer = co_await adapterCommand(std::move(command));
    co_return answer.has_value();
}

rt::Task<void> VadUze::attach() {
    const auto answer = co_await adapterCommand(QStringLiteral("ATDPN"));
    const std::optional<BusKind> bus = busKindOf(answer.value_or(QString()));
    // An unrecognised bus leaves can_ and bits29_ as they were.
    if (!bus) co_return;
    can_ = bus->can;
    bits29_ = bus->wide;
}

rt::Task<std::set<int>> VadUze::supported(int mode) {
    std::set<int> result;
    // A mode 2 answer repeats the frame number after the identifier, as in 42 00 00, so its four
    // bytes of flags start one byte later than after 41 00.
    const int offset = mode == 2 ? 3 : 2;
    for (int start = 0x00; start <= 0xE0; start += 0x20) {
        QString request = hex2(mode) + hex2(start);
        if (mode == 2) request += QStringLiteral("00");
        const auto answer = co_await carRequest(request);
        if (!answer) break;
        std::set<int> pass;
        const auto split = proAnswers(*answer, can_);
        for (const auto& [sender, a] : split.entries()) {
            const ObdBytes& b = a.bytes;
            if (b.size() < static_cast<std::size_t>(offset + 4) || b[0] != mode + 0x40 || b[1] != start) continue;
            const auto ids = supportedIds(start, ObdBytes(b.begin() + offset, b.begin() + offset + 4));
            pass.insert(ids.begin(), ids.end());
        }
        result.insert(pass.begin(), pass.end());
        // The last bit of a range says whether the next one exists. If the flags after 41 00 end
        // in 13, whose lowest bit is set, identifier 20 is supported and the loop goes on to ask
        // it. Mode 9 stops after its first range.
        if (mode == 9 || !pass.count(start + 0x20)) break;
    }
    // Both now and freeze decode with this flag, so supported(1) has to run before them for it to
    // reflect the car.
    if (mode == 1) o2Layout1D_ = result.count(0x1D) && !result.count(0x13);
    co_return result;
}

rt::Task<std::optional<ObdBytes>> VadUze::value(int pid) {
    const auto answer = co_await carRequest(QStringLiteral("01") + hex2(pid), true, kValueLimit);
    if (!answer) co_return std::nullopt;
    co_return obdValue(*answer, 0x41, pid, can_);
}

rt::Task<std::vector<PidValue>> VadUze::now(int pid) {
    const auto bytes = co_await value(pid);
    if (!bytes) co_return std::vector<PidValue>{};
    co_return decodePid(pid, *bytes, o2Layout1D_);
}

rt::Task<ProReadiness> VadUze::readiness() {
    using pro_engine_impl::proWord;
    ProReadiness out;
    std::optional<ObdBytes> source;  // A B C D of the unit reporting the most monitors
    std::size_t most = 0;
    const auto status = co_await carRequest(QStringLiteral("0101"));
    if (const auto& answer = status) {
        const auto split = obdPayloads(*answer, can_);
        for (const auto& [unit, p] : split.entries()) {
            if (p.size() < 3 || p[0] != 0x41 || p[1] != 0x01) continue;
            const int a = p[2];
            // The lamp is on if one unit says so, and the counts are added up: 83 and 02 give lamp
            // on and 3 + 2 = 5 codes. Both stay unset when no unit answers.
            out.lamp = out.lamp.value_or(false) || (a & 0x80) != 0;
            out.n = out.n.value_or(0) + (a & 0x7F);
            const ObdBytes bytes(p.begin() + 2, p.end());
            const auto monitors = obdMonitors(bytes);
            const std::size_t count = monitors ? monitors->size() : 0;
            // A tie keeps the earlier unit, and the first one is taken even if it yields no
            // monitors.
            if (!source || count > most) {
                source = bytes;
                most = count;
            }
        }
    }
    const auto cycle = co_await value(0x41);
    const auto warm = co_await value(0x30);
    out.km = proWord(co_await value(0x31));
    out.min = proWord(co_await value(0x4E));
    if (warm && !warm->empty()) out.warm = (*warm)[0];
    out.kmLamp = proWord(co_await value(0x21));
    out.minLamp = proWord(co_await value(0x4D));

    if (source) {
        if (const auto monitors = obdMonitors(*source)) {
            std::optional<std::vector<ObdMonitor>> now;
            if (cycle) now = obdMonitors(*cycle);
            for (const ObdMonitor& m : *monitors) {
                MonitorState s{m.key, m.complete, std::nullopt};
                // Matched by key; s.c stays unset for a monitor that the drive-cycle answer lacks,
                // or when there is no such answer.
                if (now)
                    for (const ObdMonitor& c : *now)
                        if (c.key == m.key) s.c = c.complete;
                out.m.push_back(std::move(s));
            }
        }
    }
    co_return out;
}

rt::Task<ProCodes> VadUze::codes() {
    using pro_engine_impl::ProCodeAsk;
    std::vector<ProCodeAsk> asks{{"03", 0x43, ObdCodeStatus::stored}, {"07", 0x47, ObdCodeStatus::pending}};
    if (can_) asks.push_back({"0A", 0x4A, ObdCodeStatus::permanent});
    ProCodes out;
    for (const ProCodeAsk& ask : asks) {
        const auto answer = co_await carRequest(QString::fromLatin1(ask.request), true, kCodeLimit);
        if (!answer) continue;
        const ObdPayloads map = obdPayloads(*answer, can_);
        // Only a reply to 03 sets answered, so a caller can tell a car without stored codes from
        // one that stayed silent.
        if (ask.mode == 0x43)
            for (const auto& [unit, p] : map.entries())
                if (!p.empty() && p[0] == 0x43) out.answered = true;
        const auto found = obdCodes(map, ask.mode, ask.status, can_);
        out.codes.insert(out.codes.end(), found.begin(), found.end());
    }
    co_return out;
}

rt::Task<std::optional<ObdBytes>> VadUze::saved(int pid) {
    const auto answer = co_await carRequest(QStringLiteral("02") + hex2(pid) + QStringLiteral("00"));
    if (!answer) co_return std::nullopt;
    co_return obdValue(*answer, 0x42, pid, can_);
}

rt::Task<std::optional<ProFreeze>> VadUze::freeze() {
    const auto first = co_await saved(0x02);
    if (!first || first->size() < 2) co_return std::nullopt;
    const auto code = decodeDtc((*first)[0], (*first)[1]);
    // A freeze frame belongs to a trouble code; when none decodes, no values are asked.
    if (!code) co_return std::nullopt;

    std::vector<int> pids;
    for (int pid : co_await supported(2))
        if (!pidIsPlumbing(pid)) pids.push_back(pid);
    std::sort(pids.begin(), pids.end());
    // When the car lists no usable identifiers, these are tried, and the ones not answered are
    // skipped below.
    if (pids.empty()) pids = {0x04, 0x05, 0x06, 0x07, 0x0C, 0x0D};
    ProFreeze out{*code, {}};
    for (int pid : pids) {
        const auto bytes = co_await saved(pid);
        if (!bytes) continue;
        const auto values = decodePid(pid, *bytes, o2Layout1D_);
        out.v.insert(out.v.end(), values.begin(), values.end());
    }
    co_return out;
}

rt::Task<AdapterInfo> VadUze::adapterInfo(QString banner) {
    const auto described = co_await adapterCommand(QStringLiteral("AT@1"));
    const auto chip = co_await adapterCommand(QStringLiteral("STI"));
    AdapterInfo info;
    info.name = banner;
    if (described) {
        // split returns at least one element, so back() is valid even for a single line.
        const QStringList lines = described->split(QLatin1Char('\n'));
        info.device = lines.back().trimmed();
    }
    if (chip) {
        static const QRegularExpression stn(QStringLiteral("STN\\w*[^\\r\\n]*"), QRegularExpression::CaseInsensitiveOption);
        const auto m = stn.match(*chip);
        if (m.hasMatch()) info.stn = m.captured(0).trimmed();
    }
    // These three stay unset as long as no module has been addressed.
    info.address = address_;
    info.filter = filter_;
    info.flow = flow_;
    if (cut_) info.whole = false;
    co_return info;
}

AdapterInfo VadUze::learned(const AdapterInfo& info) const {
    std::optional<bool> whole;
    // A cut answer outweighs the rest. Without one, whole is claimed only after a module header
    // was accepted; otherwise it stays unknown.
    if (cut_) whole = false;
    else if (address_ == true) whole = true;
    return info.learned(address_, filter_, flow_, whole);
}

}  // namespace mer::obd
