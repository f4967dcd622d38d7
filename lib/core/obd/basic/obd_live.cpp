#include "lib/core/obd/basic/obd_live.h"

#include "lib/core/obd/protocol/elm327.h"
#include "lib/core/obd/link/obd_exception.h"

#include <QRegularExpression>
#include <cmath>
#include <map>

namespace mer::obd {

namespace obd_live_impl {

using Got = std::optional<ObdBytes>;

int roundedLive(double v) { return static_cast<int>(std::lround(v)); }

std::optional<int> minus40(const Got& b) {
    if (!b || b->empty()) return std::nullopt;
    return (*b)[0] - 40;
}
std::optional<int> percentOf(const Got& b) {
    if (!b || b->empty()) return std::nullopt;
    return roundedLive((*b)[0] * 100.0 / 255.0);
}
std::optional<double> trimOf(const Got& b) {
    if (!b || b->empty()) return std::nullopt;
    return ((*b)[0] - 128) * 100.0 / 128.0;
}
std::optional<int> plain(const Got& b) {
    if (!b || b->empty()) return std::nullopt;
    return (*b)[0];
}
std::optional<int> rpmOf(const Got& b) {
    if (!b || b->size() < 2) return std::nullopt;
    return roundedLive((256 * (*b)[0] + (*b)[1]) / 4.0);
}
std::optional<int> word(const Got& b) {
    if (!b || b->size() < 2) return std::nullopt;
    return 256 * (*b)[0] + (*b)[1];
}
std::optional<double> wordOver(const Got& b, double divisor) {
    if (!b || b->size() < 2) return std::nullopt;
    return (256 * (*b)[0] + (*b)[1]) / divisor;
}
std::optional<double> volts(const Got& b) {
    if (!b || b->empty()) return std::nullopt;
    return (*b)[0] / 200.0;
}

Got keptPid(const std::map<int, Got>& got, int pid) {
    auto it = got.find(pid);
    return it == got.end() ? Got{} : it->second;
}

}  // namespace obd_live_impl

rt::Task<std::optional<double>> Elm327::voltage() {
    QString answer;
    try {
        answer = co_await at(QStringLiteral("ATRV"));
    } catch (const ObdException& e) {
        if (e.code() == QLatin1String("link_lost")) throw;
        co_return std::nullopt;
    }
    static const QRegularExpression re(QStringLiteral("(\\d{1,2}\\.\\d)\\s*V"), QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(answer);
    if (!m.hasMatch()) co_return std::nullopt;
    co_return m.captured(1).toDouble();
}

rt::Task<std::optional<ObdBytes>> Elm327::now(int pid, bool can) {
    if (silent_.count(pid)) co_return std::nullopt;
    QString answer;
    try {
        answer = co_await at(QStringLiteral("01") + hex2(pid), rt::seconds(4));
    } catch (const ObdException& e) {
        if (e.code() == QLatin1String("link_lost")) throw;
        co_return std::nullopt;  // a time-out does not make the PID silent
    }
    std::optional<ObdBytes> value;
    if (!saysNoData(answer) && !busError(answer)) value = obdValue(answer, 0x41, pid, can);
    if (!value) silent_.insert(pid);
    co_return value;
}

rt::Task<ObdLive> Elm327::live(const ObdSession& session) {
    using namespace obd_live_impl;
    const bool can = session.can;
    ObdLive v;
    v.rpm = rpmOf(co_await now(0x0C, can));
    v.speed = plain(co_await now(0x0D, can));
    v.coolant = minus40(co_await now(0x05, can));
    v.load = percentOf(co_await now(0x04, can));
    v.throttle = percentOf(co_await now(0x11, can));
    v.intake = minus40(co_await now(0x0F, can));
    v.shortTrim = trimOf(co_await now(0x06, can));
    v.longTrim = trimOf(co_await now(0x07, can));
    v.voltage = co_await voltage();
    co_return v;
}

rt::Task<ObdLive> Elm327::some(const ObdSession& session, std::vector<int> pids, bool withVoltage) {
    using namespace obd_live_impl;
    const bool can = session.can;
    std::map<int, Got> got;
    for (int pid : pids) got[pid] = co_await now(pid, can);
    ObdLive v;
    v.rpm = rpmOf(keptPid(got, 0x0C));
    v.speed = plain(keptPid(got, 0x0D));
    v.coolant = minus40(keptPid(got, 0x05));
    v.load = percentOf(keptPid(got, 0x04));
    v.oil = minus40(keptPid(got, 0x5C));
    v.fuel = percentOf(keptPid(got, 0x2F));
    v.airFlow = wordOver(keptPid(got, 0x10), 100.0);
    v.fuelRate = wordOver(keptPid(got, 0x5E), 20.0);
    if (withVoltage) v.voltage = co_await voltage();
    co_return v;
}

rt::Task<O2Sample> Elm327::oxygen(const ObdSession& session) {
    using namespace obd_live_impl;
    const bool can = session.can;
    O2Sample s;
    s.front = volts(co_await now(0x14, can));
    s.rear = volts(co_await now(0x15, can));
    s.rpm = rpmOf(co_await now(0x0C, can));
    s.coolant = minus40(co_await now(0x05, can));
    co_return s;
}

rt::Task<std::optional<bool>> Elm327::catalystTested(const ObdSession& session) {
    const auto bytes = co_await now(0x01, session.can);
    const auto monitors = obdMonitors(bytes.value_or(ObdBytes{}));
    if (!monitors) co_return std::nullopt;
    for (const auto& m : *monitors)
        if (m.key == QLatin1String("catalyst")) co_return m.complete;
    co_return std::nullopt;
}

rt::Task<std::optional<int>> Elm327::rpm(const ObdSession& session) {
    const auto bytes = co_await now(0x0C, session.can);
    co_return obd_live_impl::rpmOf(bytes);
}

rt::Task<CarDistances> Elm327::distances(bool can) {
    using namespace obd_live_impl;
    CarDistances d;
    d.cleared = word(co_await now(0x31, can));
    d.lamp = word(co_await now(0x21, can));
    const Got odo = co_await now(0xA6, can);
    if (odo && odo->size() >= 4) {
        const std::int64_t raw = (std::int64_t((*odo)[0]) << 24) + ((*odo)[1] << 16) + ((*odo)[2] << 8) + (*odo)[3];
        d.odometer = static_cast<int>((raw + 5) / 10);
    }
    co_return d;
}

}  // namespace mer::obd
