/*
 * Builds the wiring screen's browse page: a car card and a search field above six tabs, with the
 * search results in place of the tabs while a query is set. Each build call composes the tabs from
 * the args, while tab and scroll controllers, open groups, the search, the socket count and the
 * grouping stay in the WiringBrowse object between builds. Changes go out through actions_, so the
 * screen makes them and rebuilds. List rows come from callbacks that share ownership of the map or
 * list they index but point plainly at rows_, so the WiringBrowse object must outlive the pages it
 * made.
 */
#include "lib/ui/wiring/wiring_browse.h"

#include "lib/l10n/app_localizations.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/look_parts.h"
#include "lib/ui/wiring/wiring_obd_pins.h"
#include "toolkit/controls/choice.h"
#include "toolkit/controls/layout.h"
#include "toolkit/controls/navigation.h"

#include <algorithm>

namespace mer {
namespace wiring_browse_detail {

using wiring::WiringMap;

// A group the table does not list still gets an icon, glyph::power, so a map with a new group
// shows without a change here. The group "power" itself has battery_full.
char32_t groupGlyph(const QString& group) {
    // Built on the first call and kept, since the glyph is looked up for each group card on each
    // build.
    static const std::map<QString, char32_t> glyphs = {
        {QStringLiteral("power"), glyph::battery_full},  {QStringLiteral("security"), glyph::security}, {QStringLiteral("engine"), glyph::speed},
        {QStringLiteral("drive"), glyph::settings},  {QStringLiteral("comfort"), glyph::air},  {QStringLiteral("lights"), glyph::bolt},
        {QStringLiteral("body"), glyph::directions_car},   {QStringLiteral("network"), glyph::hub},  {QStringLiteral("safety"), glyph::stacked_bar_chart},
        {QStringLiteral("hv"), glyph::warning}};
    const auto it = glyphs.find(group);
    return it == glyphs.end() ? glyph::power : it->second;
}

// Groups come in the order in which the parts first name them, with power put first. Parts of
// engine, lights, engine, power give power, engine, lights.
std::vector<QString> groupOrder(const WiringMap& map) {
    // Power is listed even when no part belongs to it. The tabs pass over a group without entries,
    // so this leaves no empty card.
    std::vector<QString> order{QStringLiteral("power")};
    for (const wiring::WiringPart& p : map.parts)
        if (std::find(order.begin(), order.end(), p.group) == order.end()) order.push_back(p.group);
    return order;
}

// The indexes of a group, none when it has none.
const std::vector<int>* in(const std::map<QString, std::vector<int>>& by, const QString& g) {
    // Looked up with find because the map is const and a missing group must not be added to it.
    const auto it = by.find(g);
    // A missing group and an empty one both give null, so callers need one test. The pointer leads
    // into the map's own vector: whoever keeps it must keep the Groups that owns it alive too.
    return it == by.end() || it->second.empty() ? nullptr : &it->second;
}

}  // namespace wiring_browse_detail

// Needs a book and a map that are not null, as both are dereferenced without a check. The pages
// are composed even while a search hides them, so the tabs below stay current.
tk::WidgetPtr WiringBrowse::build(tk::BuildContext& ctx, const wiring::WiringBook::Ptr& bookPtr, const WiringBrowseArgs& a) {
    const wiring::WiringBook& book = *bookPtr;
    std::vector<tk::WidgetPtr> column{tk::Padding({.padding = tk::EdgeInsets{.left = 16, .top = 8, .right = 16}, .child = carCard(ctx, book, a.carName)}),
                                      tk::Padding({.padding = tk::EdgeInsets{.left = 16, .top = 4, .right = 16, .bottom = 4}, .child = searchField(ctx, book)})};
    // Grouped once here and shared by the symptoms, parts and modules tabs.
    const std::shared_ptr<const Groups> groups = groupsOf(a.map);
    // The place in this array is the tab's index: it must match the labels and list keys in
    // tabbed, and kSocketTab for the socket. The socket tab gets the shared pointer to the book,
    // not the reference, because its pins view keeps the book.
    std::array<PageRows, 6> pages{mapTab(ctx, book, a),
                                  symptomsTab(book, a.map, groups),
                                  systemsTab(ctx, book, a),
                                  partsTab(ctx, book, a.map, groups),
                                  modulesTab(ctx, book, a.map, groups),
                                  socketTab(ctx, bookPtr, *a.map)};
    // Moves the six pages away, so pages must not be read after this.
    tk::WidgetPtr tabs = tabbed(ctx, book, a.firstTab, std::move(pages));
    // While a search shows what it found, the tabs stay made below it,
    // out of sight: emptying the field shows them again as they were,
    // without making every tab's rows and views anew.
    const bool searching = !search_.query().isEmpty();
    tk::WidgetPtr results = search_.results(ctx, rows_, book, a.map);
    // Index 1 is the results and index 0 the tabs. Both children are given on every build, in the
    // same places, which lets the hidden one keep its state.
    column.push_back(tk::Expanded(tk::IndexedStack({.index = searching ? 1 : 0,
                                                    .children = {tk::Offstage({.offstage = searching, .child = std::move(tabs)}), std::move(results)}})));
    return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .children = std::move(column)});
}

