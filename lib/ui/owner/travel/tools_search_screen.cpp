/*
 * Shows the owner's tools under a search field and keeps the recent list up to date. The text
 * controller is the source of the query: its listener triggers a rebuild, and build either matches
 * the tools against the text or, when that is blank, lists the recent tools and the groups. The
 * tiles are fetched through toolGroups on every build, so both views hold only tools the current
 * car and account offer. Opening a tile records the tool through HomeFacade and then rebuilds this
 * screen underneath.
 */
#include "lib/ui/owner/travel/tools_search_screen.h"

#include "lib/controller/facades/app_basics.h"
#include "lib/controller/facades/home_facade.h"
#include "lib/core/carlog/tool_catalogue.h"
#include "lib/core/carlog/tool_search.h"
#include "lib/core/storage/kv_store.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/owner/tools_grid.h"
#include "lib/ui/owner/travel/page_column.h"

#include <algorithm>

namespace mer {
namespace tools_search_impl {

// Keeps the tool first in the recent list, then rebuilds the screen if it is
// still open, so the list is current when the owner comes back.
rt::Task<void> rememberThenRebuild(HomeFacade* home, QString id, rt::LiveToken alive, std::function<void()> rebuild) {
    // Ties this task to the screen's token before the wait for the store. `rebuild` calls setState
    // through a raw pointer to the state, so it must not run once the screen is gone.
    co_await rt::ownedBy(alive);
    co_await home->rememberTool(std::move(id));
    rebuild();
}

// query_ may be shared with the home tab, so this state owns its listener on the controller but
// not necessarily the controller itself.
class ToolsSearchState : public tk::State<ToolsSearchScreen> {
public:
    // What was typed before the page opened is where typing goes on: the
    // home entry's own text when the page opened from typing there.
    void initState() override {
        // Takes over the caller's controller instead of copying its text. Only without one does
        // the screen fill its own controller with the starting query. The listener has to be added
        // after this choice, or it would sit on the controller that was replaced.
        if (widget().args.typing) query_ = widget().args.typing;
        else query_->setText(widget().args.query);
        // A controller can also notify when its text is unchanged, for instance when the cursor
        // moves. Comparing with the text last built keeps such notices from rebuilding the whole
        // list.
        listening_ = query_->addListener([this, alive = token()] {
            if (alive && query_->text() != shownQuery_) setState([] {});
        });
    }
    // A shared controller can outlive this screen, so the listener, which points at this state,
    // must be taken off it.
    void dispose() override { query_->removeListener(listening_); }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        HomeFacade& app = AppScope::of<HomeFacade>(ctx);
        HomeFacade* home = &app;

        std::vector<ToolEntry> tools;
        const std::vector<ToolGroup> groups = toolGroups(ctx);
        // Flattens the groups into one list for searching and for looking up recent ids. `groups`
        // is kept as well, because the view without a query needs the titles.
        for (const ToolGroup& g : groups) tools.insert(tools.end(), g.tools.begin(), g.tools.end());
        // Stored untrimmed, since the listener compares it with the raw text. The search uses the
        // trimmed form, so a field holding only spaces counts as no query.
        shownQuery_ = query_->text();
        const QString query = shownQuery_.trimmed();

        // Runs on a tap, long after this build, so it holds the facade pointer and a live token by
        // value and no reference to a local.
        const auto onOpen = [this, home, alive = token()](QString id) {
            return rememberThenRebuild(home, std::move(id), alive, [this] { setState([] {}); });
        };
        const auto grid = [&](std::vector<ToolEntry> list, const char* prefix, tk::Key key) {
            return ToolsGrid({.tools = std::move(list), .onOpen = onOpen, .keyPrefix = QString::fromLatin1(prefix), .key = std::move(key)});
        };
        const auto title = [&](const QString& text) { return tk::Text(text, {.style = theme.textTheme.titleMedium}); };

        std::vector<tk::WidgetPtr> col;
        col.push_back(tk::TextField({.controller = query_,
                                     .decoration = {.hintText = l.trnSearch(), .prefixIcon = tk::Icon(merIcon(glyph::search))},
                                     .textInputAction = tk::TextInputAction::search,
                                     .autofocus = true,
                                     .key = "tools-query"}));
        if (!query.isEmpty()) {
            std::vector<ToolName> names;
            for (const ToolEntry& t : tools) names.push_back({.id = t.id, .label = t.label});
            // The result holds positions, not ids. `names` is filled in the order of `tools`, so
            // position 4 in one is position 4 in the other; filtering or sorting only one of them
            // would open the wrong tools.
            const std::vector<std::size_t> found = findTools(names, query, training_);
            if (found.empty()) {
                col.push_back(EmptyState({.icon = merIcon(glyph::search), .message = l.trnNone(), .key = "tools-none"}));
            } else {
                std::vector<ToolEntry> hits;
                for (std::size_t i : found) hits.push_back(tools[i]);
                col.push_back(grid(std::move(hits), "tool-", "tools-found"));
            }
        } else {
            std::vector<ToolEntry> recent;
            // Follows the stored order. An id with no tile at present, such as a tool the current
            // car does not offer, is passed over here but not removed from the stored list.
            for (const QString& id : app.recentTools()) {
                const auto it = std::find_if(tools.begin(), tools.end(), [&](const ToolEntry& t) { return t.id == id; });
                if (it != tools.end()) recent.push_back(*it);
            }
            if (!recent.empty()) {
                col.push_back(title(l.toolsRecent()));
                // A recent tool also appears in its group further down, so its tile gets another
                // prefix: "recent-tank" here and "tool-tank" there.
                col.push_back(grid(std::move(recent), "recent-", "tools-recent"));
            }
            for (std::size_t i = 0; i < groups.size(); ++i) {
                // Skips the title together with the grid. `i` still counts the empty group, so the
                // key of a later group does not change when an earlier one empties.
                if (groups[i].tools.empty()) continue;
                col.push_back(title(groups[i].title));
                col.push_back(grid(groups[i].tools, "tool-", tk::Key(QStringLiteral("tools-group-") + QString::number(i))));
            }
        }
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.toolsTitle())}),
                             .body = tk::ListView({.padding = tk::EdgeInsets::all(16),
                                                   .children = {ownerPageColumn(std::move(col))}}),
                             .key = "tools-search-page"});
    }

private:
    std::shared_ptr<tk::TextEditingController> query_ = std::make_shared<tk::TextEditingController>();
    tk::ListenerId listening_ = 0;
    QString shownQuery_;
    // The training texts the tools are also found by; empty while no
    // training book is on the device, so tools are found by name alone.
    QHash<QString, QString> training_;
};

}  // namespace tools_search_impl

std::unique_ptr<tk::StateBase> ToolsSearchScreen::createState() const { return std::make_unique<tools_search_impl::ToolsSearchState>(); }

}  // namespace mer
