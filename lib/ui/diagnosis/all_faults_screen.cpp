/*
 * Draws a searchable list of one outlook's faults under a heading for each car system. Typing
 * stores the trimmed text in the state, and the rebuild that follows filters and groups the
 * outlook again from scratch, so no filtered copy is kept that could go stale. The outlook comes
 * with the widget's args and is only read here.
 */
#include "lib/ui/diagnosis/all_faults_screen.h"

#include "lib/ui/diagnosis/fault_card.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "toolkit/controls.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <algorithm>
#include <iterator>

namespace mer {

// The match is exact, letter case included: "brakes" finds its heading, while "Brakes" runs
// through to the last return.
QString faultSystem(const AppLocalizations& l, const QString& system) {
    if (system == u"engine") return l.compEngine();
    if (system == u"ignition") return l.sysIgnition();
    if (system == u"fuel") return l.sysFuel();
    if (system == u"emissions") return l.sysEmissions();
    if (system == u"cooling") return l.sysCooling();
    if (system == u"transmission") return l.sysTransmission();
    if (system == u"driveline") return l.sysDriveline();
    if (system == u"brakes") return l.sysBrakes();
    if (system == u"steering") return l.sysSteering();
    if (system == u"suspension") return l.sysSuspension();
    if (system == u"tires") return l.sysTyres();
    if (system == u"electrical") return l.sysElectrical();
    if (system == u"ac") return l.sysAc();
    if (system == u"body") return l.sysBody();
    if (system == u"safety") return l.sysSafety();
    return l.sysHighVoltage();
}

// A vector with a linear search keeps the order of first appearance, which a map sorted by key
// would lose. Items of brakes, fuel, brakes give two groups: brakes with two faults, then fuel
// with one.
std::vector<std::pair<QString, std::vector<ExpectedFault>>> faultsBySystem(const FaultOutlook& outlook,
                                                                           const QString& search) {
    std::vector<std::pair<QString, std::vector<ExpectedFault>>> groups;
    for (const ExpectedFault& f : outlook.items) {
        // A fault filtered out here opens no group, so no heading stands without faults under it.
        if (!search.isEmpty() && !f.name.contains(search) && !f.signs.contains(search)) continue;
        auto it = std::find_if(groups.begin(), groups.end(), [&f](const auto& g) { return g.first == f.system; });
        if (it == groups.end()) {
            groups.emplace_back(f.system, std::vector<ExpectedFault>{});
            // emplace_back may move the vector's storage and make the old iterator invalid, so it
            // is taken afresh.
            it = std::prev(groups.end());
        }
        it->second.push_back(f);
    }
    return groups;
}

namespace {

class AllFaultsState : public tk::State<AllFaultsScreen> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const FaultOutlook& outlook = widget().args.outlook;

        // The field goes in before the groups, so it stays on screen even when the search matches
        // nothing.
        std::vector<tk::WidgetPtr> list{tk::TextField(
            {.controller = field_,
             .decoration = {.hintText = l.outSearch(), .prefixIcon = tk::Icon(merIcon(glyph::search))},
             .textInputAction = tk::TextInputAction::search,
             .onChanged = [this](const QString& text) { setState([this, text] { search_ = text.trimmed(); }); },
             .key = "out-search"})};
        for (const auto& [system, faults] : faultsBySystem(outlook, search_)) {
            list.push_back(tk::Padding({.padding = tk::EdgeInsetsDirectional{.start = 4, .top = 16, .end = 4, .bottom = 2},
                                        .child = tk::Text(faultSystem(l, system), {.style = theme.textTheme.titleMedium}),
                                        .key = QStringLiteral("out-sys-") + system}));
            for (const ExpectedFault& f : faults)
                list.push_back(FaultCard({.fault = f, .key = QStringLiteral("out-all-") + f.id}));
        }
        // The title counts the whole outlook, not the matches: with 40 faults and 3 hits it still
        // says 40.
        return tk::Scaffold(
            {.appBar = tk::AppBar({.title = tk::Text(l.outAll(fmtNumberIn(L10nX::lang(ctx), qint64(outlook.items.size()))))}),
             .body = tk::ListView({.padding = tk::EdgeInsets::symmetric(16, 12), .children = std::move(list)})});
    }

private:
    std::shared_ptr<tk::TextEditingController> field_ = std::make_shared<tk::TextEditingController>();
    // Trimmed by the field's onChanged, so typing only spaces leaves it empty and shows all
    // faults.
    QString search_;
};

}  // namespace

std::unique_ptr<tk::StateBase> AllFaultsScreen::createState() const { return std::make_unique<AllFaultsState>(); }

}  // namespace mer
