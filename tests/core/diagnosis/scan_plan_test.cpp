// The diagnosis plan: each rule, its boundaries, and the cut to three steps.
#include "lib/core/diagnosis/scan_plan.h"
#include "tests/core/diagnosis/diag_fixture.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace scan_plan_test {

using diagtest::js;
using mer::PlanCode;
using mer::PlanStep;
using mer::ScanInsight;

PlanCode code(const char* c, bool pending = false, std::optional<QString> urgency = std::nullopt) {
    PlanCode p;
    p.code = QString::fromLatin1(c);
    p.pending = pending;
    p.urgency = std::move(urgency);
    return p;
}

ScanInsight insight(const char* kind, std::vector<double> numbers = {}, bool simulated = false,
                    std::optional<QString> c = std::nullopt) {
    return ScanInsight{QString::fromLatin1(kind), std::move(c), std::move(numbers), simulated};
}

// The plan with only the inputs a case sets.
struct Inputs {
    std::vector<PlanCode> codes;
    std::vector<mer::CodeCombo> combos;
    QStringList freezeKeys;
    std::optional<QString> freezeCode;
    std::vector<ScanInsight> insights;
    std::optional<mer::RankedFault> likely;
    bool likelyFromModel = false;
    std::vector<mer::WiringShared> shared;
    std::optional<double> voltage;

    std::vector<PlanStep> plan() const {
        return mer::scanPlan(codes, combos, freezeKeys, freezeCode, insights, QStringLiteral("en"), likely,
                             likelyFromModel, shared, voltage);
    }
    QStringList texts() const {
        QStringList out;
        for (const auto& s : plan()) out.append(s.toString());
        return out;
    }
};

TEST(ScanPlan, UrgentPendingAndReturned) {
    Inputs in;
    EXPECT_TRUE(in.texts().isEmpty());
    in.voltage = 11.0;
    EXPECT_EQ(in.texts(), QStringList{QStringLiteral("battery:scan")});
    in.voltage.reset();
    in.codes = {code("P0300", true), code("P0171", true)};
    EXPECT_EQ(in.texts(), QStringList{QStringLiteral("pending")});
    in.codes = {code("P0171", true), code("P0300", true, QStringLiteral("urgent"))};
    EXPECT_EQ(in.texts(), QStringList{QStringLiteral("urgent:P0300:pending")});
    in.codes = {code("P0171", true, QStringLiteral("stop_safely")), code("P0300", false, QStringLiteral("urgent"))};
    EXPECT_EQ(in.texts(), QStringList{QStringLiteral("urgent:P0300")});  // confirmed codes come first
    in.codes = {code("P0420")};
    in.insights = {insight("returned", {}, true, QStringLiteral("P0171")), insight("returned", {}, true, QStringLiteral("P0420"))};
    EXPECT_EQ(in.texts(), QStringList{QStringLiteral("returned:P0420")});
}

