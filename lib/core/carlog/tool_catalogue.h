#pragma once
// The owner's tool catalogue: every tool tile in its group and table order,
// the rules that hide a tile for a car and account, the remote switches that
// hide or reorder tiles, and the short list of recently opened tools.
#include "lib/core/records/app_control.h"
#include "runtime/json.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace mer {

enum class ToolGroupId { money = 0, check = 1, road = 2, more = 3 };
inline constexpr int kToolGroupCount = 4;

// When a tile is offered.
enum class ToolShown { always, notBev, shopOpen, vehicleData, electric, notSharedCar, liveLink };

// One row of the catalogue: the tile's id (also its feature key), group,
// glyph of the regular icon font and when it is offered. The screens map
// each id to the page it opens.
struct ToolSpec {
    const char* id;
    ToolGroupId group;
    char32_t glyph;
    ToolShown shown;
};

// The whole catalogue in table order (47 rows).
const std::vector<ToolSpec>& toolCatalogue();

// What the rules read of the current car and account.
struct ToolFacts {
    bool hasVehicle = false;
    std::optional<QString> powertrain;
    // The cached battery view's verdict; none without a cached view.
    std::optional<bool> batteryApplicable;
    QString providerKey;
    // The current catalog variant lists a capability that needs a live link.
    bool variantNeedsLink = false;
    bool vehicleShared = false;  // shared with the user by its owner
    bool shopOpen = false;       // the store catalogue is open
    bool vehicleData = false;    // the diagnosis guide's vehicle-data switch
};

// The electric flag: a "bev", "phev" or "hev" powertrain, else a cached
// battery view that says it applies.
bool toolElectric(const ToolFacts& facts);
// The live-link flag: a "tesla_fleet" provider, else a variant capability
// that needs a link; false without a vehicle.
bool toolLiveLink(const ToolFacts& facts);
bool toolShown(const ToolSpec& tool, const ToolFacts& facts);

// The four groups in group order, each filtered by the rules, then by the
// remote off set, then ordered by the remote order (unlisted tiles follow in
// table order). A group may be empty.
std::array<std::vector<const ToolSpec*>, kToolGroupCount> toolGroupsFor(const ToolFacts& facts, const AppControl& control);

// The recent-tools list after opening `id`: the id first, then the old list
// without it, at most six. `stored` is the kept JSON value (anything that is
// not a list counts as empty; each element is taken as its text form).
inline constexpr const char* kRecentToolsKey = "tools.recent";
inline constexpr int kRecentToolsMax = 6;
QStringList recentToolsAfter(const std::optional<rt::Json>& stored, const QString& id);
// The kept recent-tools list as ids.
QStringList recentTools(const std::optional<rt::Json>& stored);

}  // namespace mer

namespace mer {
// Columns of a tool grid for the width it has: four from 520 on, else three.
inline int toolColumnsFor(double width) { return width >= 520 ? 4 : 3; }
}  // namespace mer
