/*
 * Runs the basic scan over the adapter and gathers the results in one ObdScan. Requests are
 * awaited one after another, and the bus that findVehicle reports gives the `can` flag used to
 * parse the later answers. An exception up to and including the stored codes ends the scan; the
 * later code lists and the freeze frame give up only their own data, unless the link is lost.
 * codesOnly is the short form for a session whose bus is already known.
 */
#include "lib/core/obd/basic/obd_scan.h"

#include "lib/core/obd/protocol/elm327.h"
#include "lib/core/obd/link/obd_exception.h"

#include <cmath>

namespace mer::obd {

QString name(ObdStep step) {
    switch (step) {
    case ObdStep::adapter: return QStringLiteral("adapter");
    case ObdStep::vehicle: return QStringLiteral("vehicle");
    case ObdStep::lamp: return QStringLiteral("lamp");
    case ObdStep::stored: return QStringLiteral("stored");
    case ObdStep::pending: return QStringLiteral("pending");
    case ObdStep::permanent: return QStringLiteral("permanent");
    case ObdStep::freeze: return QStringLiteral("freeze");
    }
    return {};
}

QString toString(ObdStep step) { return QStringLiteral("ObdStep.") + name(step); }

bool ObdFreezeFrame::isEmpty() const {
    return code.isEmpty() && !rpm && !speedKmh && !coolantC && !loadPercent && !shortTrim && !longTrim;
}

namespace obd_scan_impl {
// A lost link would fail the following requests too, so callers rethrow it and tolerate other
// failures.
bool isLinkLost(const ObdException& e) { return e.code() == QLatin1String("link_lost"); }
// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
int roundedScan(double v) { return static_cast<int>(std::lround(v)); }
void report(const std::function<void(ObdStep)>& onStep, ObdStep step) {
    if (onStep) onStep(step);
}

// The code requests after the stored codes; their failures only cost their codes.
struct LaterCodes {
    ObdStep step;
    const char* command;
    int response;
    ObdCodeStatus status;
};
}  // namespace obd_scan_impl

// Bus errors and refusals are thrown before parsing, so they cannot pass for an empty code list.
// The caller decides whether the failure ends the scan.
rt::Task<Elm327::CodeAnswer> Elm327::askCodes(QString command, int response, ObdCodeStatus status, bool can) {
    const QString answer = co_await at(command, rt::seconds(10));
    if (auto error = busError(answer)) throw ObdException(QStringLiteral("adapter_error"), *error);
    if (auto refusal = adapterRefusal(answer, command)) throw *refusal;
    const ObdPayloads map = obdPayloads(answer, can);
    CodeAnswer out;
    // One payload starting with the response byte is enough, even if it lists no codes: `answered`
    // tells a car without codes from a silent one.
    for (const auto& [key, payload] : map.entries())
        if (!payload.empty() && payload[0] == response) out.answered = true;
    out.codes = obdCodes(map, response, status, can);
    co_return out;
}

rt::Task<std::optional<ObdBytes>> Elm327::freezePid(int pid, bool can) {
    QString answer;
    try {
        // For PID 0x0C this sends 020C00: service 02, the PID, then frame 0. The answer starts
        // with 0x42, which is 0x02 + 0x40.
        answer = co_await at(QStringLiteral("02") + hex2(pid) + QStringLiteral("00"), rt::seconds(6));
    } catch (const ObdException& e) {
        if (obd_scan_impl::isLinkLost(e)) throw;
        co_return std::nullopt;
    }
    if (saysNoData(answer) || busError(answer)) co_return std::nullopt;
    co_return obdValue(answer, 0x42, pid, can);
}

rt::Task<std::optional<ObdFreezeFrame>> Elm327::freezeFrame(bool can) {
    using obd_scan_impl::roundedScan;
    // PID 02 holds the two-byte code that caused the frame. Without it there is no frame to
    // describe, so the other PIDs are not asked.
    const auto dtc = co_await freezePid(0x02, can);
    if (!dtc || dtc->size() < 2) co_return std::nullopt;
    const auto code = decodeDtc((*dtc)[0], (*dtc)[1]);
    if (!code) co_return std::nullopt;
    ObdFreezeFrame f;
    f.code = *code;
    // The same PID table as the live values: the freeze frame's fields in their order.
    for (int pid : {0x04, 0x05, 0x06, 0x07, 0x0C, 0x0D}) {
        // A PID the car does not answer leaves its field none, and the loop goes on. Only the
        // trims keep their fraction; the rest are rounded.
        const auto got = co_await freezePid(pid, can);
        const auto number = pidNumber(pid, got);
        const auto whole = number ? std::optional<int>(roundedScan(*number)) : std::nullopt;
        switch (pid) {
        case 0x04: f.loadPercent = whole; break;
        case 0x05: f.coolantC = whole; break;
        case 0x06: f.shortTrim = number; break;
        case 0x07: f.longTrim = number; break;
        case 0x0C: f.rpm = whole; break;
        case 0x0D: f.speedKmh = whole; break;
        default: break;
        }
    }
    co_return f;
}

rt::Task<ObdScan> Elm327::scan(std::function<void(ObdStep)> onStep) {
    using obd_scan_impl::report;
    ObdScan scan;

    report(onStep, ObdStep::adapter);
    scan.banner = co_await wake();
    scan.voltage = co_await voltage();

    report(onStep, ObdStep::vehicle);
    const VehicleBus bus = co_await findVehicle();
    const bool can = bus.can;
    scan.protocol = bus.protocol;

    report(onStep, ObdStep::lamp);
    // Without a usable 41 01 payload the lamp fields and monitors stay none, which differs from
    // lamp off and 0 codes.
    const ObdPayloads status = obdPayloads(co_await at(QStringLiteral("0101")), can);
    for (const auto& [key, payload] : status.entries()) {
        if (payload.size() < 3 || payload[0] != 0x41 || payload[1] != 0x01) continue;
        const int a = payload[2];
        // Several units may answer: one lit lamp is enough, and the counts add up. Bytes 0x82 and
        // 0x01 give lampOn true and lampCodes 2 + 1 = 3.
        scan.lampOn = scan.lampOn.value_or(false) || (a & 0x80) != 0;
        scan.lampCodes = scan.lampCodes.value_or(0) + (a & 0x7F);
        // The two leading bytes 41 01 are cut off. The longest monitor list wins, and on a tie the
        // first one stays.
        auto monitors = obdMonitors(ObdBytes(payload.begin() + 2, payload.end()));
        if (monitors && (!scan.monitors || scan.monitors->size() < monitors->size())) scan.monitors = std::move(monitors);
    }

    report(onStep, ObdStep::stored);
    // Not caught here: without an answer to the stored codes the whole scan fails.
    const CodeAnswer stored = co_await askCodes(QStringLiteral("03"), 0x43, ObdCodeStatus::stored, can);
    scan.answered = stored.answered;
    scan.codes = stored.codes;

    using obd_scan_impl::LaterCodes;
    std::vector<LaterCodes> later{{ObdStep::pending, "07", 0x47, ObdCodeStatus::pending}};
    // Permanent codes are asked for on CAN only, and last, which keeps the order promised by
    // ObdScan::codes.
    if (can) later.push_back({ObdStep::permanent, "0A", 0x4A, ObdCodeStatus::permanent});
    for (const LaterCodes& l : later) {
        report(onStep, l.step);
        try {
            const CodeAnswer more = co_await askCodes(QString::fromLatin1(l.command), l.response, l.status, can);
            scan.codes.insert(scan.codes.end(), more.codes.begin(), more.codes.end());
        } catch (const ObdException& e) {
            if (obd_scan_impl::isLinkLost(e)) throw;
        }
    }

    // Only stored codes lead to the freeze frame request; pending or permanent ones alone do not.
    if (!stored.codes.empty()) {
        report(onStep, ObdStep::freeze);
        scan.freeze = co_await freezeFrame(can);
        if (scan.freeze && scan.freeze->isEmpty()) scan.freeze.reset();
    }

    scan.distances = co_await distances(can);
    scan.simulated = scan.banner.toLower().contains(QLatin1String("mervane simulator"));
    co_return scan;
}

// Silence or a bus error skips that one list, so the result may be partial or empty; an exception
// from a request still reaches the caller.
rt::Task<std::vector<ObdCode>> Elm327::codesOnly(const ObdSession& session) {
    const bool can = session.can;
    std::vector<ObdCode> out;
    // Static, not a local: Clang kept a local array walked across co_await
    // on the stack of the first call, not in the coroutine frame.
    struct Ask {
        const char* command;
        int response;
        ObdCodeStatus status;
    };
    static constexpr Ask asks[] = {{"03", 0x43, ObdCodeStatus::stored}, {"07", 0x47, ObdCodeStatus::pending}};
    for (const auto& [command, response, status] : asks) {
        const QString answer = co_await at(QString::fromLatin1(command), rt::seconds(8));
        if (saysNoData(answer) || busError(answer)) continue;
        const auto codes = obdCodes(obdPayloads(answer, can), response, status, can);
        out.insert(out.end(), codes.begin(), codes.end());
    }
    co_return out;
}

}  // namespace mer::obd