// Sorts the map's symptoms, parts and modules into lists of indexes by group or bus, and keeps the
// result for as long as the same map is shown. Indexes are added in rising order, so each list
// keeps the map's own order.
std::shared_ptr<const WiringBrowse::Groups> WiringBrowse::groupsOf(const std::shared_ptr<const wiring::WiringMap>& map) {
    // Compares the map objects, not their contents: another object is grouped anew even if its
    // data is equal.
    if (groups_ && groupsMap_ == map) return groups_;
    // A fresh object each time rather than the old one refilled, because row callbacks from an
    // earlier build may still hold the old Groups and point into its lists.
    auto g = std::make_shared<Groups>();
    g->order = wiring_browse_detail::groupOrder(*map);
    // A symptom's group is worked out by faultGroup, while parts and modules carry theirs as a
    // field. With symptoms 0 and 2 in engine and 1 in lights, engine gets {0, 2} and lights {1}.
    for (int i = 0; i < int(map->symptoms.size()); ++i) g->symptoms[wiring::WiringMap::faultGroup(map->symptoms[std::size_t(i)])].push_back(i);
    for (int i = 0; i < int(map->parts.size()); ++i) g->parts[map->parts[std::size_t(i)].group].push_back(i);
    for (int i = 0; i < int(map->modules.size()); ++i) g->modules[map->modules[std::size_t(i)].bus].push_back(i);
    // The grouping and the map it was made from are replaced together, or the test at the top
    // would hand out lists whose indexes belong to another map.
    groups_ = std::move(g);
    groupsMap_ = map;
    return groups_;
}

// The car the map is of, or a call to choose one; a tap chooses another.
tk::WidgetPtr WiringBrowse::carCard(tk::BuildContext& ctx, const wiring::WiringBook& book, const std::optional<QString>& carName) {
    const auto& theme = tk::Theme::of(ctx);
    const MerLook look = MerLook::of(ctx);
    std::vector<tk::WidgetPtr> carCells{LeadingTile({.icon = merIcon(glyph::directions_car), .size = 32}),
                                        tk::Expanded(tk::Text(carName ? book.ui(QStringLiteral("for_car"), {{QStringLiteral("car"), *carName}}) : book.ui(QStringLiteral("no_car"))))};
    // With a car named, the card ends in a small arrow that carries the "pick_car" text as its
    // semantic label; with none, the same text is shown in full as the call to choose.
    if (carName)
        carCells.push_back(tk::Icon(merIcon(glyph::arrow_drop_down), {.size = 18, .color = look.accent(), .semanticLabel = book.ui(QStringLiteral("pick_car"))}));
    else
        carCells.push_back(tk::Text(book.ui(QStringLiteral("pick_car")), {.style = theme.textTheme.labelLarge.merge({.color = look.accent()})}));
    return SectionCard({.child = tk::Row({.spacing = 12, .children = std::move(carCells)}),
                        .onTap = [this] { actions_.chooseCar(); },
                        .padding = tk::EdgeInsets::symmetric(14, 10),
                        .key = "wir-car"});
}

