/*
 * Turns a scan into text and data: labels and sentences for the screen, the codes a plan starts
 * from, a JSON summary and the plain-text report. The report is made in steps. obdReportInput
 * gathers what it needs while a build context is at hand, obdReport then waits for the
 * explanations and works out the plan, and obdReportText only formats what it is given. A vehicle
 * id in the input marks the owner's own car and lets insights and the wiring map into the plan.
 */
#include "lib/ui/obd/obd_report.h"

#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/controller/facades/log_facade.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/diagnosis/guide_rules.h"
#include "lib/core/diagnosis/outlook_repo.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/vehicle_titles.h"
#include "lib/ui/wiring/wiring_button.h"
#include "lib/ui/wiring/wiring_screen.h"
#include "runtime/numbers.h"

#include <QSet>

namespace mer {
namespace {

// Heads the report when no car title applies.
const QString kProductWord = QStringLiteral("Mervane");
const QString kDotJoin = QStringLiteral(" \u00B7 ");

// The first number of an insight with one decimal (0.0 when it has none).
QString volts(const ScanInsight& insight, std::size_t index) {
    // The index picks the number: the falling-voltage sentence asks for 0, 1 and 2. With only two
    // numbers, index 2 gives 0.0 instead of reading past the end.
    const double v = index < insight.numbers.size() ? insight.numbers[index] : 0.0;
    return rt::formatFixed(v, 1);
}

// The first number rounded to a whole one and written for the locale of the text table. An insight
// without numbers shows 0, and so does a value that roundToInt gives no result for.
QString wholeText(const AppLocalizations& l, const ScanInsight& insight) {
    const double v = insight.numbers.empty() ? 0.0 : insight.numbers.front();
    return fmtNumberIn(l.localeTag(), rt::roundToInt(v).value_or(0));
}

}  // namespace

// Keys are compared exactly, case included, so a monitor key added elsewhere appears raw on screen
// until it gets a line here.
QString monitorLabel(const AppLocalizations& l, const QString& key) {
    if (key == u"misfire") return l.monMisfire();
    if (key == u"fuel") return l.monFuel();
    if (key == u"components") return l.monComponents();
    if (key == u"catalyst") return l.monCatalyst();
    if (key == u"heated_catalyst") return l.monHeatedCatalyst();
    if (key == u"evap") return l.monEvap();
    if (key == u"secondary_air") return l.monSecondaryAir();
    if (key == u"ac") return l.monAc();
    if (key == u"o2") return l.monO2();
    if (key == u"o2_heater") return l.monO2Heater();
    if (key == u"egr") return l.monEgr();
    if (key == u"nmhc_catalyst") return l.monNmhc();
    if (key == u"nox") return l.monNox();
    if (key == u"boost") return l.monBoost();
    if (key == u"exhaust_sensor") return l.monExhaustSensor();
    if (key == u"pm_filter") return l.monPmFilter();
    return key;
}

// The kinds are tried in turn and whatever matches none ends in the consumption sentence, so a new
// kind needs its own line above that last return.
QString insightText(const AppLocalizations& l, const ScanInsight& insight) {
    const QString code = ltrIsolate(insight.code.value_or(QString()));
    const QString& kind = insight.kind;
    if (kind == u"pending_confirmed") return l.insightPendingConfirmed(code);
    if (kind == u"returned") return l.insightReturned(code);
    if (kind == u"repair_held") return l.insightRepairHeld(code);
    if (kind == u"new_code") return l.insightNewCode(code);
    if (kind == u"gone") return l.insightGone(code);
    if (kind == u"voltage_falling")
        return l.insightVoltage(ltrIsolate(volts(insight, 0)), ltrIsolate(volts(insight, 1)), ltrIsolate(volts(insight, 2)));
    const QString v = ltrIsolate(volts(insight, 0));
    if (kind == u"crank_weak") return l.insightCrankWeak(v);
    if (kind == u"charge_low") {
        // The unrounded number chooses the wording while v shows one decimal: 13.2 gets the soft
        // sentence and 13.18 the low one, though both read 13.2.
        const double first = insight.numbers.empty() ? 0.0 : insight.numbers.front();
        return first >= 13.2 ? l.insightChargeSoft(v) : l.insightChargeLow(v);
    }
    if (kind == u"charge_high") return l.insightChargeHigh(v);
    if (kind == u"ran_hot") return l.insightRanHot(wholeText(l, insight));
    const double percent = insight.numbers.empty() ? 0.0 : insight.numbers.front();
    return l.insightConsumption(rt::roundToInt(percent).value_or(0));
}

QString obdStatusText(const AppLocalizations& l, obd::ObdCodeStatus status) {
    // The stored case leaves the switch for the return below it, which also covers a value that is
    // none of the enumerators.
    switch (status) {
        case obd::ObdCodeStatus::pending: return l.obdStatusPending();
        case obd::ObdCodeStatus::permanent: return l.obdStatusPermanent();
        case obd::ObdCodeStatus::stored: break;
    }
    return l.obdStatusStored();
}

std::vector<ScanCodeEntry> planCodesOf(const obd::ObdScan& scan) {
    // Needs a pass of its own because a pending entry may come before the stored one. With P0420
    // pending and then P0420 stored, a single pass would already have put the code out as pending;
    // here it comes out once, with pending false.
    QSet<QString> confirmed;
    for (const obd::ObdCode& c : scan.codes) {
        if (c.status != obd::ObdCodeStatus::pending) confirmed.insert(c.code);
    }
    std::vector<ScanCodeEntry> out;
    QSet<QString> seen;
    for (const obd::ObdCode& c : scan.codes) {
        if (seen.contains(c.code)) continue;
        seen.insert(c.code);
        out.push_back({.code = c.code, .pending = !confirmed.contains(c.code)});
    }
    return out;
}

// A reading the scan lacks is left out rather than sent as null or zero, while "codes" is present
// even when empty. Repeated codes are kept, unlike in planCodesOf: a code both stored and pending
// gives two entries, each with its status.
rt::Json scanForAi(const obd::ObdScan& scan) {
    rt::Json body = rt::Json::object();
    rt::Json codes = rt::Json::array();
    for (const obd::ObdCode& c : scan.codes)
        codes.push_back(rt::Json{{"code", c.code.toStdString()}, {"status", name(c.status).toStdString()}});
    body["codes"] = std::move(codes);
    if (scan.voltage) body["voltage"] = *scan.voltage;
    if (scan.freeze) {
        const obd::ObdFreezeFrame& f = *scan.freeze;
        rt::Json freeze = rt::Json::object();
        freeze["code"] = f.code.toStdString();
        if (f.rpm) freeze["rpm"] = *f.rpm;
        if (f.speedKmh) freeze["speedKmh"] = *f.speedKmh;
        if (f.coolantC) freeze["coolantC"] = *f.coolantC;
        if (f.loadPercent) freeze["loadPercent"] = *f.loadPercent;
        if (f.shortTrim) freeze["shortTrim"] = *f.shortTrim;
        if (f.longTrim) freeze["longTrim"] = *f.longTrim;
        body["freeze"] = std::move(freeze);
    }
    return body;
}

QString obdReportText(const AppLocalizations& l, const QString& lang, const ObdReportParts& parts) {
    QStringList lines;
    lines << l.scanReportTitle(parts.subject);
    // Without a scan the title is the whole report, with no footer; obdReport gives the same
    // result for that case.
    if (!parts.scan) return lines.join(QLatin1Char('\n'));
    const obd::ObdScan& scan = *parts.scan;
    if (scan.simulated) lines << l.simBadge();
    // The plan stands before the raw findings, and the empty line sets it apart from them.
    if (!parts.plan.empty()) {
        lines << l.planReportTitle() + QLatin1Char(':');
        lines << planLines(l, lang, parts.plan, parts.wiringMap);
        lines << QString();
    }
    // The lamp has three states: the optional is tested first, so an unreported lamp is called
    // unknown and not off.
    if (!scan.lampOn) lines << l.obdLampUnknown();
    else lines << (*scan.lampOn ? l.obdLampOn() : l.obdLampOff());
    // An empty code list has two meanings, and answered tells them apart: the car replied and has
    // no codes, or it did not reply.
    if (scan.codes.empty()) lines << (scan.answered ? l.obdNoCodes() : l.obdSilent());
    for (const obd::ObdCode& c : scan.codes) {
        QString line = QStringLiteral("\u2022 ") + c.code + QStringLiteral(" (") + obdStatusText(l, c.status) + QLatin1Char(')');
        // The title is added only for a code with a known explanation; other codes still get their
        // line with the status.
        if (parts.known) {
            const auto it = parts.known->find(c.code);
            if (it != parts.known->end()) line += l.labelColon() + it->second.title;
        }
        lines << line;
    }
    if (scan.voltage) lines << l.obdVoltage(rt::formatFixed(*scan.voltage, 1));
    if (scan.freeze) {
        const obd::ObdFreezeFrame& f = *scan.freeze;
        // Title and code always lead, and a reading the frame lacks drops out with its separator:
        // with only 800 rpm the line is title, code, "800 rpm".
        QStringList bits{l.obdFreezeTitle(), f.code};
        // The shared report keeps the scan tool's plain figures: "LTFT -12.5%".
        if (f.rpm) bits << QString::number(*f.rpm) + QStringLiteral(" rpm");
        if (f.coolantC) bits << QString::number(*f.coolantC) + QStringLiteral(" \u00B0C");
        if (f.longTrim) bits << QStringLiteral("LTFT ") + rt::formatFixed(*f.longTrim, 1) + QLatin1Char('%');
        lines << bits.join(kDotJoin);
        for (const QString& key : freezeRemarkKeys(f)) lines << freezeRemarkText(l, key);
    }
    lines << l.scanReportFooter();
    return lines.join(QLatin1Char('\n'));
}

ObdReportInput obdReportInput(tk::BuildContext& context, ObdMode mode, std::shared_ptr<const obd::ObdScan> scan,
                              std::shared_ptr<const ExplainMap> explanations, std::vector<ScanInsight> insights) {
    DiagnosisFacade& app = AppScope::read<DiagnosisFacade>(context);
    ObdReportInput in;
    in.scan = std::move(scan);
    in.explanations = std::move(explanations);
    const std::optional<Vehicle> vehicle = app.currentVehicle();
    in.subject = kProductWord;
    // In mode inspect the current vehicle is not the car that was read, so its title must not head
    // the report.
    if (mode != ObdMode::inspect && vehicle) in.subject = vehicleTitle(context, app.catalog().bundle(), *vehicle);
    // These fields are filled together, so the presence of vehicleId later stands for all of them.
    // In the other cases the insights passed in are dropped.
    if (mode == ObdMode::scan && vehicle) {
        in.vehicleId = vehicle->id;
        in.insights = std::move(insights);
        if (const Variant* variant = app.currentVariant()) in.modelId = variant->modelId;
        in.outlook = app.outlookView().of(vehicle->id);
    }
    return in;
}

// The coroutine outlives the call: wiring, lang and input are taken by value and live in its
// frame, while app and l are held only by reference.
rt::Task<QString> obdReport(DiagnosisFacade& app, WiringAreas wiring, const AppLocalizations& l, QString lang,
                            ObdReportInput input) {
    DiagnosisFacade* controller = &app;
    const AppLocalizations* texts = &l;
    const KnownExplanations known = co_await explanationsOf(input.explanations);
    if (!input.scan) co_return texts->scanReportTitle(input.subject);
    // Gives pointers into known, which stays in this frame until the report text has been built;
    // null means no explanation for that code.
    const ExplainLookup explain = [&known](const QString& code) -> const Explanation* {
        const auto it = known.find(code);
        return it == known.end() ? nullptr : &it->second;
    };
    const std::vector<ScanInsight> insights = input.vehicleId ? input.insights : std::vector<ScanInsight>();
    // The car's wiring map when the book of the language is already loaded.
    std::unique_ptr<WiringMapView> wiringMap;
    if (input.vehicleId)
        if (const wiring::WiringBook::Ptr book = wiring::WiringBook::kept(lang))
            wiringMap = wiringPlanView(wiringCarMap(wiring, *book, std::nullopt));
    const std::vector<PlanStep> plan =
        planFor(*controller, wiring.log, lang, planCodesOf(*input.scan), explain, insights, wiringMap.get(), input.modelId, input.outlook,
                input.vehicleId, input.scan->voltage, input.scan->freeze);
    // Borrows the scan, the explanations and the wiring map. That works because obdReportText
    // finishes its string before these locals are destroyed.
    ObdReportParts parts{.subject = input.subject, .scan = input.scan.get(), .known = &known, .plan = plan, .wiringMap = wiringMap.get()};
    co_return obdReportText(*texts, lang, parts);
}

}  // namespace mer
