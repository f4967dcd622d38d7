/*
 * Builds the sample data that the report, job body and view tests share. Small helpers fill one
 * record each from plain literals, and richScan() puts them together into a scan with most of the
 * cases that the output treats differently. The tests change their own copy of that scan to reach
 * further cases. Many expected texts and counts in those tests follow from the values here, so a
 * change to one value usually needs a change there too.
 */
#pragma once
// Small full scans for the report, job body and view tests, and the tester
// options with the app's texts.
#include "lib/core/obd/records/full_scan.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/kit/format.h"
#include "runtime/time.h"
#include "toolkit/testing/tester.h"

#include <memory>

namespace pro_test {

using namespace mer::obd;

// Both languages are looked up on the first call and kept until the program ends, so a returned
// reference stays good. Any name other than "ar" gives English.
inline const mer::AppLocalizations& texts(const char* lang = "en") {
    static const auto en = mer::lookupAppLocalizations(u"en");
    static const auto ar = mer::lookupAppLocalizations(u"ar");
    return std::string_view(lang) == "ar" ? *ar : *en;
}

// The text must be a valid ISO time, because the result is dereferenced without a check.
inline rt::Instant at(const char* iso) { return *rt::parseIso(std::string_view(iso)); }

// The id is made from pid, so the two cannot disagree. A value that cannot be decoded is passed as
// nullopt together with its raw text.
inline PidValue value(int pid, const char* key, std::optional<double> v, const char* unit, int digits,
                      std::vector<int> args = {}, std::optional<QString> text = std::nullopt) {
    PidValue p;
    p.pid = pid;
    p.id = hex2(pid);
    p.key = QString::fromLatin1(key);
    p.args = std::move(args);
    p.unit = QString::fromUtf8(unit);
    p.value = v;
    p.text = std::move(text);
    p.digits = digits;
    return p;
}

// Fields without a parameter keep their defaults; a test that needs why, own or raw sets them on
// the result.
inline ModuleResult module(const char* key, const char* tx, const char* rx, const char* state, std::vector<ModuleDtc> codes = {},
                           const char* src = "std") {
    ModuleResult m;
    m.addr = {QString::fromLatin1(key), QString::fromLatin1(tx), QString::fromLatin1(rx), QString::fromLatin1(src)};
    m.state = QString::fromLatin1(state);
    m.codes = std::move(codes);
    return m;
}

inline ModuleDtc dtc(const char* c, std::optional<QString> k, int s, bool kwp = false) {
    ModuleDtc d;
    d.c = QString::fromLatin1(c);
    d.k = std::move(k);
    d.s = s;
    d.kwp = kwp;
    return d;
}

// Value and limits are the raw 16-bit numbers as sent. A negative limit is written in that form
// too, for example 0xFFFB for -5, and the unit decides whether the sign counts.
inline MonitorTest test(int m, int t, int u, int v, int lo, int hi) {
    MonitorTest x;
    x.e = QStringLiteral("7E8");
    x.m = m;
    x.t = t;
    x.u = u;
    x.v = v;
    x.lo = lo;
    x.hi = hi;
    return x;
}

// A scan of every part: a stored code that is also pending, a permanent one,
// a freeze frame, readiness read lately, three self-tests (one failing, one of an unknown unit), one
// ECU, and modules answered, cut, refused, foreign and silent.
inline FullScan richScan() {
    // Returned by value, so a test may change its scan freely without touching another's.
    FullScan s;
    s.at = at("2024-03-05T10:00:00Z");
    s.adapter.name = QStringLiteral("ELM327 v1.5");
    s.adapter.address = true;
    s.adapter.filter = true;
    s.protocol = QStringLiteral("ISO 15765-4 (CAN 11/500)");
    s.can = true;
    s.parts = {QStringLiteral("codes"), QStringLiteral("readiness"), QStringLiteral("tests"), QStringLiteral("info"),
               QStringLiteral("modules")};
    s.codes = {{QStringLiteral("P0301"), ObdCodeStatus::stored, QStringLiteral("7E8")},
               {QStringLiteral("P0301"), ObdCodeStatus::pending, QStringLiteral("7E8")},
               {QStringLiteral("P0420"), ObdCodeStatus::permanent, QStringLiteral("7E8")}};
    s.answered = true;
    s.lampOn = true;
    s.voltage = 12.46;
    ProFreeze f;
    f.code = QStringLiteral("P0301");
    f.v = {value(0x0C, "rpm", 812.0, "rpm", 0), value(0x06, "trim_short", 3.9, "%", 1, {1}),
           value(0x9A, "raw", std::nullopt, "", 0, {}, QStringLiteral("41 9A 00"))};
    s.freeze = f;
    ProReadiness r;
    // One of three monitors is finished, which gives the count of 2 still waiting.
    r.m = {{QStringLiteral("misfire"), true, true}, {QStringLiteral("catalyst"), false, std::nullopt},
           {QStringLiteral("evap"), false, false}};
    // 42 km is below the 100 km limit, so this alone brings the recently-cleared warning; the
    // minutes and warm-ups are high enough.
    r.km = 42;
    r.min = 1250;
    r.warm = 7;
    r.kmLamp = 0;
    r.minLamp = 15;
    s.readiness = r;
    // Keep the failing test last: a view test removes it with pop_back(). It fails because 0x30 is
    // above its upper limit of 0x10.
    s.tests = {test(0x01, 0x01, 0x0A, 0x0100, 0x0000, 0x0200), test(0x21, 0x85, 0x81, 0xFFFF, 0xFFFB, 0x0005),
               test(0xA2, 0x0B, 0x50, 0x0030, 0x0000, 0x0010)};
    EcuInfo e;
    e.e = QStringLiteral("7E8");
    e.name = QStringLiteral("ECM-EngineControl");
    e.vin = QStringLiteral("WVWZZZ1KZAW000001");
    e.cal = {QStringLiteral("CAL-001")};
    e.cvn = {QStringLiteral("1A2B3C4D")};
    e.ipt = {{QStringLiteral("OBDCOND"), 120}, {QStringLiteral("IGNCNTR"), 300}};
    s.ecus = {e};
    ModulesScan mods;
    mods.make = QStringLiteral("vw");
    ModuleResult abs = module("brakes", "7B0", "7B8", "answered", {dtc("C0035", QStringLiteral("1C"), 0x09), dtc("C0040", std::nullopt, 0x24)});
    abs.p = QStringLiteral("uds");
    abs.part = QStringLiteral("1K0907379");
    // Known to be false, which brings the foreign warning. The airbag's unset flag below must not.
    abs.own = false;
    abs.raw = {{QStringLiteral("1902AF"), QStringLiteral("7B8 10 0B 59 02\r\n7B8 21 AF 00")}};
    ModuleResult airbag = module("airbag", "715", "77F", "refused");
    airbag.why = 0x33;
    airbag.own = std::nullopt;
    // Two head-up display entries at different addresses check that silent modules are listed once
    // by name.
    mods.m = {abs, airbag, module("gearbox", "7E1", "7E9", "cut"), module("climate", "746", "7B0", "silent"),
              module("hud", "7A0", "7A8", "silent"), module("hud", "7A1", "7A9", "silent")};
    mods.searched = true;
    s.modules = mods;
    ClearedLine c;
    c.at = at("2024-03-04T12:00:00Z");
    c.place = QStringLiteral("Karrada Motors");
    c.job = 17;
    c.no = QStringLiteral("J-0017");
    c.ok = false;
    s.cleared = {c};
    // The carriage returns at the end are deliberate: the report must fold the pair into a single
    // bar. The second entry has no header, so it is shown without brackets.
    s.log = {{QStringLiteral("7E0"), QStringLiteral("03"), QStringLiteral("7E8 04 43 01 03 01\r\r")},
             {QString(), QStringLiteral("ATDPN"), QStringLiteral("A6")}};
    return s;
}

inline tk::testing::TesterOptions options(const char* lang = "en") {
    tk::testing::TesterOptions o;
    o.locale = tk::Locale{lang};
    o.delegates.push_back(mer::appLocalizationsDelegate());
    // Tall enough to leave room for a long page, as the view tests look up and tap cards without a
    // scrolling step.
    o.media = {.width = 420, .height = 4000};
    return o;
}

}  // namespace pro_test