// The text lives in the search's controller, not in the args, so it survives rebuilds. The clear
// button is there only while the field holds text, which is why each edit has to rebuild the page.
tk::WidgetPtr WiringBrowse::searchField(tk::BuildContext& ctx, const wiring::WiringBook& book) {
    const auto& field = search_.controller();
    return tk::TextField({.controller = field,
                          .decoration = {.hintText = book.ui(QStringLiteral("search")),
                                         .prefixIcon = tk::Icon(merIcon(glyph::search)),
                                         .suffixIcon = field->text().isEmpty() ? tk::WidgetPtr()
                                                                               : tk::IconButton({.icon = tk::Icon(merIcon(glyph::close)),
                                                                                                 .onPressed =
                                                                                                     [this] {
                                                                                                         // Clearing takes the same path as typing: the text
                                                                                                         // and what follows from it change inside one change
                                                                                                         // call, so the rebuild sees both.
                                                                                                         actions_.change([this] {
                                                                                                             search_.controller()->setText(QString());
                                                                                                             searchMoved();
                                                                                                         });
                                                                                                     },
                                                                                                 .tooltip = tk::ToolkitLabels::of(ctx).closeButtonTooltip,
                                                                                                 .key = "wir-find-clear"})},
                          .textInputAction = tk::TextInputAction::search,
                          .onChanged = [this](const QString&) { actions_.change([this] { searchMoved(); }); },
                          .key = "wir-find"});
}

// To be called inside actions_.change, since it alters what is shown but does not rebuild. When
// moved reports true, the socket count rises, say from 3 to 4, and the pins view gets the key
// wir-pins-4 in place of wir-pins-3, so it starts afresh.
void WiringBrowse::searchMoved() {
    if (search_.moved()) ++socketShown_;
}

// The drawn car: what is known of the car's map above it, its switches and
// notes below.
PageRows WiringBrowse::mapTab(tk::BuildContext& ctx, const wiring::WiringBook& book, const WiringBrowseArgs& a) {
    const wiring::WiringMap& map = *a.map;
    const auto& theme = tk::Theme::of(ctx);
    const MerLook look = MerLook::of(ctx);
    const tk::TextStyle small = theme.textTheme.bodySmall;
    const tk::TextStyle muted = small.merge({.color = look.muted()});
    PageRows tab;
    // The line about how well the map fits needs the car's name in its text, so without a name it
    // is left out; honestLine may also give none.
    if (a.carName)
        if (const auto honest = wiring::WiringBook::honestLine(map, *a.carName)) {
            // A general map gets a muted info icon and text. Otherwise, also when the map has no
            // honest record at all, the place icon is in the accent colour and the text in ink.
            const bool general = map.honest && map.honest->general;
            tab.add(tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                             .spacing = 8,
                             .children = {tk::Icon(merIcon(general ? glyph::info : glyph::place), {.size = 18, .color = general ? look.muted() : look.accent()}),
                                          tk::Expanded(tk::Text(*honest, {.style = small.merge({.color = general ? look.muted() : look.ink()})}))},
                             .key = "wir-honest"}));
        }
    // No view and no height are given, which asks for the whole car.
    tab.add(actions_.carMap(ctx, a.map, *a.scene, std::nullopt, std::nullopt));
    tab.add(mapSwitches(ctx, book, a));
    tab.add(tk::Text(book.ui(QStringLiteral("tap_part")), {.style = muted, .textAlign = tk::TextAlign::center}));
    tab.add(tk::Text(book.ui(QStringLiteral("not_factory")), {.style = muted, .textAlign = tk::TextAlign::center}));
    tab.add(SectionCard({.child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                           .spacing = 10,
                                           .children = {tk::Icon(merIcon(glyph::health_and_safety), {.color = look.accent()}), tk::Expanded(tk::Text(book.ui(QStringLiteral("safety"))))}}),
                         .key = "wir-safety"}));
    return tab;
}

