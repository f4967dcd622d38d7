// The cases tab of the workshop app: the repair cases car owners sent, open
// ones or all, each opening the case page of the workshop side.
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/place_calls.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/workshop/place_bits.h"
#include "lib/ui/workshop/place_tabs.h"
#include "toolkit/controls/choice.h"
#include "toolkit/widgets.h"

namespace mer {
namespace place_cases_impl {

// Holds the filter and the last list loaded. cases_ stays without a value until the first load
// ends, and body is told so through its second argument, which tells an unfinished load from an
// empty list.
class CasesTabState : public Loads<PlaceCasesTab> {
public:
    rt::Task<void> load(RunContext) override {
        // The filter is read when the call is made, so all_ has to be set before a load starts.
        std::vector<ShopCase> cases = co_await placeCasesOf(context(), all_);
        setState([&] { cases_ = std::move(cases); });
    }

    tk::WidgetPtr build(tk::BuildContext&) override { return body([this] { return rows(); }, cases_.has_value()); }

private:
    // Reads cases_ without a check, so it may run only once a list is there. The filter comes
    // first, even above the empty notice, so the user can still switch.
    std::vector<tk::WidgetPtr> rows() {
        const auto& l = L10nX::l(context());
        std::vector<tk::WidgetPtr> out{tk::SegmentedButton<bool>({.segments = {{.value = false, .label = l.gwOpenOnes()}, {.value = true, .label = l.gwAll()}},
                                                                  .selected = {all_},
                                                                  .onSelectionChanged = [this](const std::set<bool>& picked) { choose(picked); },
                                                                  .keyPrefix = QStringLiteral("cases-show"),
                                                                  .key = "cases-show"})};
        if (cases_->empty()) out.push_back(EmptyState({.icon = merIcon(glyph::warning), .message = l.gwNoCases(), .key = "cases-empty"}));
        for (const ShopCase& c : *cases_) {
            // Copied for the handler, because c refers into cases_, which a later load replaces.
            const qint64 id = c.id;
            out.push_back(CaseTile({.shopCase = c, .onTap = [this, id] {
                                          run(reloadAfter(this, token(), pushRoute(context().ref(), CasePage{.caseId = id, .asPlace = true})));
                                      }}));
        }
        return out;
    }

    // Sets the filter before starting the load that reads it. The old rows stay in cases_ until
    // the new list arrives.
    void choose(const std::set<bool>& picked) {
        if (picked.empty()) return;
        setState([&] { all_ = *picked.begin(); });
        start([this](RunContext run) { return load(std::move(run)); });
    }

    bool all_ = false;
    std::optional<std::vector<ShopCase>> cases_;
};

}  // namespace place_cases_impl

std::unique_ptr<tk::StateBase> PlaceCasesTab::createState() const { return std::make_unique<place_cases_impl::CasesTabState>(); }

}  // namespace mer
