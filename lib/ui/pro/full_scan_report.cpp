/*
 * Turns a vehicle scan into a readable text report and into the body of a job record. fullScanText
 * appends lines in a fixed order of sections and leaves out a section whose part of the scan is
 * absent. The small helpers word single values, and both outputs share clearedLineText so that
 * clearings read the same in each. Titles of trouble codes in the report come from a callback
 * given by the caller. Nothing is kept between calls.
 */
#include "lib/ui/pro/full_scan_report.h"

#include "lib/controller/facades/garage_facade.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/diagnosis/code_lookup.h"
#include "lib/core/obd/records/job_scan.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/obd/obd_report.h"
#include "lib/ui/pro/pro_words.h"

#include <QStringList>
#include <set>

namespace mer {
namespace full_scan_report_impl {

const QString kBullet = QStringLiteral(u"\u2022 ");
const QString kDot = QStringLiteral(u" \u00B7 ");

// The empty line before the title separates the sections, so callers add no spacing of their own.
void heading(QStringList& out, const QString& text) {
    out << QString();
    out << QStringLiteral(u"\u2014 ") + text + QStringLiteral(u" \u2014");
}

// There is no default branch, which lets a compiler warn when a new status has no words. The empty
// text after the switch covers values outside the enum.
QString statusWord(const AppLocalizations& l, obd::ObdCodeStatus status) {
    switch (status) {
    case obd::ObdCodeStatus::stored: return l.obdStatusStored();
    case obd::ObdCodeStatus::pending: return l.obdStatusPending();
    case obd::ObdCodeStatus::permanent: return l.obdStatusPermanent();
    }
    return {};
}

// A lamp state that was not read is reported as unknown and never as off.
QString lampLine(const AppLocalizations& l, std::optional<bool> lampOn) {
    if (!lampOn) return l.obdLampUnknown();
    return *lampOn ? l.obdLampOn() : l.obdLampOff();
}

// The callback itself may be empty. An empty title counts as no title, so that callers don't print
// a colon with nothing after it.
std::optional<QString> titleOf(const CodeTitleFn& codeTitle, const QString& code) {
    if (!codeTitle) return std::nullopt;
    auto title = codeTitle(code);
    if (title && title->isEmpty()) return std::nullopt;
    return title;
}

// Any state other than answered or cut is worded from the reason in why. Silent modules don't get
// here from the report, which gathers them beforehand.
QString moduleStateText(const AppLocalizations& l, const obd::ModuleResult& m) {
    if (m.state == u"answered")
        return m.codes.empty() ? l.oxModNoCodes() : l.oxModCodes(QString::number(qint64(m.codes.size())));
    if (m.state == u"cut") return l.oxModCut();
    return refusalText(l, m.why);
}

}  // namespace full_scan_report_impl

namespace fsr = full_scan_report_impl;

QString adapterKind(const obd::AdapterInfo& a) {
    if (a.stn) return QStringLiteral("stn");
    // Only an explicit false counts as lacking, and a flag that was never determined does not.
    // With filter false and the rest unset the kind is basic, and with all four unset it is elm.
    const auto lacks = [](const std::optional<bool>& flag) { return flag.has_value() && !*flag; };
    if (lacks(a.address) || lacks(a.filter) || lacks(a.flow) || lacks(a.whole)) return QStringLiteral("basic");
    return QStringLiteral("elm");
}

QString adapterKindText(const AppLocalizations& l, const obd::AdapterInfo& adapter) {
    const QString kind = adapterKind(adapter);
    if (kind == u"stn") return l.oxAdapterStn();
    if (kind == u"basic") return l.oxAdapterBasic();
    return l.oxAdapterElm();
}

// Words the status number of a module's code. The number has two layouts, chosen by the kwp flag,
// and several words may apply at once.
QString dtcStatusText(const AppLocalizations& l, const obd::ModuleDtc& dtc) {
    const int s = dtc.s;
    bool now, stored, pending, earlier;
    if (dtc.kwp) {
        // Bits 5 and 6 form one value from 0 to 3. For 0x60 it is 3, which reads as present now
        // and stored, for 0x20 it is 1, stored from earlier, and for 0x40 it is 2, pending.
        const int b = (s >> 5) & 3;
        now = b == 3;
        stored = b == 1 || b == 3;
        pending = b == 2;
        earlier = b == 1;
    } else {
        // Here each bit speaks for itself. 0x09 is present now and stored, while 0x28 is stored
        // and from earlier because bit 0 is clear. Pending is dropped once the stored bit is set,
        // so 0x0C reads as stored only.
        now = s & 0x01;
        stored = s & 0x08;
        pending = (s & 0x04) && !(s & 0x08);
        earlier = !(s & 0x01) && (s & 0x28);
    }
    // Both layouts use the same bit for the lamp.
    const bool lamp = s & 0x80;
    QStringList words;
    if (now) words << l.oxDtcNow();
    if (stored) words << l.obdStatusStored();
    if (pending) words << l.obdStatusPending();
    if (earlier) words << l.oxDtcHistory();
    if (lamp) words << l.oxDtcLamp();
    return words.join(fsr::kDot);
}

std::optional<QString> proCodeTitle(GarageFacade& app, const QString& code, bool otherCar) {
    // For another car the context stays empty, so the details of the current car can't steer the
    // lookup.
    const VehicleContext vehicle = otherCar ? VehicleContext{} : app.vehicleContext();
    const ExplainResult result =
        lookupCode(app.catalog().bundle(), code, app.localeCode(), std::nullopt, std::nullopt, vehicle);
    // Only a full match gives a title. Any other result returns nothing, and the code then stands
    // without one.
    if (result.result != u"matched" || !result.explanation) return std::nullopt;
    return result.explanation->title;
}

QString clearedLineText(const AppLocalizations& l, const QString& lang, const obd::ClearedLine& line) {
    const QString date = fmtDateIn(lang, line.at);
    // The job number is isolated so that it keeps its order inside a sentence that runs from right
    // to left.
    const QString job = ltrIsolate(line.no);
    return line.ok ? l.oxClearLine(date, job, line.place) : l.oxClearLineFailed(date, job, line.place);
}

QString scaledNumberText(double value) {
    // Rounds to three decimals and then trims. 12.5 becomes 12.500 and ends as 12.5, and 3 becomes
    // 3.000 and ends as 3.
    QString s = QString::number(value, 'f', 3);
    // Zeros are cut only after a decimal point, and the point itself goes once nothing follows it.
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0'))) s.chop(1);
        if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    }
    // A small negative value such as -0.0004 is rounded to -0.000 and trimmed to -0, so the sign
    // is removed here.
    if (s == u"-0") s = QStringLiteral("0");
    return s;
}

