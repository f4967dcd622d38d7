#pragma once
// The owner's tool tiles: the catalogue groups with their texts for the
// current car, the grid every tool list is drawn with, and the recording of
// an opened tool in the recent list.
#include "lib/ui/app/route_table.h"
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <QString>
#include <functional>
#include <vector>

namespace mer {

class KvStore;

// One tile: its id (also its feature key), glyph, label and the page it opens.
struct ToolEntry {
    QString id;
    char32_t icon = 0;
    QString label;
    AnyPage page;
};

struct ToolGroup {
    QString title;
    std::vector<ToolEntry> tools;
};

// The page the catalogue's tile `id` opens; none for an id it does not hold.
std::optional<AnyPage> toolPage(const QString& id);

// The four groups for the current car and account, filtered and ordered by
// the catalogue's rules and the remote control; a group may be empty. Reads
// the controller with AppScope::of, so the caller rebuilds with it.
std::vector<ToolGroup> toolGroups(tk::BuildContext& context);

struct ToolsGridArgs {
    std::vector<ToolEntry> tools;
    // Started (not awaited) when a tile is opened.
    std::function<rt::Task<void>(QString id)> onOpen;
    QString keyPrefix = QStringLiteral("tool-");
    tk::Key key;
};
// The tile grid: tiles switched off remotely are dropped; four columns from
// 520 logical pixels on, else three; a tap calls onOpen and opens the page.
class ToolsGrid : public tk::StatelessWidget {
public:
    explicit ToolsGrid(ToolsGridArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    ToolsGridArgs args;
};

// Puts the tool first in "tools.recent" (at most six); completes when written.
rt::Task<void> rememberTool(KvStore& kv, QString id);

}  // namespace mer
