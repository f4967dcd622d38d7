/*
 * One coroutine runs the whole scan in a fixed order over a single engine, awaiting each step
 * before the next, since they share one link. It first opens a session, through the basic scan or
 * a plain start, then lets the engine learn the protocol, and then reads the requested parts.
 * Results gather in locals and are joined into the record at the end. No exception is caught on
 * the way, so a failing step yields no partial record.
 */
#include "lib/core/obd/pro/run_full_scan.h"

#include "lib/core/obd/pro/pro_engine.h"

#include <memory>

namespace mer::obd {

QString name(ProStep step) {
    switch (step) {
    case ProStep::adapter: return QStringLiteral("adapter");
    case ProStep::vehicle: return QStringLiteral("vehicle");
    case ProStep::codes: return QStringLiteral("codes");
    case ProStep::freeze: return QStringLiteral("freeze");
    case ProStep::readiness: return QStringLiteral("readiness");
    case ProStep::tests: return QStringLiteral("tests");
    case ProStep::info: return QStringLiteral("info");
    case ProStep::modules: return QStringLiteral("modules");
    }
    // Reached only by a value outside the enum, which gives an empty name.
    return {};
}

QString toString(ProStep step) { return QStringLiteral("ProStep.") + name(step); }

namespace run_full_scan_impl {

ProStep proStepOfBasic(ObdStep step) {
    switch (step) {
    case ObdStep::adapter: return ProStep::adapter;
    case ObdStep::vehicle: return ProStep::vehicle;
    case ObdStep::freeze: return ProStep::freeze;
    // Any other basic step counts as code reading, so a step added to ObdStep is reported as codes
    // until it gets its own case.
    default: return ProStep::codes;
    }
}

// The callback may be empty, and calling an empty std::function would throw, hence the test.
void proReport(const ProStepFn& onStep, ProStep step) {
    if (onStep) onStep(step, std::nullopt, 0, 0);
}

// The basic scan's steps as full-scan steps.
std::function<void(ObdStep)> proBasicSteps(ProStepFn onStep) {
    // The callback is moved into the lambda, so the returned function does not depend on this
    // function's parameter.
    return [onStep = std::move(onStep)](ObdStep s) { proReport(onStep, proStepOfBasic(s)); };
}

// The module search's reports as module steps.
ModuleProgress proModuleSteps(ProStepFn onStep) {
    return [onStep = std::move(onStep)](const QString& label, int index, int count) {
        if (onStep) onStep(ProStep::modules, label, index, count);
    };
}

}  // namespace run_full_scan_impl

// The link and the clock are taken by reference and used across waits, so both must outlive the
// returned task.
rt::Task<FullScan> runFullScan(ObdLink& link, rt::Instant at, std::optional<QString> make, ProStepFn onStep,
                               std::set<ProPart> parts, bool deep, rt::Clock& clock) {
    using namespace run_full_scan_impl;
    VadUze engine(link, clock);
    proReport(onStep, ProStep::adapter);

    std::shared_ptr<const ObdScan> basic;
    QString banner;
    std::optional<QString> protocol;
    bool simulated = false;
    // Both branches bring up the session that the engine's later reads rely on. The basic scan
    // reports its own vehicle step through the mapping, while the plain start has it reported
    // here.
    if (parts.count(ProPart::codes)) {
        auto scan = co_await engine.elm().scan(proBasicSteps(onStep));
        banner = scan.banner;
        protocol = scan.protocol;
        simulated = scan.simulated;
        basic = std::make_shared<const ObdScan>(std::move(scan));
    } else {
        proReport(onStep, ProStep::vehicle);
        const ObdSession session = co_await engine.elm().start(true);
        banner = session.banner;
        protocol = session.protocol;
        simulated = session.simulated;
    }

    co_await engine.attach();
    const AdapterInfo adapter = co_await engine.adapterInfo(banner);
    co_await engine.supported(1);

    std::optional<ProFreeze> freeze;
    // A freeze frame is read only for a stored code; pending or permanent codes alone do not
    // trigger it. Without the codes part basic is null, so the step is skipped.
    bool storedCode = false;
    if (basic)
        for (const auto& c : basic->codes)
            if (c.status == ObdCodeStatus::stored) storedCode = true;
    if (storedCode) {
        proReport(onStep, ProStep::freeze);
        freeze = co_await engine.freeze();
    }

    std::optional<ProReadiness> readiness;
    if (parts.count(ProPart::readiness)) {
        proReport(onStep, ProStep::readiness);
        readiness = co_await engine.readiness();
    }
    std::vector<MonitorTest> tests;
    if (parts.count(ProPart::tests)) {
        proReport(onStep, ProStep::tests);
        tests = co_await engine.tests();
    }
    std::vector<EcuInfo> ecus;
    // The module step needs the VIN found here, so asking for modules alone also reads the vehicle
    // information, and the record's ecus are filled then too.
    if (parts.count(ProPart::info) || parts.count(ProPart::modules)) {
        proReport(onStep, ProStep::info);
        ecus = co_await engine.info();
    }
    std::optional<ModulesScan> modules;
    if (parts.count(ProPart::modules)) {
        proReport(onStep, ProStep::modules);
        std::optional<QString> vin;
        // The first unit that reported a VIN decides; if none did, the search runs without one.
        for (const auto& e : ecus)
            if (e.vin) {
                vin = e.vin;
                break;
            }
        modules = co_await engine.modules(make, proModuleSteps(onStep), deep, vin);
    }

    FullScan out;
    out.at = at;
    // Taken after all reads, so the adapter record can include what the engine learned during
    // them.
    out.adapter = engine.learned(adapter);
    out.protocol = protocol;
    out.simulated = simulated;
    out.can = engine.can();
    // The set iterates in the order of the enum values, not in the order the caller named the
    // parts.
    for (ProPart p : parts) out.parts << name(p);
    if (basic) {
        out.codes = basic->codes;
        out.answered = basic->answered;
        out.lampOn = basic->lampOn;
        out.lampCodes = basic->lampCodes;
        out.voltage = basic->voltage;
    }
    // The basic scan's lamp data comes first; readiness fills in only what is still unset, for
    // example when the codes part was not requested.
    if (!out.lampOn && readiness) out.lampOn = readiness->lamp;
    if (!out.lampCodes && readiness) out.lampCodes = readiness->n;
    out.freeze = std::move(freeze);
    out.readiness = std::move(readiness);
    out.tests = std::move(tests);
    out.ecus = std::move(ecus);
    out.modules = std::move(modules);
    out.cut = engine.cut();
    out.log = engine.log();
    // Moved last, because the fields above are copied out of the same object.
    out.basicScan = std::move(basic);
    co_return out;
}

}  // namespace mer::obd