// The wires, right-hand drive, the legend and, for a combustion car, diesel.
tk::WidgetPtr WiringBrowse::mapSwitches(tk::BuildContext& ctx, const wiring::WiringBook& book, const WiringBrowseArgs& a) {
    const auto& l = L10nX::l(ctx);
    std::vector<tk::WidgetPtr> chips;
    // The chips hold no state of their own: selected comes from the args and a tap only tells the
    // screen. A chip therefore changes its look once the screen rebuilds with new args.
    chips.push_back(tk::FilterChip({.label = book.ui(QStringLiteral("lines")),
                                    .selected = a.lines,
                                    .onSelected = [this](bool on) { actions_.setLines(on); },
                                    .key = "wir-lines"}));
    chips.push_back(tk::FilterChip({.label = book.ui(QStringLiteral("rhd")),
                                    .selected = a.rightHand,
                                    .onSelected = [this](bool on) { actions_.setRightHand(on); },
                                    .key = "wir-rhd"}));
    // The map is copied into the callback as a shared pointer, because the args are only a
    // reference for the length of this call and the tap comes later.
    chips.push_back(wiringActionChip(l.wirLegend(), tk::Icon(merIcon(glyph::info), {.size = 18}), [this, map = a.map] { actions_.showLegend(map); },
                                     QStringLiteral("wir-legend")));
    // The variant goes along with the choice, so the screen is told which variant the diesel
    // setting is for. It is captured as a plain pointer and must still exist when the chip is
    // tapped.
    if (a.car->powertrain == u"ice")
        chips.push_back(tk::FilterChip({.label = book.ui(QStringLiteral("diesel")),
                                        .selected = a.car->diesel,
                                        .onSelected = [this, variant = a.variant](bool on) { actions_.setDiesel(variant, on); },
                                        .key = "wir-diesel"}));
    return tk::Wrap({.spacing = 8, .runSpacing = 8, .alignment = tk::MainAxisAlignment::center, .children = std::move(chips)});
}

// One card for each group that has symptoms, in the order that the parts and modules code shares
// through Groups.
PageRows WiringBrowse::symptomsTab(const wiring::WiringBook& book, const std::shared_ptr<const wiring::WiringMap>& map, const std::shared_ptr<const Groups>& groups) {
    PageRows tab;
    // A plain pointer into this object, captured by the row callbacks in place of this; the other
    // tabs do the same.
    const WiringRows* rows = &rows_;
    for (const QString& g : groups->order) {
        // Points into groups, which is why the callback below captures groups as well: it keeps
        // this list alive after groupsOf has moved on to another map.
        const std::vector<int>* list = wiring_browse_detail::in(groups->symptoms, g);
        if (!list) continue;
        // A row number goes through the list to the symptom. With a list of {2, 5}, row 1 shows
        // map->symptoms[5].
        rows_.listCard(tab, int(list->size()),
                       [rows, map, groups, list](tk::BuildContext& c, int i) { return rows->symptomRow(c, map->symptoms[std::size_t((*list)[std::size_t(i)])]); },
                       CardTitle({.icon = merIcon(wiring_browse_detail::groupGlyph(g)), .title = book.groupName(g)}), false, QStringLiteral("wir-symgroup-") + g);
    }
    return tab;
}

