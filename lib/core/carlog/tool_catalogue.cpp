/*
 * Decides which tools a user sees and in what order, and keeps the list of recently used ones. A
 * fixed table gives each tool a group and a display condition; the conditions are tested against
 * facts about the current vehicle and app, then the app control removes and reorders what is left.
 * The recent list is worked out apart from this, from stored JSON, and is not checked against the
 * table.
 */
#include "lib/core/carlog/tool_catalogue.h"

#include "lib/core/base/json_read.h"
namespace mer {
namespace tool_catalogue_rows {

using G = ToolGroupId;
using S = ToolShown;

// Row order is the order within a group before the app control sorts it. The ids are also the keys
// the control is asked about, so changing one detaches its settings.
const std::vector<ToolSpec> kRows{
    {"records", G::money, S::always},
    {"expenses", G::money, S::always},
    {"tank", G::money, S::notBev},
    {"finance", G::money, S::always},
    {"year", G::money, S::always},
    {"work", G::money, S::always},
    {"summary", G::money, S::always},
    {"shop", G::money, S::shopOpen},
    {"parts", G::money, S::always},
    {"market", G::money, S::always},
    {"import", G::money, S::always},
    {"transfer", G::money, S::always},
    {"obd", G::check, S::always},
    {"monitor", G::check, S::always},
    {"buyer", G::check, S::always},
    {"repair-ok", G::check, S::always},
    {"wiring", G::check, S::always},
    {"circuits", G::check, S::always},
    {"tyres", G::check, S::always},
    {"tyrefit", G::check, S::always},
    {"vin", G::check, S::vehicleData},
    {"odometer", G::check, S::always},
    {"resets", G::check, S::always},
    {"season", G::check, S::always},
    {"reminders", G::check, S::always},
    {"assistant", G::check, S::always},
    {"battery", G::check, S::electric},
    {"twin", G::check, S::always},
    {"checkpoint", G::road, S::always},
    {"fines", G::road, S::always},
    {"documents", G::road, S::always},
    {"drive", G::road, S::always},
    {"trips", G::road, S::always},
    {"parking", G::road, S::always},
    {"dashcam", G::road, S::always},
    {"loan", G::road, S::always},
    {"travel", G::road, S::always},
    {"accident", G::road, S::always},
    {"passport", G::more, S::always},
    {"sale", G::more, S::notSharedCar},
    {"contract", G::more, S::always},
    {"training", G::more, S::always},
    {"ideas", G::more, S::always},
    {"myshop", G::more, S::always},
    {"workshops", G::more, S::always},
    {"inbox", G::more, S::always},
    {"link", G::more, S::liveLink},
};

}  // namespace tool_catalogue_rows

const std::vector<ToolSpec>& toolCatalogue() { return tool_catalogue_rows::kRows; }

// A listed powertrain is enough by itself, even when batteryApplicable is false; that flag only
// adds vehicles whose powertrain is unknown or not listed.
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
        // An unset powertrain compares unequal to the text, so the tool stays visible until the
        // vehicle is known to be a bev.
        case ToolShown::notBev: return f.powertrain != QStringLiteral("bev");
        case ToolShown::shopOpen: return f.shopOpen;
        case ToolShown::vehicleData: return f.vehicleData;
        case ToolShown::electric: return toolElectric(f);
        // Without a vehicle the shared flag is not consulted and the tool is shown.
        case ToolShown::notSharedCar: return !f.hasVehicle || !f.vehicleShared;
        case ToolShown::liveLink: return toolLiveLink(f);
    }
    return true;
}

// The pointers refer to rows of the static table, so they stay valid after the call; a group with
// no visible tool comes back empty.
std::array<std::vector<const ToolSpec*>, kToolGroupCount> toolGroupsFor(const ToolFacts& facts, const AppControl& control) {
    std::array<std::vector<const ToolSpec*>, kToolGroupCount> groups;
    for (const ToolSpec& tool : toolCatalogue()) {
        if (!toolShown(tool, facts) || control.isOff(QString::fromLatin1(tool.id))) continue;
        // The enum value is the array index, so each group's value must stay below
        // kToolGroupCount.
        groups[std::size_t(tool.group)].push_back(&tool);
    }
    for (auto& group : groups)
        group = control.sorted(std::move(group), [](const ToolSpec* t) { return QString::fromLatin1(t->id); });
    return groups;
}

QStringList recentTools(const std::optional<rt::Json>& stored) {
    QStringList out;
    if (!stored || !stored->is_array()) return out;
    for (const rt::Json& item : *stored) out.push_back(jTextOrJson(item));
    return out;
}

// Puts the id first and drops its older occurrence: stored a, b, c with b used gives b, a, c. The
// new id counts towards kRecentToolsMax, so the oldest entries fall off the end.
QStringList recentToolsAfter(const std::optional<rt::Json>& stored, const QString& id) {
    QStringList out{id};
    for (const QString& old : recentTools(stored)) {
        if (out.size() >= kRecentToolsMax) break;
        if (old != id) out.push_back(old);
    }
    return out;
}

}  // namespace mer
