#include "lib/core/carlog/tool_catalogue.h"

namespace mer {
namespace tool_catalogue_rows {

using G = ToolGroupId;
using S = ToolShown;

const std::vector<ToolSpec> kRows{
    {"records", G::money, 0xEF6E, "RecordsScreen", S::always},
    {"expenses", G::money, 0xEF63, "ExpensesScreen", S::always},
    {"tank", G::money, 0xE210, "TankScreen", S::notBev},
    {"finance", G::money, 0xE26B, "FinanceScreen", S::always},
    {"year", G::money, 0xE878, "YearPlanScreen", S::always},
    {"work", G::money, 0xE559, "ShiftScreen", S::always},
    {"summary", G::money, 0xE7B4, "MonthlySummaryScreen", S::always},
    {"shop", G::money, 0xEA12, "ShopScreen", S::shopOpen},
    {"parts", G::money, 0xE38C, "PartsScreen", S::always},
    {"market", G::money, 0xE68E, "MarketScreen", S::always},
    {"import", G::money, 0xE9FC, "ImportScreen", S::always, "report"},
    {"transfer", G::money, 0xE094, "TransferScreen", S::always},
    {"obd", G::check, 0xF05E, "DiagnosisHub", S::always},
    {"monitor", G::check, 0xEE74, "MonitorScreen", S::always},
    {"buyer", G::check, 0xE54E, "BuyerScreen", S::always},
    {"repair-ok", G::check, 0xE470, "RepairOkScreen", S::always},
    {"wiring", G::check, 0xEFE6, "WiringScreen", S::always},
    {"circuits", G::check, 0xE4FD, "CircuitsScreen", S::always},
    {"tyres", G::check, 0xEDD2, "TyresScreen", S::always},
    {"tyrefit", G::check, 0xEBC8, "TyreFitScreen", S::always},
    {"vin", G::check, 0xF045, "VinScreen", S::vehicleData},
    {"odometer", G::check, 0xE9E4, "OdometerScreen", S::always},
    {"resets", G::check, 0xF053, "ProceduresScreen", S::always},
    {"season", G::check, 0xE430, "SeasonScreen", S::always},
    {"reminders", G::check, 0xE10A, "RemindersScreen", S::always},
    {"assistant", G::check, 0xE17E, "AssistantScreen", S::always},
    {"battery", G::check, 0xE1A4, "BatteryScreen", S::electric},
    {"twin", G::check, 0xE112, "TwinScreen", S::always},
    {"checkpoint", G::road, 0xEF56, "CheckpointScreen", S::always},
    {"fines", G::road, 0xE90E, "FinesScreen", S::always},
    {"documents", G::road, 0xE873, "DocumentsScreen", S::always},
    {"drive", G::road, 0xE9AC, "DriveModeScreen", S::always},
    {"trips", G::road, 0xE39C, "TripsScreen", S::always},
    {"parking", G::road, 0xE54F, "ParkingScreen", S::always},
    {"dashcam", G::road, 0xE4DA, "DashCamScreen", S::always},
    {"loan", G::road, 0xE2D6, "LoanScreen", S::always},
    {"travel", G::road, 0xF235, "TravelScreen", S::always},
    {"accident", G::road, 0xE9B8, "AccidentScreen", S::always},
    {"passport", G::more, 0xE702, "PassportScreen", S::always},
    {"sale", G::more, 0xE478, "SaleScreen", S::notSharedCar},
    {"contract", G::more, 0xE198, "ContractScreen", S::always},
    {"training", G::more, 0xE80C, "TrainingScreen", S::always},
    {"ideas", G::more, 0xE2DC, "IdeasScreen", S::always},
    {"myshop", G::more, 0xE8D1, "MyShopsScreen", S::always},
    {"workshops", G::more, 0xE470, "WorkshopsScreen", S::always},
    {"inbox", G::more, 0xE7F4, "NotificationsScreen", S::always},
    {"link", G::more, 0xE2E2, "LinkScreen", S::liveLink},
};

QString textOf(const rt::Json& value) { return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump()); }

}  // namespace tool_catalogue_rows

const std::vector<ToolSpec>& toolCatalogue() { return tool_catalogue_rows::kRows; }

bool toolElectric(const ToolFacts& f) {
    if (f.powertrain && (*f.powertrain == u"bev" || *f.powertrain == u"phev" || *f.powertrain == u"hev")) return true;
    return f.batteryApplicable.value_or(false);
}

bool toolLiveLink(const ToolFacts& f) {
    if (!f.hasVehicle) return false;
    return f.providerKey == u"tesla_fleet" || f.variantNeedsLink;
}

bool toolShown(const ToolSpec& tool, const ToolFacts& f) {
    switch (tool.shown) {
        case ToolShown::always: return true;
        case ToolShown::notBev: return f.powertrain != QStringLiteral("bev");
        case ToolShown::shopOpen: return f.shopOpen;
        case ToolShown::vehicleData: return f.vehicleData;
        case ToolShown::electric: return toolElectric(f);
        case ToolShown::notSharedCar: return !f.hasVehicle || !f.vehicleShared;
        case ToolShown::liveLink: return toolLiveLink(f);
    }
    return true;
}

std::array<std::vector<const ToolSpec*>, kToolGroupCount> toolGroupsFor(const ToolFacts& facts, const AppControl& control) {
    std::array<std::vector<const ToolSpec*>, kToolGroupCount> groups;
    for (const ToolSpec& tool : toolCatalogue()) {
        if (!toolShown(tool, facts) || control.isOff(QString::fromLatin1(tool.id))) continue;
        groups[std::size_t(tool.group)].push_back(&tool);
    }
    for (auto& group : groups)
        group = control.sorted(std::move(group), [](const ToolSpec* t) { return QString::fromLatin1(t->id); });
    return groups;
}

QStringList recentTools(const std::optional<rt::Json>& stored) {
    QStringList out;
    if (!stored || !stored->is_array()) return out;
    for (const rt::Json& item : *stored) out.push_back(tool_catalogue_rows::textOf(item));
    return out;
}

QStringList recentToolsAfter(const std::optional<rt::Json>& stored, const QString& id) {
    QStringList out{id};
    for (const QString& old : recentTools(stored)) {
        if (out.size() >= kRecentToolsMax) break;
        if (old != id) out.push_back(old);
    }
    return out;
}

}  // namespace mer