// The systems, below those of the fault code the screen was opened for.
PageRows WiringBrowse::systemsTab(tk::BuildContext& ctx, const wiring::WiringBook& book, const WiringBrowseArgs& a) {
    const auto& theme = tk::Theme::of(ctx);
    const tk::TextStyle muted = theme.textTheme.bodySmall.merge({.color = MerLook::of(ctx).muted()});
    const WiringRows* rows = &rows_;
    PageRows tab;
    // codeSystems is read only when a code is set, so it may be null otherwise but must not be
    // null here.
    if (a.code) {
        // The code is isolated as left-to-right text, so that it keeps its order inside a sentence
        // in a right-to-left language.
        tab.add(tk::Text(book.ui(QStringLiteral("for_code"), {{QStringLiteral("code"), ltrIsolate(*a.code)}}), {.style = theme.textTheme.titleMedium}));
        // A code without systems keeps its heading and gets a note instead of tiles; the full list
        // still follows.
        if (a.codeSystems->empty()) tab.add(tk::Text(book.ui(QStringLiteral("no_code")), {.style = muted, .key = "wir-no-code"}));
        // Copied into shared ownership because the row callback may run after this call, when the
        // args it came from may be gone.
        auto forCode = std::make_shared<const std::vector<wiring::WiringSystem>>(*a.codeSystems);
        tab.each(int(forCode->size()), [rows, forCode](tk::BuildContext& c, int i) { return rows->systemTile(c, (*forCode)[std::size_t(i)], QStringLiteral("code")); });
        tab.add(tk::Padding({.padding = tk::EdgeInsets{.top = 12}, .child = tk::Text(book.ui(QStringLiteral("systems")), {.style = theme.textTheme.titleMedium})}));
    }
    // The full list is not filtered by the code, so a system can stand both above and here.
    tab.each(int(a.map->systems.size()), [rows, map = a.map](tk::BuildContext& c, int i) { return rows->systemTile(c, map->systems[std::size_t(i)]); });
    return tab;
}

// The parts by group, each group opened and closed by its head.
PageRows WiringBrowse::partsTab(tk::BuildContext& ctx, const wiring::WiringBook& book, const std::shared_ptr<const wiring::WiringMap>& map,
                                const std::shared_ptr<const Groups>& groups) {
    const auto& theme = tk::Theme::of(ctx);
    const MerLook look = MerLook::of(ctx);
    const WiringRows* rows = &rows_;
    PageRows tab;
    tab.add(tk::Text(book.ui(QStringLiteral("parts")), {.style = theme.textTheme.bodySmall.merge({.color = look.muted()})}));
    for (const QString& g : groups->order) {
        const std::vector<int>* parts = wiring_browse_detail::in(groups->parts, g);
        if (!parts) continue;
        // Open groups are remembered by name in this object, so a rebuild leaves them open. A
        // group that was never tapped starts closed.
        const bool open = openGroups_.count(g) > 0;
        // The head shows the number of parts whether the group is open or closed. The number
        // stands between the Unicode marks for a left-to-right isolate, U+2066 and U+2069, so
        // right-to-left text around it does not move it.
        tk::WidgetPtr head = tk::GestureDetector(
            {.onTap = [this, g] {
                 actions_.change([this, g] {
                     // erase returns how many names it removed: 1 means the group was open and is
                     // now closed, 0 means it was closed, so it is added.
                     if (!openGroups_.erase(g)) openGroups_.insert(g);
                 });
             },
             .child = tk::Padding({.padding = tk::EdgeInsets{.left = 16, .top = 12, .right = 16, .bottom = 8},
                                   .child = CardTitle({.icon = merIcon(wiring_browse_detail::groupGlyph(g)),
                                                       .title = book.groupName(g),
                                                       .trailing = tk::Row({.mainAxisSize = tk::MainAxisSize::min,
                                                                            .spacing = 4,
                                                                            .children = {tk::Text(QChar(0x2066) + QString::number(parts->size()) + QChar(0x2069),
                                                                                                  {.style = theme.textTheme.labelLarge.merge({.color = look.muted()})}),
                                                                                         tk::Icon(merIcon(open ? glyph::expand_less : glyph::expand_more), {.color = look.muted()})}})})}),
             .key = tk::Key(QStringLiteral("wir-group-") + g)});
        // A closed group is still passed on, with no rows, so that its head stays there to be
        // tapped. A group of 7 parts gives 7 rows when open and 0 when closed, with 7 in the head
        // both times.
        rows_.listCard(tab, open ? int(parts->size()) : 0,
                       [rows, map, groups, parts](tk::BuildContext& c, int i) { return rows->partRow(c, *map, map->parts[std::size_t((*parts)[std::size_t(i)])]); },
                       head, true);
    }
    return tab;
}

