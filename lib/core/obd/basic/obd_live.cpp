/*
 * Reads live values from the car through the adapter, one request at a time, and gathers them into
 * small result records. now fetches the bytes of one PID, and the other readers turn them into
 * numbers through the PID table, leaving a field empty when there is no value. PIDs that answered
 * without a value go into a set shared by all these readers and are not asked again. Of the
 * ObdExceptions only a lost link is passed on to the caller; the rest become missing values.
 */
#include "lib/core/obd/basic/obd_live.h"

#include "lib/core/obd/protocol/elm327.h"
#include "lib/core/obd/link/obd_exception.h"

#include "runtime/numbers.h"

#include <QRegularExpression>
#include <cmath>
#include <map>

namespace mer::obd {

namespace obd_live_impl {

using Got = std::optional<ObdBytes>;

// The whole number of a PID's value from the PID table, rounded half away from zero.
std::optional<int> whole(int pid, const Got& b) {
    // A value of 812.5 becomes 813, and -2.5 becomes -3.
    const auto v = pidNumber(pid, b);
    if (!v) return std::nullopt;
    return static_cast<int>(std::lround(*v));
}

// A PID that was never asked looks the same as one without an answer, so some can fill its fields
// without checking which PIDs it was given.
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
    // Finds the reading anywhere in the answer: "12.6V" and "12.6 v" both give 12.6, while "12V"
    // has no decimal and gives no value.
    static const QRegularExpression re(QStringLiteral("(\\d{1,2}\\.\\d)\\s*V"), QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(answer);
    if (!m.hasMatch()) co_return std::nullopt;
    co_return rt::parseReal(m.capturedView(1));
}

rt::Task<std::optional<ObdBytes>> Elm327::now(int pid, bool can) {
    // A silent PID costs no request, which keeps repeated readings short on cars that lack some
    // values.
    if (silent_.count(pid)) co_return std::nullopt;
    QString answer;
    try {
        answer = co_await at(QStringLiteral("01") + hex2(pid), rt::seconds(4));
    } catch (const ObdException& e) {
        if (e.code() == QLatin1String("link_lost")) throw;
        co_return std::nullopt;  // a time-out does not make the PID silent
    }
    // Stopped, the request got no answer of the car's, as after a time-out.
    if (adapterStopped(answer)) co_return std::nullopt;
    std::optional<ObdBytes> value;
    // A positive answer carries the request's mode plus 0x40, so mode 01 is answered with 0x41.
    if (!saysNoData(answer) && !busError(answer)) value = obdValue(answer, 0x41, pid, can);
    // The link hands over the request's own answer only, never one that
    // names another PID: without a value ("NO DATA", a refusal, unreadable
    // text) the PID is silent.
    if (!value) silent_.insert(pid);
    co_return value;
}

rt::Task<ObdLive> Elm327::live(const ObdSession& session) {
    using namespace obd_live_impl;
    const bool can = session.can;
    ObdLive v;
    // One PID at a time, in this order, each value read through the PID table.
    for (int pid : {0x0C, 0x0D, 0x05, 0x04, 0x11, 0x0F, 0x06, 0x07}) {
        const Got got = co_await now(pid, can);
        switch (pid) {
        case 0x0C: v.rpm = whole(pid, got); break;
        case 0x0D: v.speed = whole(pid, got); break;
        case 0x05: v.coolant = whole(pid, got); break;
        case 0x04: v.load = whole(pid, got); break;
        case 0x11: v.throttle = whole(pid, got); break;
        case 0x0F: v.intake = whole(pid, got); break;
        // The two trims keep their fraction; the other PIDs of this reading are rounded to whole
        // numbers.
        case 0x06: v.shortTrim = pidNumber(pid, got); break;
        case 0x07: v.longTrim = pidNumber(pid, got); break;
        default: break;
        }
    }
    v.voltage = co_await voltage();
    co_return v;
}

rt::Task<ObdLive> Elm327::some(const ObdSession& session, std::vector<int> pids, bool withVoltage) {
    using namespace obd_live_impl;
    const bool can = session.can;
    std::map<int, Got> got;
    // A PID outside the eight read below is still requested, but its answer fills no field.
    for (int pid : pids) got[pid] = co_await now(pid, can);
    ObdLive v;
    v.rpm = whole(0x0C, keptPid(got, 0x0C));
    v.speed = whole(0x0D, keptPid(got, 0x0D));
    v.coolant = whole(0x05, keptPid(got, 0x05));
    v.load = whole(0x04, keptPid(got, 0x04));
    v.oil = whole(0x5C, keptPid(got, 0x5C));
    v.fuel = whole(0x2F, keptPid(got, 0x2F));
    v.airFlow = pidNumber(0x10, keptPid(got, 0x10));
    v.fuelRate = pidNumber(0x5E, keptPid(got, 0x5E));
    if (withVoltage) v.voltage = co_await voltage();
    co_return v;
}

rt::Task<O2Sample> Elm327::oxygen(const ObdSession& session) {
    using namespace obd_live_impl;
    const bool can = session.can;
    O2Sample s;
    // Front and rear come from separate requests, so the two values are taken moments apart.
    s.front = pidNumber(0x14, co_await now(0x14, can));
    s.rear = pidNumber(0x15, co_await now(0x15, can));
    s.rpm = whole(0x0C, co_await now(0x0C, can));
    s.coolant = whole(0x05, co_await now(0x05, can));
    co_return s;
}

rt::Task<std::optional<bool>> Elm327::catalystTested(const ObdSession& session) {
    const auto bytes = co_await now(0x01, session.can);
    // A missing answer goes in as an empty byte array. The result stays empty when no monitors can
    // be read or none is the catalyst, which keeps "unknown" apart from "not complete".
    const auto monitors = obdMonitors(bytes.value_or(ObdBytes{}));
    if (!monitors) co_return std::nullopt;
    for (const auto& m : *monitors)
        if (m.key == QLatin1String("catalyst")) co_return m.complete;
    co_return std::nullopt;
}

rt::Task<std::optional<int>> Elm327::rpm(const ObdSession& session) {
    // One request, where live makes up to nine: eight PIDs and the voltage.
    const auto bytes = co_await now(0x0C, session.can);
    co_return obd_live_impl::whole(0x0C, bytes);
}

rt::Task<CarDistances> Elm327::distances(bool can) {
    using namespace obd_live_impl;
    CarDistances d;
    // Each distance stands alone: a car without one of them leaves that field empty, and the next
    // is still asked.
    d.cleared = whole(0x31, co_await now(0x31, can));
    d.lamp = whole(0x21, co_await now(0x21, can));
    d.odometer = whole(0xA6, co_await now(0xA6, can));
    co_return d;
}

}  // namespace mer::obd