// The test in raw form: three single bytes, then the value and its two limits as two bytes each,
// high byte first. A v of 0x01F4 gives the bytes 01 and F4.
QString testBytesText(const obd::MonitorTest& t) {
    const auto byte = [](int b) { return obd::hex2(b & 0xFF); };
    return QStringList{byte(t.m),      byte(t.t),       byte(t.u),      byte(t.v >> 8), byte(t.v),
                       byte(t.lo >> 8), byte(t.lo),     byte(t.hi >> 8), byte(t.hi)}
        .join(QLatin1Char(' '));
}

std::optional<QString> testScaledText(const obd::MonitorTest& t, const QString& gap) {
    const auto scale = t.scaling();
    const auto value = t.scaled(t.v);
    const auto lo = t.scaled(t.lo);
    const auto hi = t.scaled(t.hi);
    // A value without its unit or one of its limits can't be judged, so any gap gives nothing and
    // fullScanText prints the raw bytes instead.
    if (!scale || !value || !lo || !hi) return std::nullopt;
    // With the unit V, a value of 12.5, limits of 0 and 20 and a space as gap this reads 12.5 V (0
    // – 20).
    return scaledNumberText(*value) + QLatin1Char(' ') + scale->unit + gap + QLatin1Char('(') + scaledNumberText(*lo) +
           QStringLiteral(u" \u2013 ") + scaledNumberText(*hi) + QLatin1Char(')');
}

