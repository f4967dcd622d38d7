#pragma once
// The wiring screen's browse page: the car card, the search field, and the
// six tabs of a car's map (the drawn car with its switches, symptoms,
// systems, parts, computers and the OBD socket), or what a search found.
// It keeps what the user did on it while item pages are open above it: the
// tab shown, how far each list was scrolled, the part groups opened.
#include "lib/core/wiring/wiring_book.h"
#include "lib/ui/kit/page_rows.h"
#include "lib/ui/wiring/wiring_actions.h"
#include "lib/ui/wiring/wiring_rows.h"
#include "lib/ui/wiring/wiring_search.h"
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace mer {

struct WiringBrowseArgs {
    std::shared_ptr<const wiring::WiringMap> map;
    const WiringScene* scene = nullptr;
    const Variant* variant = nullptr;  // the car in effect, if any
    std::optional<QString> carName;
    std::optional<QString> code;  // the fault code the screen was opened for
    const std::vector<wiring::WiringSystem>* codeSystems = nullptr;  // the systems the map has for it
    const wiring::WiringCar* car = nullptr;                           // the car identity the map is of
    bool lines = true;       // the wires drawn
    bool rightHand = false;  // right-hand drive
    int firstTab = 0;        // the tab shown when the page is first made
};

class WiringBrowse {
public:
    // `alive`: the screen's life, which the tabs' listener may outlive.
    WiringBrowse(WiringActions& actions, const WiringRows& rows, rt::LiveToken alive)
        : actions_(actions), rows_(rows), alive_(std::move(alive)) {}

    tk::WidgetPtr build(tk::BuildContext& ctx, const wiring::WiringBook::Ptr& book, const WiringBrowseArgs& a);

private:
    // What the browse tabs list of a map, in their groups: worked out once per map.
    struct Groups {
        std::vector<QString> order;  // of the parts' and symptoms' groups
        std::map<QString, std::vector<int>> symptoms, parts, modules;  // indexes by group, and modules by bus
    };
    std::shared_ptr<const Groups> groupsOf(const std::shared_ptr<const wiring::WiringMap>& map);

    tk::WidgetPtr carCard(tk::BuildContext& ctx, const wiring::WiringBook& book, const std::optional<QString>& carName);
    tk::WidgetPtr searchField(tk::BuildContext& ctx, const wiring::WiringBook& book);
    PageRows mapTab(tk::BuildContext& ctx, const wiring::WiringBook& book, const WiringBrowseArgs& a);
    tk::WidgetPtr mapSwitches(tk::BuildContext& ctx, const wiring::WiringBook& book, const WiringBrowseArgs& a);
    PageRows symptomsTab(const wiring::WiringBook& book, const std::shared_ptr<const wiring::WiringMap>& map, const std::shared_ptr<const Groups>& groups);
    PageRows systemsTab(tk::BuildContext& ctx, const wiring::WiringBook& book, const WiringBrowseArgs& a);
    PageRows partsTab(tk::BuildContext& ctx, const wiring::WiringBook& book, const std::shared_ptr<const wiring::WiringMap>& map,
                      const std::shared_ptr<const Groups>& groups);
    PageRows modulesTab(tk::BuildContext& ctx, const wiring::WiringBook& book, const std::shared_ptr<const wiring::WiringMap>& map,
                        const std::shared_ptr<const Groups>& groups);
    PageRows socketTab(tk::BuildContext& ctx, const wiring::WiringBook::Ptr& book, const wiring::WiringMap& map);
    tk::WidgetPtr tabbed(tk::BuildContext& ctx, const wiring::WiringBook& book, int firstTab, std::array<PageRows, 6> pages);

    std::shared_ptr<tk::ScrollController> listScroll(int tab);
    tk::WidgetPtr tabList(tk::BuildContext& ctx, int tab, const char* key, PageRows rows);
    // A search that ends shows the tabs' pages anew.
    void searchMoved();

    static constexpr int kSocketTab = 5;

    WiringActions& actions_;
    const WiringRows& rows_;
    rt::LiveToken alive_;
    WiringSearch search_;
    std::set<QString> openGroups_;
    std::shared_ptr<const Groups> groups_;
    std::shared_ptr<const wiring::WiringMap> groupsMap_;  // the map the groups are of, kept while they are
    // How often the socket tab was shown anew (after another tab or a
    // search): the key of its pin view, so each showing starts on pin 16.
    int socketShown_ = 0;
    std::shared_ptr<tk::TabController> tabs_;
    std::array<std::shared_ptr<tk::ScrollController>, 6> tabScroll_;
};

}  // namespace mer
