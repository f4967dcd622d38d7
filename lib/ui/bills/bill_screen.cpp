/*
 * Builds the bill page as a placeholder with a translated title and a fixed key; the private state
 * that BillScreen creates does the building.
 */
#include "lib/ui/bills/bill_screen.h"

#include "lib/ui/kit/format.h"
#include "lib/ui/kit/placeholder_page.h"

namespace mer {

namespace {
class BillStandIn : public tk::State<BillScreen> {
public:
    tk::WidgetPtr build(tk::BuildContext& context) override {
        return PlaceholderPage({.title = L10nX::l(context).sbTitle(), .key = "bill-screen"});
    }
};
}  // namespace

std::unique_ptr<tk::StateBase> BillScreen::createState() const { return std::make_unique<BillStandIn>(); }

}  // namespace mer