TEST(ScanPlan, ChargingAndBatteryBoundaries) {
    struct Case {
        const char* what;
        std::vector<ScanInsight> insights;
        std::optional<double> voltage;
        QStringList expected;
    };
    const Case cases[] = {
        {"low charge", {insight("charge_low", {12.9})}, std::nullopt, {"charging:low"}},
        {"high charge", {insight("charge_high", {15.1})}, std::nullopt, {"charging:high"}},
        {"normal scan voltage 13.5 drops it", {insight("charge_low", {12.9})}, 13.5, {}},
        {"normal scan voltage 14.8 drops it", {insight("charge_low", {12.9})}, 14.8, {}},
        {"scan voltage 13.4 keeps it", {insight("charge_low", {12.9})}, 13.4, {"charging:low"}},
        {"high charge not dropped by the voltage", {insight("charge_high", {15.1})}, 14.0, {"charging:high"}},
        {"soft low waits for the end", {insight("charge_low", {13.2})}, std::nullopt, {"charging:repeat"}},
        {"simulated insights count for nothing", {insight("charge_low", {12.9}, true), insight("crank_weak", {9.0}, true)},
         std::nullopt, {}},
        {"weak crank", {insight("crank_weak", {9.1})}, 11.0, {"battery:crank"}},
        {"scan voltage 6.0", {}, 6.0, {}},
        {"scan voltage 11.8", {}, 11.8, {}},
        {"scan voltage 11.79", {}, 11.79, {"battery:scan"}},
        {"falling with three numbers", {insight("voltage_falling", {12.6, 12.4, 12.2})}, std::nullopt, {"battery:falling"}},
        {"falling with two numbers", {insight("voltage_falling", {12.6, 12.4})}, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        Inputs in;
        in.insights = c.insights;
        in.voltage = c.voltage;
        EXPECT_EQ(in.texts(), c.expected) << c.what;
    }
    Inputs in;
    in.insights = {insight("charge_low", {12.9})};
    EXPECT_EQ(in.plan().front().numbers, std::vector<double>{12.9});
    in.insights = {insight("voltage_falling", {12.6, 12.4, 12.2, 12.0})};
    EXPECT_EQ(in.plan().front().numbers, (std::vector<double>{12.6, 12.4, 12.2}));
    in.insights.clear();
    in.voltage = 10.5;
    EXPECT_EQ(in.plan().front().numbers, std::vector<double>{10.5});
}

mer::WiringPart part(const char* id) { return mer::WiringPart{QString::fromLatin1(id), QString::fromLatin1(id)}; }

mer::WiringSystem systemWith(std::vector<const char*> parts) {
    mer::WiringSystem s;
    s.id = QStringLiteral("sys");
    for (const char* p : parts) s.steps.push_back(mer::WiringStep{part(p), QStringLiteral("check ") + QString::fromLatin1(p)});
    return s;
}

TEST(ScanPlan, NetworkSharedPartFreezeComboHistoryFixWiringLikely) {
    Inputs in;
    mer::WiringShared bus{QStringLiteral("bus"), QStringLiteral("can1"), {}, {}, {}, {}};
    mer::WiringShared buses{QStringLiteral("buses"), {}, {}, {}, {}, {}};
    mer::WiringShared emptyPart{QStringLiteral("part"), {}, {}, {}, {}, {}};
    mer::WiringShared fuse{QStringLiteral("part"), {}, {}, {part("fuse-7")}, {}, {}};
    in.shared = {bus, emptyPart, buses, fuse};
    auto plan = in.plan();
    ASSERT_EQ(plan.size(), 2u);
    EXPECT_EQ(plan[0].toString(), QStringLiteral("network:buses"));
    EXPECT_EQ(plan[0].shared, buses);
    EXPECT_EQ(plan[1].toString(), QStringLiteral("shared_part"));
    EXPECT_EQ(plan[1].shared, fuse);

    Inputs f;
    f.freezeKeys = {QStringLiteral("air_leak"), QStringLiteral("cold_misfire")};
    f.freezeCode = QStringLiteral("P0171");
    f.combos = {*mer::CodeCombo::tryParse(js(R"({"id": "c0", "text": {"en": {"title": "No steps"}}})")),
                *mer::CodeCombo::tryParse(js(R"({"id": "c1", "text": {"en": {"title": "Lean", "steps": ["Check hoses", "Then"]}}})"))};
    plan = f.plan();
    ASSERT_EQ(plan.size(), 2u);
    EXPECT_EQ(plan[0].toString(), QStringLiteral("freeze:P0171:air_leak"));
    EXPECT_EQ(plan[1].kind, QStringLiteral("combo"));
    EXPECT_EQ(plan[1].text, QStringLiteral("Check hoses"));
    EXPECT_EQ(plan[1].title, QStringLiteral("Lean"));

    Inputs h;
    h.codes = {code("P0171"), code("P0300")};
    h.codes[0].remarks = {{QStringLiteral("oil"), QStringLiteral("recent"), QStringLiteral("r")},
                          {QStringLiteral("air"), QStringLiteral("never"), QStringLiteral("never air")}};
    h.codes[1].remarks = {{QStringLiteral("plugs"), QStringLiteral("overdue"), QStringLiteral("plugs due")}};
    h.codes[0].fix = mer::PlanFix{QStringLiteral("Hose"), 39, true, 20};
    h.codes[1].fix = mer::PlanFix{QStringLiteral("Coil"), 40, false, 15};
    plan = h.plan();
    ASSERT_EQ(plan.size(), 2u);
    EXPECT_EQ(plan[0].toString(), QStringLiteral("history:P0300:overdue"));
    EXPECT_EQ(plan[0].text, QStringLiteral("plugs due"));
    EXPECT_EQ(plan[1].toString(), QStringLiteral("fix_stat:P0300:all"));
    EXPECT_EQ(plan[1].text, QStringLiteral("Coil"));
    EXPECT_EQ(plan[1].numbers, (std::vector<double>{40, 15}));
    h.codes[1].remarks.clear();
    h.codes[1].fix->cause = QStringLiteral("  ");
    EXPECT_EQ(h.texts(), QStringList{QStringLiteral("history:P0171:never")});

    for (const auto& [share, expected] : std::vector<std::pair<double, QStringList>>{
             {0.4, {"likely:model"}}, {0.399, {}}, {0.875, {"likely:model"}}}) {
        Inputs l;
        mer::RankedFault r;
        r.fault.name = QStringLiteral("Coil pack");
        r.share = share;
        l.likely = r;
        l.likelyFromModel = true;
        EXPECT_EQ(l.texts(), expected) << share;
        if (!expected.isEmpty()) {
            EXPECT_EQ(l.plan()[0].text, QStringLiteral("Coil pack"));
            EXPECT_EQ(l.plan()[0].numbers, std::vector<double>{share == 0.4 ? 40.0 : 88.0});
        }
    }
}

TEST(ScanPlan, WiringSkipsCoveredPartsAndSoftChargeComesAfterIt) {
    Inputs in;
    in.codes = {code("P0562"), code("P0300")};
    in.codes[0].system = systemWith({"battery", "fuse-7"});
    in.codes[1].system = systemWith({"coil"});
    in.voltage = 11.0;  // battery:scan
    in.shared = {mer::WiringShared{QStringLiteral("part"), {}, {}, {part("fuse-7")}, {}, {}}};
    auto plan = in.plan();
    ASSERT_EQ(plan.size(), 3u);
    EXPECT_EQ(plan[0].toString(), QStringLiteral("battery:scan"));
    EXPECT_EQ(plan[1].toString(), QStringLiteral("shared_part"));
    EXPECT_EQ(plan[2].toString(), QStringLiteral("wiring:P0300"));
    EXPECT_EQ(plan[2].wiringStep->part.id, QStringLiteral("coil"));

    Inputs w;
    w.codes = {code("P0562")};
    w.codes[0].system = systemWith({"battery", "alternator"});
    w.insights = {insight("charge_low", {13.3})};
    plan = w.plan();
    ASSERT_EQ(plan.size(), 2u);
    EXPECT_EQ(plan[0].toString(), QStringLiteral("wiring:P0562"));
    EXPECT_EQ(plan[0].wiringStep->part.id, QStringLiteral("battery"));  // no battery step, nothing excluded
    EXPECT_EQ(plan[1].toString(), QStringLiteral("charging:repeat"));
    EXPECT_EQ(plan[1].numbers, std::vector<double>{13.3});
}

TEST(ScanPlan, OnlyTheFirstThreeSteps) {
    Inputs in;
    in.codes = {code("P0420", false, QStringLiteral("urgent"))};
    in.insights = {insight("returned", {}, false, QStringLiteral("P0420")), insight("charge_low", {12.5})};
    in.freezeKeys = {QStringLiteral("air_leak")};
    EXPECT_EQ(in.texts(), (QStringList{QStringLiteral("urgent:P0420"), QStringLiteral("returned:P0420"),
                                       QStringLiteral("charging:low")}));
}

}  // namespace scan_plan_test