QString fullScanText(const AppLocalizations& l, const QString& lang, const obd::FullScan& scan, bool raw,
                     const QString& title, const CodeTitleFn& codeTitle) {
    using obd::ObdCodeStatus;
    using obd::ProPart;
    QStringList out;

    out << l.oxReportTitle(title);
    out << fmtDateIn(lang, scan.at);
    if (scan.simulated) out << l.simBadge();
    out << l.oxUntried();
    for (const obd::ClearedLine& line : scan.cleared) out << fsr::kBullet + clearedLineText(l, lang, line);

    if (scan.has(ProPart::codes)) {
        fsr::heading(out, l.oxSecCodes());
        out << fsr::lampLine(l, scan.lampOn);
        // An empty list has two meanings. If the car answered there are no codes, and otherwise it
        // stayed silent, which must not read as a good result.
        if (scan.codes.empty()) out << (scan.answered ? l.obdNoCodes() : l.obdSilent());
        bool anyPermanent = false;
        // The codes are grouped by status in this order, whatever their order in the scan.
        for (ObdCodeStatus status : {ObdCodeStatus::stored, ObdCodeStatus::pending, ObdCodeStatus::permanent}) {
            for (const obd::ObdCode& code : scan.of(status)) {
                QString line = fsr::kBullet + code.code;
                if (const auto t = fsr::titleOf(codeTitle, code.code)) line += l.labelColon() + *t;
                line += QStringLiteral(" (") + fsr::statusWord(l, status) + QLatin1Char(')');
                out << line;
                if (status == ObdCodeStatus::permanent) anyPermanent = true;
            }
        }
        // The help on permanent codes appears once after the list, however many there are.
        if (anyPermanent) out << l.oxPermanentHelp();
        if (scan.voltage) out << l.obdVoltage(QString::number(*scan.voltage, 'f', 1));
        // The freeze frame depends on the codes part and is not printed without it.
        if (scan.freeze) {
            fsr::heading(out, l.oxFreezeAll());
            out << l.obdFreezeCause() + QLatin1Char(' ') + scan.freeze->code;
            for (const obd::PidValue& v : scan.freeze->v) out << pidLabel(l, v) + l.labelColon() + pidShown(l, v);
        }
    }

    if (scan.readiness && scan.readiness->said()) {
        const obd::ProReadiness& r = *scan.readiness;
        fsr::heading(out, l.oxReadyTitle());
        // An empty monitor list must be tested first, because nothing would be waiting in it and
        // it would otherwise read as all ready.
        if (r.m.empty())
            out << l.oxReadyNotSaid();
        else if (r.waiting() > 0)
            out << l.oxReadyWaiting(QString::number(r.waiting()));
        else
            out << l.oxReadyAll();
        for (const obd::MonitorState& m : r.m)
            out << fsr::kBullet + monitorLabel(l, m.k) + l.labelColon() + (m.r ? l.monReady() : l.monWaiting());
        if (r.km) out << l.oxClearedKm(fmtNumberIn(lang, *r.km));
        if (r.min) out << l.oxClearedMin(fmtNumberIn(lang, *r.min));
        if (r.warm) out << l.oxWarmups(QString::number(*r.warm));
        // A distance of zero with the lamp on is left out, while the figures above are printed
        // even when they are zero.
        if (r.kmLamp && *r.kmLamp > 0) out << l.oxLampKm(fmtNumberIn(lang, *r.kmLamp));
        if (r.clearedLately()) out << l.oxClearedLately();
    }

    if (scan.has(ProPart::tests)) {
        fsr::heading(out, l.oxTestsTitle());
        const int total = int(scan.tests.size());
        const int failed = scan.failedTests();
        // When there are no tests the text depends on the bus: on CAN there were none to show, and
        // otherwise the older bus is given as the reason.
        if (scan.tests.empty())
            out << (scan.can ? l.oxTestsNone() : l.oxOldBus());
        else if (failed > 0)
            out << l.oxTestsFailed(QString::number(failed), QString::number(total));
        else
            out << l.oxTestsAllPass(QString::number(total));
        for (const obd::MonitorTest& t : scan.tests) {
            // The scaled reading is preferred, and the raw bytes serve when the test has no usable
            // scaling.
            const QString value = testScaledText(t, QStringLiteral(" ")).value_or(testBytesText(t));
            out << (t.passed() ? QStringLiteral(u"\u2713") : QStringLiteral(u"\u2717")) + QLatin1Char(' ') +
                       proMonitorName(l, t.m) + fsr::kDot + proTestName(l, t.t) + l.labelColon() + value;
        }
    }

    if (!scan.ecus.empty()) {
        fsr::heading(out, l.oxInfoTitle());
        for (const obd::EcuInfo& e : scan.ecus) {
            out << (e.name ? e.e + fsr::kDot + *e.name : e.e);
            if (e.vin) out << l.oxVin() + l.labelColon() + *e.vin;
            if (!e.cal.isEmpty()) out << l.oxCalId() + l.labelColon() + e.cal.join(QStringLiteral(", "));
            if (!e.cvn.isEmpty()) out << l.oxCvn() + l.labelColon() + e.cvn.join(QStringLiteral(", "));
        }
    }

    if (scan.modules) {
        const obd::ModulesScan& mods = *scan.modules;
        fsr::heading(out, l.oxModsTitle());
        if (mods.oldBus) out << l.oxOldBus();
        if (mods.adapterIsTheLimit()) out << l.oxAdapterLimit();
        // The remark about the missing table is left out on an old bus, which has already been
        // given as the explanation.
        if (mods.noTable && !mods.oldBus) out << l.oxModsNoTable();
        QStringList silent;
        for (const obd::ModuleResult& m : mods.m) {
            // Silent modules get no line of their own. Their names are collected for one line at
            // the end, and two addresses with the same name are mentioned once.
            if (m.state == u"silent") {
                const QString name = proModuleName(l, m.addr.k);
                if (!silent.contains(name)) silent << name;
                continue;
            }
            out << proModuleName(l, m.addr.k) + QStringLiteral(" (") + m.addr.tx + QStringLiteral(u"\u2192") + m.addr.rx +
                       QStringLiteral("): ") + fsr::moduleStateText(l, m);
            for (const obd::ModuleDtc& d : m.codes) {
                QString line = QStringLiteral("  ") + fsr::kBullet + d.c;
                // The optional suffix is joined with a hyphen, so P0420 with the suffix 11 prints
                // as P0420-11. The title is looked up without the suffix.
                if (d.k) line += QLatin1Char('-') + *d.k;
                if (const auto t = fsr::titleOf(codeTitle, d.c)) line += l.labelColon() + *t;
                line += QStringLiteral(" (") + dtcStatusText(l, d) + QLatin1Char(')');
                out << line;
            }
            // Only an explicit false adds the remark. An unset value says nothing either way.
            if (m.own.has_value() && !*m.own) out << QStringLiteral("  ") + l.oxModForeign();
        }
        if (!silent.isEmpty())
            out << l.oxModSilent() + l.labelColon() + silent.join(QStringLiteral(u"\u060C "));
    }

    out << QString();
    QString adapter = l.oxAdapterTitle() + l.labelColon() + scan.adapter.name;
    if (scan.adapter.stn) adapter += fsr::kDot + *scan.adapter.stn;
    if (scan.protocol) adapter += fsr::kDot + *scan.protocol;
    out << adapter;
    if (scan.cut) out << l.oxAdapterCut();
    out << l.scanReportFooter();
    // The raw log is added only on request and comes after the footer, so the readable report
    // stays the same with or without it.
    if (raw) {
        fsr::heading(out, l.oxRawTitle());
        for (const obd::ProRaw& r : scan.log) out << r.toString();
    }
    return out.join(QLatin1Char('\n'));
}

