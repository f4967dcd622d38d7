#include "lib/core/carlog/tool_catalogue.h"

namespace mer {
namespace tool_catalogue_rows {

using G = ToolGroupId;
using S = ToolShown;

const std::vector<ToolSpec> kRows{
    {"records", G::money, "RecordsScreen", S::always},
    {"expenses", G::money, "ExpensesScreen", S::always},
    {"tank", G::money, "TankScreen", S::notBev},
    {"finance", G::money, "FinanceScreen", S::always},
    {"year", G::money, "YearPlanScreen", S::always},
    {"work", G::money, "ShiftScreen", S::always},
    {"summary", G::money, "MonthlySummaryScreen", S::always},
    {"shop", G::money, "ShopScreen", S::shopOpen},
    {"parts", G::money, "PartsScreen", S::always},
    {"market", G::money, "MarketScreen", S::always},
    {"import", G::money, "ImportScreen", S::always, "report"},
    {"transfer", G::money, "TransferScreen", S::always},
    {"obd", G::check, "DiagnosisHub", S::always},
    {"monitor", G::check, "MonitorScreen", S::always},
    {"buyer", G::check, "BuyerScreen", S::always},
    {"repair-ok", G::check, "RepairOkScreen", S::always},
    {"wiring", G::check, "WiringScreen", S::always},
    {"circuits", G::check, "CircuitsScreen", S::always},
    {"tyres", G::check, "TyresScreen", S::always},
    {"tyrefit", G::check, "TyreFitScreen", S::always},
    {"vin", G::check, "VinScreen", S::vehicleData},
    {"odometer", G::check, "OdometerScreen", S::always},
    {"resets", G::check, "ProceduresScreen", S::always},
    {"season", G::check, "SeasonScreen", S::always},
    {"reminders", G::check, "RemindersScreen", S::always},
    {"assistant", G::check, "AssistantScreen", S::always},
    {"battery", G::check, "BatteryScreen", S::electric},
    {"twin", G::check, "TwinScreen", S::always},
    {"checkpoint", G::road, "CheckpointScreen", S::always},
    {"fines", G::road, "FinesScreen", S::always},
    {"documents", G::road, "DocumentsScreen", S::always},
    {"drive", G::road, "DriveModeScreen", S::always},
    {"trips", G::road, "TripsScreen", S::always},
    {"parking", G::road, "ParkingScreen", S::always},
    {"dashcam", G::road, "DashCamScreen", S::always},
    {"loan", G::road, "LoanScreen", S::always},
    {"travel", G::road, "TravelScreen", S::always},
    {"accident", G::road, "AccidentScreen", S::always},
    {"passport", G::more, "PassportScreen", S::always},
    {"sale", G::more, "SaleScreen", S::notSharedCar},
    {"contract", G::more, "ContractScreen", S::always},
    {"training", G::more, "TrainingScreen", S::always},
    {"ideas", G::more, "IdeasScreen", S::always},
    {"myshop", G::more, "MyShopsScreen", S::always},
    {"workshops", G::more, "WorkshopsScreen", S::always},
    {"inbox", G::more, "NotificationsScreen", S::always},
    {"link", G::more, "LinkScreen", S::liveLink},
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
