/*
 * Turns what a buyer saw, typed and measured into scored reasons and grades them.
 * EngineRunSamples::add takes live readings one at a time, run() condenses them into an EngineRun,
 * and a BuyerCheck can hold that run beside the answers and scan results. Both types go to JSON
 * and back under the same key names. buyerRisk reads a BuyerCheck block by block; some later
 * blocks look at what earlier ones found so that one finding is not scored twice, which makes
 * their order matter. BuyerRisk works out its points and level from the reasons whenever asked.
 */
#include "lib/core/buyer/buyer_check.h"

#include "lib/core/base/json_view.h"
#include "lib/core/buyer/catalyst_verdict.h"
#include "lib/core/diagnosis/odometer_verdict.h"
#include "runtime/numbers.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <numeric>

namespace mer {
namespace {

// What an "issue" answer to `key` costs; `stop` makes the risk "high" whatever the points.
struct ChecklistItem {
    const char* key;
    int points;
    bool stop;
};

// Checklist items in the order their reasons are added.
constexpr ChecklistItem kChecklistItems[] = {
    {"paint", 6, false},        {"gaps", 14, false},     {"water", 30, false},      {"airbag", 25, false},
    {"leaks", 10, false},       {"smoke", 22, false},    {"noise", 12, false},      {"gearbox", 25, false},
    {"brakes", 12, false},      {"catalyst", 15, false}, {"name_matches", 40, true}, {"vin_matches", 60, true},
    {"fines_paid", 5, false},   {"no_debt", 30, true},
};
// Scored together in buyerRisk, by how many are worn, so they are kept out of kChecklistItems.
constexpr const char* kWearItems[] = {"pedals", "wheel", "seat", "shift"};

}  // namespace

// The 14 scored items and the 4 wear items. buyerRisk counts coverage over this list, so a key
// scored there but absent here would add points without counting as given.
const QStringList& buyerChecklist() {
    static const QStringList keys = {"name_matches", "vin_matches", "fines_paid", "no_debt", "paint",  "gaps",
                                     "water",        "airbag",      "leaks",      "smoke",   "noise",  "gearbox",
                                     "brakes",       "catalyst",    "pedals",     "wheel",   "seat",   "shift"};
    return keys;
}

void EngineRunSamples::add(const obd::ObdLive& live) {
    last_ = live;
    if (live.coolant) {
        if (!startC_) startC_ = live.coolant;
        if (!maxC_ || *live.coolant > *maxC_) maxC_ = live.coolant;
    }
    // A sample without an engine speed still updates the coolant and trim figures, but adds no
    // idle speed or voltage.
    const int rpm = live.rpm.value_or(0);
    if (rpm > 400 && rpm < 1300) idle_.push_back(rpm);
    if (live.longTrim) trims_.push_back(*live.longTrim);
    if (live.voltage && rpm > 400) volts_.push_back(*live.voltage);
}

EngineRun EngineRunSamples::run(qint64 seconds, bool simulated, std::optional<bool> acCold) const {
    const auto mean = [](const std::vector<double>& values) -> std::optional<double> {
        if (values.empty()) return std::nullopt;
        return std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
    };
    EngineRun r;
    r.seconds = seconds;
    r.startC = startC_;
    r.maxC = maxC_;
    // Integer division cuts the fraction: 750 and 801 give 775. The qint64(0) start value keeps
    // the sum in 64 bits.
    if (!idle_.empty()) r.idleRpm = std::accumulate(idle_.begin(), idle_.end(), qint64(0)) / qint64(idle_.size());
    r.voltage = mean(volts_);
    r.longTrim = mean(trims_);
    r.simulated = simulated;
    r.acCold = acCold;
    return r;
}

// A value that was not measured is left out rather than written as 0. acCold has three states, so
// a measured false is written too.
rt::Json EngineRun::toJson() const {
    rt::Json j = rt::Json::object();
    j["seconds"] = seconds;
    if (startC) j["startC"] = *startC;
    if (maxC) j["maxC"] = *maxC;
    if (idleRpm) j["idleRpm"] = *idleRpm;
    if (voltage) j["voltage"] = *voltage;
    if (longTrim) j["longTrim"] = *longTrim;
    if (simulated) j["simulated"] = true;
    if (acCold) j["acCold"] = *acCold;
    return j;
}

// Only `seconds` is required; without it there is no run at all, while each other reading may be
// missing on its own.
std::optional<EngineRun> EngineRun::tryParse(JsonView json) {
    if (!json.isObject()) return std::nullopt;
    const auto seconds = json["seconds"].exactInt();
    if (!seconds) return std::nullopt;
    EngineRun r;
    r.seconds = *seconds;
    r.startC = json["startC"].exactInt();
    r.maxC = json["maxC"].exactInt();
    r.idleRpm = json["idleRpm"].exactInt();
    r.voltage = json["voltage"].real();
    r.longTrim = json["longTrim"].real();
    r.simulated = json["simulated"].flag();
    r.acCold = json["acCold"].boolean();
    return r;
}

std::optional<qint64> BuyerCheck::km() const {
    const QString t = odometer.trimmed();
    if (t.isEmpty()) return std::nullopt;
    // Only ASCII digits pass, so "85000" is read while "85,000" and "-5" give none. buyerRisk then
    // skips every test that needs the distance.
    for (QChar c : t) {
        if (c < u'0' || c > u'9') return std::nullopt;
    }
    return rt::parseInt(QStringView(t));
}

rt::Json BuyerCheck::toJson() const {
    rt::Json j = rt::Json::object();
    j["car"] = car.toStdString();
    j["odometer"] = odometer.toStdString();
    j["price"] = price.toStdString();
    j["currency"] = currency.toStdString();
    j["notes"] = notes.toStdString();
    if (year) j["year"] = *year;
    rt::Json a = rt::Json::object();
    for (const auto& [k, v] : answers) a[k.toStdString()] = v.toStdString();
    j["answers"] = a;
    // An empty array means a scan that found no codes, which counts towards coverage; a missing
    // key means no scan was taken.
    if (codes) {
        rt::Json c = rt::Json::array();
        for (const QString& code : *codes) c.push_back(code.toStdString());
        j["codes"] = c;
    }
    if (simulated) j["simulated"] = true;
    if (catalyst) j["catalyst"] = catalyst->toStdString();
    if (run) j["run"] = run->toJson();
    if (modules) j["modules"] = modules->toJson();
    if (distances) {
        rt::Json d = rt::Json::object();
        if (distances->odometer) d["mer"] = *distances->odometer;
        if (distances->cleared) d["cleared"] = *distances->cleared;
        if (distances->lamp) d["lamp"] = *distances->lamp;
        j["distances"] = d;
    }
    return j;
}

BuyerCheck BuyerCheck::fromJson(JsonView json) {
    BuyerCheck c;
    if (!json.isObject()) return c;
    auto text = [&](std::string_view key) { return json[key].text().value_or(QString()); };
    c.car = text("car");
    c.odometer = text("odometer");
    c.price = text("price");
    c.notes = text("notes");
    // An empty or missing currency keeps the default of the struct instead of blanking it.
    if (const QString cur = text("currency"); !cur.isEmpty()) c.currency = cur;
    c.year = json["year"].exactInt();
    json["answers"].eachMember([&](const QString& key, JsonView v) {
        if (auto answer = v.text()) c.answers[key] = std::move(*answer);
    });
    c.codes = json["codes"].strListOrAbsent();
    c.simulated = json["simulated"].flag();
    c.run = EngineRun::tryParse(json["run"]);
    c.catalyst = json["catalyst"].text();
    if (const JsonView d = json["distances"]; d.isObject()) {
        // Filled by position: the values must stay in the member order of CarDistances. The
        // odometer distance is stored under "mer", as toJson writes it.
        c.distances =
            obd::CarDistances{d["mer"].exactInt<int>(), d["cleared"].exactInt<int>(), d["lamp"].exactInt<int>()};
    }
    c.modules = obd::MerModules::tryParse(json["modules"]);
    return c;
}

int BuyerRisk::points() const {
    int sum = 0;
    for (const RiskReason& r : reasons) sum += r.points;
    return sum;
}

bool BuyerRisk::stop() const {
    return std::any_of(reasons.begin(), reasons.end(), [](const RiskReason& r) { return r.stop; });
}

// Coverage is looked at last, so strong findings count however little was checked. An unpaid debt
// alone (30 points, stop) is "high"; with under 18 points, 12 of 21 inputs (0.57) give "unknown"
// and 13 (0.62) give "low".
QString BuyerRisk::level() const {
    if (stop() || points() >= 45) return QStringLiteral("high");
    if (points() >= 18) return QStringLiteral("medium");
    if (coverage < 0.6) return QStringLiteral("unknown");
    return QStringLiteral("low");
}

BuyerRisk buyerRisk(const BuyerCheck& check, int currentYear) {
    std::vector<RiskReason> reasons;
    auto add = [&](const QString& key, int points, bool stop = false, std::optional<QString> detail = {}) {
        reasons.push_back({key, points, stop, std::move(detail)});
    };
    auto has = [&](const char* key) {
        return std::any_of(reasons.begin(), reasons.end(), [&](const RiskReason& r) { return r.key == key; });
    };
    // Only an explicit "issue" counts; an unanswered item adds no points and shows up as lower
    // coverage instead.
    auto issue = [&](const QString& key) {
        const auto it = check.answers.find(key);
        return it != check.answers.end() && it->second == u"issue";
    };
    const std::optional<qint64> km = check.km();

    for (const ChecklistItem& item : kChecklistItems) {
        if (issue(item.key)) add(item.key, item.points, item.stop);
    }

    int worn = 0;
    for (const char* key : kWearItems) worn += issue(key) ? 1 : 0;
    // Wear speaks against the odometer only when the reading is low: at 90000 km two worn items
    // add 15 points, three or four add 25, and one adds none.
    if (km && worn >= 2 && *km < 120000) add("wear", worn == 2 ? 15 : 25, false, QString::number(worn));

    if (km && check.year) {
        const qint64 age = currentYear - *check.year;
        // Testing the age first also keeps a zero age out of the division. A car 8 years old with
        // 30000 km averages 3750 a year and gets the reason.
        if (age >= 4 && double(*km) / double(age) < 5000) add("low_km", 8);
    }

    if (check.distances && km) {
        const obd::CarDistances& d = *check.distances;
        const qint64 k = *km;
        QString outcome;
        // The first match wins, so at most one outcome is scored. The margin of 100 absorbs small
        // differences: with 80000 typed, a stored 80100 passes and 80101 is "higher". Codes
        // cleared less than 100 km ago matter only above 5000 km.
        if (d.cleared && *d.cleared > k + 100) {
            outcome = "higher";
        } else if (d.odometer && *d.odometer > k + 100) {
            outcome = "higher";
        } else if (d.odometer && *d.odometer < k - 100) {
            outcome = "differs";
        } else if (d.cleared && *d.cleared < 100 && k > 5000) {
            outcome = "cleared";
        }
        if (outcome == u"higher") add("mer_higher", 60, true);
        if (outcome == u"differs") add("mer_differs", 12);
        if (outcome == u"cleared") add("cleared", 18);
    }

    // Skipped once the distances have shown a higher reading, so the same finding does not add its
    // 60 points twice. The "suspect" case below is held back in the same way by "mer_differs".
    if (check.modules && km && !has("mer_higher")) {
        const MerVerdict v = judgeOdometer(*km, check.modules);
        if (v.verdict == u"tampered") {
            add("mer_higher", 60, true);
        } else if (v.verdict == u"suspect" && !has("mer_differs")) {
            add("mer_differs", 20);
        }
    }

    if (check.codes && !check.codes->isEmpty()) {
        const qsizetype n = check.codes->size();
        // One code gives 12 points, two give 16, three or more 25. The detail names the first six
        // at most.
        add("codes", n >= 3 ? 25 : int(4 * n + 8), false, check.codes->mid(0, 6).join(u' '));
    }

    // Adds the sensor finding only where nothing else has scored the converter: neither the
    // buyer's own "catalyst" answer nor a stored catalyst code, which "codes" already covers.
    if (check.catalyst == u"suspect" && !issue("catalyst")) {
        const bool coded = check.codes && std::any_of(check.codes->begin(), check.codes->end(), isCatalystCode);
        if (!coded) add("catalyst_sensor", 10);
    }

    if (check.run) {
        const EngineRun& r = *check.run;
        // A missing maximum becomes 0 and fails the test, so *r.maxC is read only when it is set.
        if (r.maxC.value_or(0) >= 110) add("overheat", 40, true, QString::number(*r.maxC));
        if (r.startC && *r.startC >= 60) add("warm_start", 10, false, QString::number(*r.startC));
        if (r.voltage && *r.voltage < 13.2) add("charging", 10, false, rt::formatFixed(*r.voltage, 1));
        // The trim is signed and either direction counts: -18.4 passes the limit and is shown as
        // "-18".
        if (r.longTrim && std::abs(*r.longTrim) >= 15.0) {
            add("mixture", 10, false, QString::number(qint64(rt::roundHalfAway(*r.longTrim))));
        }
        // Compared with false because none means the air conditioning was not judged; `!r.acCold`
        // would be true for none and miss a measured false.
        if (r.acCold == false) add("ac", 12);
    }

    int given = 0;
    // Any stored answer counts as given, "ok" as well as "issue".
    for (const QString& key : buyerChecklist()) given += check.answers.count(key) ? 1 : 0;
    given += check.codes ? 1 : 0;
    given += check.run ? 1 : 0;
    given += km ? 1 : 0;

    // Stable, so equal reasons keep the order they were added in: "airbag" stays before "gearbox",
    // both 25 points.
    std::stable_sort(reasons.begin(), reasons.end(), [](const RiskReason& a, const RiskReason& b) {
        if (a.stop != b.stop) return a.stop;
        return a.points > b.points;
    });
    // 21 is the 18 checklist keys plus the codes, the run and the distance; it must change along
    // with any of these.
    return BuyerRisk{std::move(reasons), double(given) / 21.0};
}

}  // namespace mer