// The computers by the bus they talk on.
PageRows WiringBrowse::modulesTab(tk::BuildContext& ctx, const wiring::WiringBook& book, const std::shared_ptr<const wiring::WiringMap>& map,
                                  const std::shared_ptr<const Groups>& groups) {
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    const MerLook look = MerLook::of(ctx);
    const tk::TextStyle small = theme.textTheme.bodySmall;
    const WiringRows* rows = &rows_;
    PageRows tab;
    tab.add(tk::Text(book.ui(QStringLiteral("modules_sub")), {.style = small.merge({.color = look.muted()})}));
    // The flag belongs to the map, so the note stands once above the buses rather than on a bus
    // card.
    if (map->netOld) tab.add(tk::Text(book.ui(QStringLiteral("net_old")), {.style = small, .key = "wir-net-old"}));
    // The book sets the order of the buses, unlike the groups, whose order follows the map's
    // parts.
    QStringList buses = book.buses();
    // Modules whose bus is "all" come last. The list is this function's own copy, so the book is
    // not changed.
    buses << QStringLiteral("all");
    for (const QString& bus : buses) {
        // A bus of the book that no module of this car uses gets no card.
        const std::vector<int>* modules = wiring_browse_detail::in(groups->modules, bus);
        if (!modules) continue;
        tk::WidgetPtr head = tk::Row({.spacing = 8,
                                      .children = {tk::Container({.color = look.accent(), .width = 4, .height = 18}),
                                                   tk::Expanded(tk::Text(book.busName(bus) + l.labelColon() + book.busWhat(bus), {.style = theme.textTheme.titleSmall}))}});
        rows_.listCard(tab, int(modules->size()),
                       [rows, map, groups, modules](tk::BuildContext& c, int i) {
                           return rows->moduleRow(c, *map, map->modules[std::size_t((*modules)[std::size_t(i)])]);
                       },
                       head, false, QStringLiteral("wir-bus-") + bus);
    }
    return tab;
}

// The map is read only during this call: the symptom's name is copied out, so the pins view does
// not depend on the map staying alive.
PageRows WiringBrowse::socketTab(tk::BuildContext& ctx, const wiring::WiringBook::Ptr& book, const wiring::WiringMap& map) {
    const auto& theme = tk::Theme::of(ctx);
    // Stays empty when the map has no such symptom, and the pins view is then given no name. The
    // first match is enough, so the search stops there.
    std::optional<QString> noTalk;
    for (const wiring::WiringSymptom& s : map.symptoms)
        if (s.id == u"obd_no_talk") {
            noTalk = s.name;
            break;
        }
    PageRows tab;
    // The three widgets go in as one add. onFault opens the symptom by the same id that was looked
    // for above, so the two must stay alike.
    tab.add({tk::Text(book->ui(QStringLiteral("obd_pins")), {.style = theme.textTheme.titleMedium}),
             tk::Text(book->ui(QStringLiteral("obd_sub")), {.style = theme.textTheme.bodySmall.merge({.color = MerLook::of(ctx).muted()})}),
             // A new key each time the tab is shown anew: the view
             // starts on pin 16 again.
             std::make_shared<WiringObdPins>(WiringPinsArgs{
                 .book = book,
                 .symptom = noTalk,
                 .onFault = [this] { actions_.pick(WiringPick{.kind = WiringPickKind::symptom, .id = QStringLiteral("obd_no_talk")}); },
                 .key = tk::Key(QStringLiteral("wir-pins-") + QString::number(socketShown_))})});
    return tab;
}

