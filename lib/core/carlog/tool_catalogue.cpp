#include "lib/core/carlog/tool_catalogue.h"

namespace mer {
namespace tool_catalogue_rows {

using G = ToolGroupId;
using S = ToolShown;

const std::vector<ToolSpec> kRows{
    {"records", G::money, 0xEF6E, S::always},
    {"expenses", G::money, 0xEF63, S::always},
    {"tank", G::money, 0xE210, S::notBev},
    {"finance", G::money, 0xE26B, S::always},
    {"year", G::money, 0xE878, S::always},
    {"work", G::money, 0xE559, S::always},
    {"summary", G::money, 0xE7B4, S::always},
    {"shop", G::money, 0xEA12, S::shopOpen},
    {"parts", G::money, 0xE38C, S::always},
    {"market", G::money, 0xE68E, S::always},
    {"import", G::money, 0xE9FC, S::always},
    {"transfer", G::money, 0xE094, S::always},
    {"obd", G::check, 0xF05E, S::always},
    {"monitor", G::check, 0xEE74, S::always},
    {"buyer", G::check, 0xE54E, S::always},
    {"repair-ok", G::check, 0xE470, S::always},
    {"wiring", G::check, 0xEFE6, S::always},
    {"circuits", G::check, 0xE4FD, S::always},
    {"tyres", G::check, 0xEDD2, S::always},
    {"tyrefit", G::check, 0xEBC8, S::always},
    {"vin", G::check, 0xF045, S::vehicleData},
    {"odometer", G::check, 0xE9E4, S::always},
    {"resets", G::check, 0xF053, S::always},
    {"season", G::check, 0xE430, S::always},
    {"reminders", G::check, 0xE10A, S::always},
    {"assistant", G::check, 0xE17E, S::always},
    {"battery", G::check, 0xE1A4, S::electric},
    {"twin", G::check, 0xE112, S::always},
    {"checkpoint", G::road, 0xEF56, S::always},
    {"fines", G::road, 0xE90E, S::always},
    {"documents", G::road, 0xE873, S::always},
    {"drive", G::road, 0xE9AC, S::always},
    {"trips", G::road, 0xE39C, S::always},
    {"parking", G::road, 0xE54F, S::always},
    {"dashcam", G::road, 0xE4DA, S::always},
    {"loan", G::road, 0xE2D6, S::always},
    {"travel", G::road, 0xF235, S::always},
    {"accident", G::road, 0xE9B8, S::always},
    {"passport", G::more, 0xE702, S::always},
    {"sale", G::more, 0xE478, S::notSharedCar},
    {"contract", G::more, 0xE198, S::always},
    {"training", G::more, 0xE80C, S::always},
    {"ideas", G::more, 0xE2DC, S::always},
    {"myshop", G::more, 0xE8D1, S::always},
    {"workshops", G::more, 0xE470, S::always},
    {"inbox", G::more, 0xE7F4, S::always},
    {"link", G::more, 0xE2E2, S::liveLink},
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