std::optional<rt::Json> fullScanJobBody(const AppLocalizations& l, const QString& lang, const obd::FullScan& scan,
                                        qint64 jobId) {
    // The note stays unset when nothing was cleared, which keeps it apart from an empty note.
    std::optional<QString> note;
    if (!scan.cleared.empty()) {
        QStringList lines;
        for (const obd::ClearedLine& line : scan.cleared) lines << clearedLineText(l, lang, line);
        note = lines.join(QLatin1Char('\n'));
    }
    const auto label = [&l](const obd::PidValue& v) { return pidLabel(l, v); };
    // Four keys have words of their own here, and every other key is taken as a module's name.
    const auto nameOf = [&l](const QString& key) -> QString {
        if (key == u"obd") return l.oxSecCodes();
        if (key == u"km_cleared") return l.oxPDistCleared();
        if (key == u"min_cleared") return l.oxPMinCleared();
        if (key == u"warmups") return l.oxPWarmups();
        return proModuleName(l, key);
    };
    // A reading with a text or without a number is shown in words, as in the report. A plain
    // number goes through figure() instead.
    const auto shown = [&l](const obd::PidValue& v) -> QString {
        if (!v.value || v.text) return pidShown(l, v);
        return v.figure();
    };
    return obd::toJobScan(scan, jobId, label, nameOf, note, shown);
}

}  // namespace mer