// Puts the tab bar above the tab views. Both use one controller, which is what keeps the chosen
// label and the shown page together.
tk::WidgetPtr WiringBrowse::tabbed(tk::BuildContext& ctx, const wiring::WiringBook& book, int firstTab, std::array<PageRows, 6> pages) {
    const auto& l = L10nX::l(ctx);
    // Made on the first build only, so a rebuild keeps the tab the user is on; firstTab has no
    // effect after that. The listener is likewise added once, not once per build.
    if (!tabs_) {
        tabs_ = std::make_shared<tk::TabController>(6, firstTab);
        // The socket tab shown again after another tab is its page built anew.
        tabs_->addListener([this, alive = alive_] {
            if (alive && tabs_->index() == kSocketTab) actions_.change([this] { ++socketShown_; });
        });
    }
    std::vector<tk::WidgetPtr> tabbed;
    // Labels are matched to pages by position alone: a tab moved here must move in the views below
    // and in the array that build fills.
    tabbed.push_back(tk::TabBar({.controller = tabs_,
                                 .tabs = {{.text = l.wirTabMap(), .key = "wir-tab-map"},
                                          {.text = book.ui(QStringLiteral("symptoms")), .key = "wir-tab-faults"},
                                          {.text = book.ui(QStringLiteral("systems")), .key = "wir-tab-systems"},
                                          {.text = l.wirTabParts(), .key = "wir-tab-parts"},
                                          {.text = l.wirTabModules(), .key = "wir-tab-modules"},
                                          {.text = l.wirTabSocket(), .key = "wir-tab-socket"}}}));
    // Each tab has its own list key and its own scroll controller, found by the number passed to
    // tabList, so two tabs must not share a number.
    tabbed.push_back(tk::Expanded(tk::TabBarView({.controller = tabs_,
                                                  .children = {tabList(ctx, 0, "wir-list-map", std::move(pages[0])),
                                                               tabList(ctx, 1, "wir-list-faults", std::move(pages[1])),
                                                               tabList(ctx, 2, "wir-list-systems", std::move(pages[2])),
                                                               tabList(ctx, 3, "wir-list-parts", std::move(pages[3])),
                                                               tabList(ctx, 4, "wir-list-modules", std::move(pages[4])),
                                                               tabList(ctx, 5, "wir-list-socket", std::move(pages[5]))}})));
    return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .children = std::move(tabbed)});
}

// Makes a tab's scroll controller when first asked for and returns the same one from then on, so a
// rebuild does not lose how far the list was scrolled.
std::shared_ptr<tk::ScrollController> WiringBrowse::listScroll(int tab) {
    // A reference, so that the new controller is stored in the array and not in a local copy. The
    // tab number is not checked and must be a valid index.
    auto& c = tabScroll_[std::size_t(tab)];
    if (!c) c = std::make_shared<tk::ScrollController>();
    return c;
}

// Takes the rows by value and moves them into the page, so the caller hands them over. The padding
// and spacing set here are shared by all six tabs.
tk::WidgetPtr WiringBrowse::tabList(tk::BuildContext& ctx, int tab, const char* key, PageRows rows) {
    return lazyPage(ctx, std::move(rows),
                    {.padding = tk::EdgeInsets{.left = 16, .top = 12, .right = 16, .bottom = 24}, .spacing = 8, .controller = listScroll(tab), .key = key});
}

}  // namespace mer
