/*
 * Turns keys, ids and response codes into texts for the user. The tables map a key to a member
 * function of AppLocalizations instead of a finished text, so one table serves any language and
 * the text is chosen when the pointer is called on the l passed in. The public functions look a
 * key up in a table or compare it in a chain of ifs, then call what they found. A key that is not
 * found ends in a fallback, such as its id in hex. Nothing is kept between calls but the tables,
 * which are built on first use.
 */
#include "lib/ui/pro/pro_words.h"

#include "lib/core/obd/tables/pro_tests_info.h"
#include "lib/ui/kit/format.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

namespace mer {
namespace pro_words_impl {

using Fixed = QString (AppLocalizations::*)() const;
using One = QString (AppLocalizations::*)(const QString&) const;
using Two = QString (AppLocalizations::*)(const QString&, const QString&) const;

// The n-th number of a value's label numbers in decimal; "" when missing.
QString arg(const std::vector<int>& numbers, std::size_t i) {
    // The bounds check lets a label with a missing number still be shown, with a gap where the
    // number would stand, instead of reading past the end of the vector.
    return i < numbers.size() ? QString::number(numbers[i]) : QString();
}

// One label with the call shape it needs: no number, one number or two. Each row sets exactly one
// of the three pointers. pidLabel tests fixed, then one, and calls two without a test, so a row
// with none set would call through a null pointer.
struct LabelRow {
    Fixed fixed = nullptr;
    One one = nullptr;
    Two two = nullptr;
};

// The static inside is built at the first call, which the language makes thread-safe, and is then
// only read. List a key once: of two rows with the same key the map keeps just one and says
// nothing.
const std::unordered_map<QString, LabelRow>& labelTable() {
    using L = AppLocalizations;
    static const std::unordered_map<QString, LabelRow> table{
        {QStringLiteral("load"), {.fixed = &L::obdFreezeLoad}},
        {QStringLiteral("coolant"), {.fixed = &L::obdFreezeCoolant}},
        {QStringLiteral("rpm"), {.fixed = &L::obdFreezeRpm}},
        {QStringLiteral("speed"), {.fixed = &L::obdFreezeSpeed}},
        {QStringLiteral("throttle"), {.fixed = &L::liveThrottle}},
        {QStringLiteral("intake"), {.fixed = &L::liveIntake}},
        {QStringLiteral("trim_short"), {.one = &L::oxPTrimShort}},
        {QStringLiteral("trim_long"), {.one = &L::oxPTrimLong}},
        {QStringLiteral("fuel_pressure"), {.fixed = &L::oxPFuelPressure}},
        {QStringLiteral("map"), {.fixed = &L::oxPMap}},
        {QStringLiteral("timing"), {.fixed = &L::oxPTiming}},
        {QStringLiteral("maf"), {.fixed = &L::oxPMaf}},
        {QStringLiteral("o2_volts"), {.two = &L::oxPO2Volts}},
        {QStringLiteral("o2_trim"), {.two = &L::oxPO2Trim}},
        {QStringLiteral("o2_lambda"), {.two = &L::oxPO2Lambda}},
        {QStringLiteral("o2_current"), {.two = &L::oxPO2Current}},
        {QStringLiteral("obd_standard"), {.fixed = &L::oxPObdStandard}},
        {QStringLiteral("run_time"), {.fixed = &L::oxPRunTime}},
        {QStringLiteral("dist_mil"), {.fixed = &L::oxPDistMil}},
        {QStringLiteral("rail_rel"), {.fixed = &L::oxPRailRel}},
        {QStringLiteral("rail_gauge"), {.fixed = &L::oxPRailGauge}},
        {QStringLiteral("rail_abs"), {.fixed = &L::oxPRailAbs}},
        {QStringLiteral("egr_cmd"), {.fixed = &L::oxPEgrCmd}},
        {QStringLiteral("egr_error"), {.fixed = &L::oxPEgrError}},
        {QStringLiteral("purge"), {.fixed = &L::oxPPurge}},
        {QStringLiteral("fuel_level"), {.fixed = &L::oxPFuelLevel}},
        {QStringLiteral("warmups"), {.fixed = &L::oxPWarmups}},
        {QStringLiteral("dist_cleared"), {.fixed = &L::oxPDistCleared}},
        {QStringLiteral("evap_pa"), {.fixed = &L::oxPEvapPa}},
        {QStringLiteral("baro"), {.fixed = &L::oxPBaro}},
        {QStringLiteral("cat_temp"), {.two = &L::oxPCatTemp}},
        {QStringLiteral("module_volts"), {.fixed = &L::oxPModuleVolts}},
        {QStringLiteral("abs_load"), {.fixed = &L::oxPAbsLoad}},
        {QStringLiteral("lambda_cmd"), {.fixed = &L::oxPLambdaCmd}},
        {QStringLiteral("throttle_rel"), {.fixed = &L::oxPThrottleRel}},
        {QStringLiteral("ambient"), {.fixed = &L::oxPAmbient}},
        {QStringLiteral("throttle_n"), {.one = &L::oxPThrottleN}},
        {QStringLiteral("pedal_n"), {.one = &L::oxPPedalN}},
        {QStringLiteral("throttle_cmd"), {.fixed = &L::oxPThrottleCmd}},
        {QStringLiteral("min_mil"), {.fixed = &L::oxPMinMil}},
        {QStringLiteral("min_cleared"), {.fixed = &L::oxPMinCleared}},
        {QStringLiteral("fuel_type"), {.fixed = &L::oxPFuelType}},
        {QStringLiteral("ethanol"), {.fixed = &L::oxPEthanol}},
        {QStringLiteral("evap_abs"), {.fixed = &L::oxPEvapAbs}},
        {QStringLiteral("trim2_short"), {.one = &L::oxPTrim2Short}},
        {QStringLiteral("trim2_long"), {.one = &L::oxPTrim2Long}},
        {QStringLiteral("pedal_rel"), {.fixed = &L::oxPPedalRel}},
        {QStringLiteral("hybrid_life"), {.fixed = &L::oxPHybridLife}},
        {QStringLiteral("oil"), {.fixed = &L::oxPOil}},
        {QStringLiteral("injection_timing"), {.fixed = &L::oxPInjTiming}},
        {QStringLiteral("fuel_rate"), {.fixed = &L::oxPFuelRate}},
        {QStringLiteral("torque_demand"), {.fixed = &L::oxPTorqueDemand}},
        {QStringLiteral("torque_actual"), {.fixed = &L::oxPTorqueActual}},
        {QStringLiteral("torque_ref"), {.fixed = &L::oxPTorqueRef}},
        {QStringLiteral("torque_friction"), {.fixed = &L::oxPTorqueFriction}},
        {QStringLiteral("odometer"), {.fixed = &L::oxPOdometer}},
        {QStringLiteral("fuel_system"), {.one = &L::oxPFuelSystem}},
    };
    return table;
}

// Words for results that are a state and not a number. pidShown looks them up by the text of the
// decoded value, so these keys must match what the decoder writes there, letter for letter.
const std::unordered_map<QString, Fixed>& wordTable() {
    using L = AppLocalizations;
    static const std::unordered_map<QString, Fixed> table{
        {QStringLiteral("fs_off"), &L::oxFsOff},
        {QStringLiteral("fs_open_cold"), &L::oxFsOpenCold},
        {QStringLiteral("fs_closed"), &L::oxFsClosed},
        {QStringLiteral("fs_open_load"), &L::oxFsOpenLoad},
        {QStringLiteral("fs_open_fault"), &L::oxFsOpenFault},
        {QStringLiteral("fs_closed_fault"), &L::oxFsClosedFault},
        {QStringLiteral("fuel_petrol"), &L::oxFuelPetrol},
        {QStringLiteral("fuel_methanol"), &L::oxFuelMethanol},
        {QStringLiteral("fuel_ethanol"), &L::oxFuelEthanol},
        {QStringLiteral("fuel_diesel"), &L::oxFuelDiesel},
        {QStringLiteral("fuel_lpg"), &L::oxFuelLpg},
        {QStringLiteral("fuel_cng"), &L::oxFuelCng},
        {QStringLiteral("fuel_propane"), &L::oxFuelPropane},
        {QStringLiteral("fuel_electric"), &L::oxFuelElectric},
        {QStringLiteral("fuel_hybrid_petrol"), &L::oxFuelHybridPetrol},
        {QStringLiteral("fuel_hybrid_diesel"), &L::oxFuelHybridDiesel},
        {QStringLiteral("fuel_hybrid_electric"), &L::oxFuelHybridElectric},
    };
    return table;
}

// Names that proModuleName finds here win over merModuleName, which is asked just for keys missing
// from this table.
const std::unordered_map<QString, Fixed>& moduleTable() {
    using L = AppLocalizations;
    static const std::unordered_map<QString, Fixed> table{
        {QStringLiteral("hv_battery"), &L::oxModHvBattery},
        {QStringLiteral("airbag"), &L::oxModAirbag},
        {QStringLiteral("steering_angle"), &L::oxModSteeringAngle},
        {QStringLiteral("climate"), &L::oxModClimate},
        {QStringLiteral("camera"), &L::oxModCamera},
        {QStringLiteral("corner_radar"), &L::oxModCornerRadar},
        {QStringLiteral("parking"), &L::oxModParking},
        {QStringLiteral("adas"), &L::oxModAdas},
        {QStringLiteral("hud"), &L::oxModHud},
        {QStringLiteral("shifter"), &L::oxModShifter},
        {QStringLiteral("brake_booster"), &L::oxModBrakeBooster},
        {QStringLiteral("parking_brake"), &L::oxModParkingBrake},
        {QStringLiteral("gateway"), &L::oxModGateway},
        {QStringLiteral("unknown"), &L::oxModUnknown},
    };
    return table;
}

// The keys are those obd::testName returns for an id. One that it returns but that has no row here
// is shown by proTestName as a maker's test.
const std::unordered_map<QString, Fixed>& testTable() {
    using L = AppLocalizations;
    static const std::unordered_map<QString, Fixed> table{
        {QStringLiteral("rich_lean_volts"), &L::oxTRichLeanVolts},
        {QStringLiteral("lean_rich_volts"), &L::oxTLeanRichVolts},
        {QStringLiteral("low_volts"), &L::oxTLowVolts},
        {QStringLiteral("high_volts"), &L::oxTHighVolts},
        {QStringLiteral("rich_lean_time"), &L::oxTRichLeanTime},
        {QStringLiteral("lean_rich_time"), &L::oxTLeanRichTime},
        {QStringLiteral("min_volts"), &L::oxTMinVolts},
        {QStringLiteral("max_volts"), &L::oxTMaxVolts},
        {QStringLiteral("between"), &L::oxTBetween},
        {QStringLiteral("period"), &L::oxTPeriod},
        {QStringLiteral("misfire_avg"), &L::oxTMisfireAvg},
        {QStringLiteral("misfire_now"), &L::oxTMisfireNow},
    };
    return table;
}

}  // namespace pro_words_impl

namespace pw = pro_words_impl;

// The row decides how many of value.args are used. For "o2_volts" with args {1, 2} the text gets
// "1" and "2"; with args {1} it gets "1" and an empty string. For "trim_short" only the first
// number is read and further ones are ignored.
QString pidLabel(const AppLocalizations& l, const obd::PidValue& value) {
    const auto& table = pw::labelTable();
    const auto it = table.find(value.key);
    // A value without a row is still listed, labelled by its pid in hex, so the user sees that the
    // car sent it.
    if (it == table.end()) return l.oxPRaw(obd::hex2(value.pid));
    const pw::LabelRow& row = it->second;
    if (row.fixed) return (l.*row.fixed)();
    if (row.one) return (l.*row.one)(pw::arg(value.args, 0));
    return (l.*row.two)(pw::arg(value.args, 0), pw::arg(value.args, 1));
}

// Three outcomes: a plain number is formatted with its unit, a coded result becomes a word, and a
// value with neither is left to figure(). When both a number and a text are set, the text wins.
QString pidShown(const AppLocalizations& l, const obd::PidValue& value) {
    if (value.value && !value.text) {
        // std::clamp needs its lower bound not above its upper one, so kMaxDigits must not be
        // negative. The same count goes in as maximum and minimum, which asks for a fixed number
        // of decimals: with digits 2, the value 1.5 is to be shown with two decimals, not one.
        const int digits = std::clamp(value.digits, 0, obd::PidValue::kMaxDigits);
        const QString figure = fmtNumberIn(l.localeTag(), *value.value, {.maxDecimals = digits, .minDecimals = digits});
        // Without a unit the figure is returned alone, so no blank trails behind it.
        return value.unit.isEmpty() ? figure : figure + QLatin1Char(' ') + value.unit;
    }
    // Reached without a text only when there is no number either, because the branch above took
    // that case.
    if (!value.text) return value.figure();
    const auto& words = pw::wordTable();
    const auto it = words.find(*value.text);
    if (it != words.end()) return (l.*(it->second))();
    // A coded result without a row in wordTable is shown as the decoder wrote it, so a new code
    // needs a row there to be translated.
    return *value.text;
}

QString proModuleName(const AppLocalizations& l, const QString& key) {
    const auto& table = pw::moduleTable();
    const auto it = table.find(key);
    return it == table.end() ? merModuleName(l, key) : (l.*(it->second))();
}

// Groups codes under a few words, so that callers need not know the numbers. 0x33 to 0x37, for
// example, all give "locked". A missing code and one that is not listed both give "refused".
QString refusalReason(std::optional<int> code) {
    if (!code) return QStringLiteral("refused");
    switch (*code) {
    case 0x11:
    case 0x12:
    case 0x7E:
    case 0x7F: return QStringLiteral("not_offered");
    case 0x31: return QStringLiteral("out_of_range");
    case 0x33:
    case 0x34:
    case 0x35:
    case 0x36:
    case 0x37: return QStringLiteral("locked");
    case 0x22: return QStringLiteral("not_now");
    case 0x21:
    case 0x78: return QStringLiteral("busy");
    default: return QStringLiteral("refused");
    }
}

// Builds on refusalReason, so a code is classified in one place. Two words share a text: 0x31
// gives "out_of_range", which reads the same to the user as "not_offered". The words are compared
// as strings, so one renamed in refusalReason but not here would drop silently to the last line.
QString refusalText(const AppLocalizations& l, std::optional<int> code) {
    const QString reason = refusalReason(code);
    if (reason == u"not_offered" || reason == u"out_of_range") return l.oxWhyNotOffered();
    if (reason == u"locked") return l.oxWhyLocked();
    if (reason == u"not_now") return l.oxWhyNotNow();
    if (reason == u"busy") return l.oxWhyBusy();
    // The general text carries the code in hex, since no reason is known; "?" stands in when there
    // was no code at all.
    return l.oxWhyRefused(code ? obd::hex2(*code) : QStringLiteral("?"));
}

// Both misses lead to the last line: an id that obd::testName does not know, and a key it knows
// that has no row in testTable.
QString proTestName(const AppLocalizations& l, int id) {
    if (const auto key = obd::testName(id)) {
        const auto& table = pw::testTable();
        const auto it = table.find(*key);
        if (it != table.end()) return (l.*(it->second))();
    }
    return l.oxTMaker(obd::hex2(id));
}

// obd::monitorName splits the id into a key and its numbers; the chain below picks the text and
// passes the numbers by position. With key "catalyst" and numbers {2} the text gets "2". The
// oxygen sensor and its heater take two numbers, the others one or none.
QString proMonitorName(const AppLocalizations& l, int id) {
    const auto named = obd::monitorName(id);
    if (!named) return l.oxMUnknown(obd::hex2(id));
    // These references point into named, so it has to stay alive until the return.
    const QString& key = named->first;
    const std::vector<int>& n = named->second;
    if (key == u"o2") return l.oxMO2(pw::arg(n, 0), pw::arg(n, 1));
    if (key == u"catalyst") return l.oxMCatalyst(pw::arg(n, 0));
    if (key == u"egr") return l.oxMEgr(pw::arg(n, 0));
    if (key == u"vvt") return l.oxMVvt(pw::arg(n, 0));
    if (key == u"evap_cap") return l.oxMEvapCap();
    // Three keys share one text and differ only in the size passed to it. The size is a fixed
    // string with a double prime for inches, so its decimal point does not follow the user's
    // language.
    if (key == u"evap_090") return l.oxMEvap(QStringLiteral(u"0.090\u2033"));
    if (key == u"evap_040") return l.oxMEvap(QStringLiteral(u"0.040\u2033"));
    if (key == u"evap_020") return l.oxMEvap(QStringLiteral(u"0.020\u2033"));
    if (key == u"purge") return l.oxMPurge();
    if (key == u"o2_heater") return l.oxMO2Heater(pw::arg(n, 0), pw::arg(n, 1));
    if (key == u"heated_catalyst") return l.oxMHeatedCatalyst(pw::arg(n, 0));
    if (key == u"secondary_air") return l.oxMSecondaryAir(pw::arg(n, 0));
    if (key == u"fuel") return l.oxMFuel(pw::arg(n, 0));
    if (key == u"boost") return l.oxMBoost(pw::arg(n, 0));
    if (key == u"nox_adsorber") return l.oxMNoxAdsorber(pw::arg(n, 0));
    if (key == u"nox_catalyst") return l.oxMNoxCatalyst(pw::arg(n, 0));
    if (key == u"misfire") return l.oxMMisfire();
    if (key == u"misfire_cyl") return l.oxMMisfireCyl(pw::arg(n, 0));
    if (key == u"pm_filter") return l.oxMPmFilter(pw::arg(n, 0));
    // A key that obd::monitorName returns but the chain does not handle ends like an unknown id,
    // so a new key there also needs a line above.
    return l.oxMUnknown(obd::hex2(id));
}

}  // namespace mer
