// The fields of the guide, the visit and the job's scans that have a rule of
// their own: what each makes of missing, null, wrong-type, out-of-range and
// text-number values.
#include "lib/core/diagnosis/car_scans.h"
#include "lib/core/diagnosis/diag_guide.h"
#include "lib/core/diagnosis/job_scans.h"
#include "tests/support/record_rows.h"

#include <gtest/gtest.h>

namespace guide_rules_table_test {

using namespace mer;
using mtest::checkRows;

// Flattens a parsed guide into one line, its parts separated by bars, for the table to compare as
// text. A missing optional value prints as "-" and an empty text as nothing, which keeps the two
// apart.
QString showGuide(const rt::Json& doc) {
    const DiagGuide g = DiagGuide::fromJson(doc);
    QStringList out;
    // A colour that is missing or null becomes amber, while an empty one stays empty; a number
    // there makes the whole guide throw. A light without a text id is only skipped, and so is a
    // service that is not text. The values go into one arg call, so a % inside one is not taken
    // for a place marker.
    for (const DashLight& l : g.lights)
        out << QStringLiteral("light %1 %2/%3/%4 %5 %6")
                   .arg(l.id, l.color, l.icon, l.urgency, l.services.join(u','), l.name(QStringLiteral("en")));
    for (const SymptomArea& a : g.areas) out << QStringLiteral("area %1 %2").arg(a.key, a.icon);
    // The symptom t, with neither area nor urgency, is skipped, but a number as urgency throws.
    for (const Symptom& s : g.symptoms) out << QStringLiteral("symptom %1 %2 %3").arg(s.id, s.area, s.urgency);
    // The minimum must be written as a whole number: 3 is kept, while 2.0, "2" and 1e30 all become
    // 0 and the combo stays. Its urgency is not printed, yet a number there still throws.
    for (const CodeCombo& c : g.combos)
        out << QStringLiteral("combo %1 min %2 %3").arg(c.id).arg(c.min).arg(c.title(QStringLiteral("ar")));
    // For a hint the same kind of value costs the entry: km as "5000" or 5000.0 drops it, and only
    // the plain 9000 is left.
    for (const HistoryHint& h : g.historyHints) out << QStringLiteral("hint %1 %2").arg(h.category).arg(h.km);
    // The total and the version differ in strictness. A total of 3.0 drops the entry quietly,
    // whereas a version of 2.0 or "2" throws and a null version is simply absent.
    for (const FixStat& f : g.fixStats) {
        QStringList counts;
        // A cause stays only if its key reads as a whole number and its count is one: "x" and " 3"
        // fail by their key, 2.5 and "3" by their count. The order is that of the document, which
        // is why 0 is printed before -1.
        for (const auto& [i, n] : f.causes) counts << QStringLiteral("%1:%2").arg(i).arg(n);
        // A model without a whole-number total is left out, be it "1" in quotes or a bare 5 in
        // place of the object.
        for (const auto& [m, c] : f.models) counts << QStringLiteral("%1=%2").arg(m).arg(c.total);
        out << QStringLiteral("fix %1 v%2 %3 [%4]").arg(f.definitionId, mtest::shown(f.definitionVersion)).arg(f.total).arg(counts.join(u' '));
    }
    // These numbers are lenient: 5.9 is cut to 5 and -2.5 to -2, towards zero, while "5" and the
    // far too large 1e300 become 0. Only a real true enables; 1 does not. A blank date counts as
    // none, but " 2025 " keeps its spaces.
    out << QStringLiteral("fines %1 %2 %3 %4 %5")
               .arg(g.fines.enabled)
               .arg(g.fines.discountHours)
               .arg(g.fines.discountPercent)
               .arg(g.fines.doubleAfterDays)
               .arg(mtest::shown(g.fines.checkedOn));
    // A provider that is not text counts as none, and only the value true marks the guide as
    // reviewed, not the word "true".
    out << QStringLiteral("provider %1 reviewed %2").arg(mtest::shown(g.provider)).arg(g.reviewed);
    return out.join(u'|');
}

TEST(GuideRulesTable, EachMemberKeepsItsRule) {
    // What an empty guide prints. Rows that expect it show that a wrong shape, such as an array at
    // the root or an object for the lights, reads as nothing there and does not throw.
    const char* plain = "fines 0 0 0 0 -|provider - reviewed 0";
    // Each row pairs a document with the line it must print, or with "throws" where reading has to
    // fail. Two blanks after "info" are right: the services and the name are both empty.
    checkRows(
        {
            {R"({"lights":[{"id":"L","color":null,"icon":null,"urgency":null}]})",
             "light L amber//info  |fines 0 0 0 0 -|provider - reviewed 0"},
            {R"({"lights":[{"id":"L","color":"","services":["a",1,"b"],"text":{"en":{"name":"N"}}}]})",
             "light L //info a,b N|fines 0 0 0 0 -|provider - reviewed 0"},
            {R"({"lights":[{"id":"L","color":5}]})", "throws"},
            {R"({"lights":[{"id":"L","icon":["x"]}]})", "throws"},
            {R"({"lights":[{"id":5},{"id":null},"L",{"id":"M","text":[1]}]})",
             "light M amber//info  |fines 0 0 0 0 -|provider - reviewed 0"},
            {R"({"lights":{"id":"L"}})", plain},
            {R"({"symptoms":{"areas":[{"key":"k","icon":null}],"items":[{"id":"s","area":"k","urgency":"high"},{"id":"t"}]}})",
             "area k |symptom s k high|fines 0 0 0 0 -|provider - reviewed 0"},
            {R"({"symptoms":[{"areas":[{"key":"k"}]}]})", plain},
            {R"({"symptoms":{"items":[{"id":"s","area":"k","urgency":7}]}})", "throws"},
            {R"({"combos":[{"id":"c","urgency":3}]})", "throws"},
            {R"({"combos":[{"id":"c","urgency":null,"min":2.0,"text":{"ar":{"title":"T"}}}]})",
             "combo c min 0 T|fines 0 0 0 0 -|provider - reviewed 0"},
            {R"({"combos":[{"id":"c","min":"2"},{"id":"d","min":3},{"id":"e","min":1e30}]})",
             "combo c min 0 |combo d min 3 |combo e min 0 |fines 0 0 0 0 -|provider - reviewed 0"},
            {R"({"historyHints":[{"category":"oil","km":"5000"},{"category":"oil","km":5000.0},{"category":"tyre","km":9000}]})",
             "hint tyre 9000|fines 0 0 0 0 -|provider - reviewed 0"},
            {R"({"fixStats":[{"definitionId":"d","total":3,"definitionVersion":2.0}]})", "throws"},
            {R"({"fixStats":[{"definitionId":"d","total":3,"definitionVersion":"2"}]})", "throws"},
            {R"({"fixStats":[{"definitionId":"d","total":3,"definitionVersion":null,"causes":{"0":5,"x":2,"1":2.5,"2":"3","-1":4," 3":1,"4":7}}]})",
             "fix d v- 3 [0:5 -1:4 4:7]|fines 0 0 0 0 -|provider - reviewed 0"},
            {R"({"fixStats":[{"definitionId":"d","total":3.0},{"definitionId":"e","total":2,"definitionVersion":4,"models":{"m":{"total":1},"n":{"total":"1"},"o":5}}]})",
             "fix e v4 2 [m=1]|fines 0 0 0 0 -|provider - reviewed 0"},
            {R"({"fines":{"enabled":1,"discountHours":5.9,"discountPercent":"5","doubleAfterDays":-2.5,"checkedOn":"  "}})",
             "fines 0 5 0 -2 -|provider - reviewed 0"},
            {R"({"fines":{"enabled":true,"discountHours":1e300,"checkedOn":" 2025 "}})",
             "fines 1 0 0 0  2025 |provider - reviewed 0"},
            {R"({"ai":{"provider":5},"reviewed":"true"})", plain},
            {R"({"ai":{"provider":"p"},"reviewed":true})", "fines 0 0 0 0 -|provider p reviewed 1"},
            {R"([1,2])", plain},
        },
        showGuide);
}

// Prints a visit in a fixed order of fields. The cleared codes come last, so a visit without them
// ends in a bar.
QString showVisit(const rt::Json& doc) {
    const ScanVisit v = ScanVisit::parse(doc);
    // The variant id is taken out of the car: a 7 there leaves it absent, though the car itself is
    // kept as it came. A car that is an array is no car at all.
    QStringList out{v.id, v.state, mtest::shown(v.code), mtest::shown(v.url), mtest::shown(v.center), mtest::shown(v.variantId),
                    v.car ? QString::fromStdString(rt::dumpJson(*v.car)) : QStringLiteral("-")};
    // The two flags have opposite defaults: only false makes a scan unanswered, so 0 still prints
    // 1, and only true makes it simulated. The text "12.5" is no voltage. A code without a text
    // status counts as stored.
    for (const CarScanInfo& s : v.scans) {
        QStringList codes;
        for (const auto& [c, st] : s.codes) codes << c + u':' + st;
        out << QStringLiteral("scan %1 %2 [%3] %4 %5 %6 %7")
                   .arg(s.id, mtest::shown(s.centerName), codes.join(u' '))
                   .arg(s.answered)
                   .arg(s.simulated)
                   .arg(s.voltage ? QString::number(*s.voltage) : QStringLiteral("-"))
                   .arg(s.at ? QStringLiteral("at") : QStringLiteral("-"));
    }
    // Entries that are not text are skipped, but the list itself must be a list: a single text in
    // its place throws, as does an object for the scans. Null passes as empty.
    out << v.cleared.join(u',');
    return out.join(u'|');
}

// Unlike the guide, a visit needs an object at the root and a text id; without them reading
// throws. Inside a scan it is lenient again, and an object in place of the codes gives none.
TEST(GuideRulesTable, VisitAnswer) {
    checkRows(
        {
            {R"([])", "throws"},
            {R"({"id":5})", "throws"},
            {R"({"id":"v"})", "v|waiting|-|-|-|-|-|"},
            {R"({"id":"v","state":null,"code":null,"url":"u","center":""})", "v|waiting|-|u||-|-|"},
            {R"({"id":"v","state":3})", "throws"},
            {R"({"id":"v","code":false})", "throws"},
            {R"({"id":"v","scans":{}})", "throws"},
            {R"({"id":"v","cleared":"P0300"})", "throws"},
            {R"({"id":"v","scans":null,"cleared":["P1",2,null,"P2"]})", "v|waiting|-|-|-|-|-|P1,P2"},
            {R"({"id":"v","car":[1]})", "v|waiting|-|-|-|-|-|"},
            {R"({"id":"v","car":{"variantId":7}})", R"(v|waiting|-|-|-|-|{"variantId":7}|)"},
            {R"({"id":"v","car":{"variantId":"x"}})", R"(v|waiting|-|-|-|x|{"variantId":"x"}|)"},
            {R"({"id":"v","scans":[{"id":"s","centerName":5,"codes":[{"code":"P1"},{"code":2},"x",{"code":"P2","status":5},{"code":"P3","status":"pending"}],"answered":0,"simulated":"true","voltage":"12.5","scannedAt":"2025-01-01T00:00:00Z"},{"id":3},"s",{"id":"t","answered":false,"simulated":true,"voltage":12,"scannedAt":5,"codes":{"code":"P1"}}]})",
             "v|waiting|-|-|-|-|-|scan s - [P1:stored P2:stored P3:pending] 1 0 - at|scan t - [] 0 1 12 -|"},
        },
        showVisit);
}

// Prints a job scan for comparison. The id is cut towards zero, 7.9 to 7 and -7.9 to -7, and
// becomes 0 for text or for a number too large to hold.
QString showScan(const rt::Json& doc) {
    const JobScan s = JobScan::fromJson(doc);
    QStringList out{QString::number(s.id), s.state, s.source, s.moment, mtest::shown(s.tool),
                    s.vehicle ? QString::fromStdString(rt::dumpJson(*s.vehicle)) : QStringLiteral("-"),
                    QString::number(s.data.size()), mtest::shown(s.odometer())};
    // An entry that is no object is skipped. An empty name counts as absent, while an empty key
    // becomes obd.
    for (const JobScanModule& m : s.modules) {
        out << QStringLiteral("module %1 %2 %3").arg(mtest::shown(m.name), m.key, mtest::shown(m.state));
        // A code is kept even when its value is null or missing, and a number is turned into text.
        // Only false makes it unsure, so "sure": 0 still prints 1.
        for (const JobScanCode& c : m.codes)
            out << QStringLiteral("code %1 %2 %3 %4 %5").arg(c.code, mtest::shown(c.suffix), c.origin).arg(c.sure).arg(c.mervane ? c.mervane->title : QStringLiteral("-"));
    }
    // All three flags need a real true: 1 and "true" both print 0.
    out << QStringLiteral("%1 %2 %3").arg(s.hasFile).arg(s.shown).arg(s.simulated);
    return out.join(u'|');
}

// No row here throws: in a job scan empty texts and wrong types give way to defaults. The data
// count of 2 leaves out the 1 and the "x" but includes the empty object.
TEST(GuideRulesTable, JobScan) {
    checkRows(
        {
            {R"({})", "0|kept|typed|received|-|-|0|-|0 0 0"},
            {R"({"id":"7","state":"","source":null,"moment":5,"tool":"","vehicle":[1],"data":[1,{"a":1},"x",{}]})",
             "0|kept|typed|received|-|-|2|-|0 0 0"},
            {R"({"id":7.9,"vehicle":{"odometer":"1200","odometerUnit":"km"}})", R"(7|kept|typed|received|-|{"odometer":"1200","odometerUnit":"km"}|0|-|0 0 0)"},
            {R"({"id":-7.9,"vehicle":{"odometer":1200.7,"odometerUnit":5}})", R"(-7|kept|typed|received|-|{"odometer":1200.7,"odometerUnit":5}|0|1200|0 0 0)"},
            {R"({"id":1e30,"hasFile":1,"shown":true,"simulated":"true"})", "0|kept|typed|received|-|-|0|-|0 1 0"},
            {R"({"modules":[{"name":"","key":"","codes":[{"code":5,"sure":0,"suffix":"","origin":""},{"code":null,"sure":false,"mervane":{"title":""}},{"mervane":{"title":"T"}}]},"m"]})",
             "0|kept|typed|received|-|-|0|-|module - obd -|code 5 - report 1 -|code  - report 0 -|code  - report 1 T|0 0 0"},
        },
        showScan);
}

}  // namespace guide_rules_table_test
