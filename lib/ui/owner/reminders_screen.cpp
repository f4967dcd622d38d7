#include "lib/ui/owner/reminders_screen.h"

#include "lib/ui/kit/format.h"
#include "lib/ui/kit/placeholder_page.h"

namespace mer {

namespace {
class RemindersStandIn : public tk::State<RemindersScreen> {
public:
    tk::WidgetPtr build(tk::BuildContext& context) override { return PlaceholderPage({.title = L10nX::l(context).remTitle()}); }
};
}  // namespace

std::unique_ptr<tk::StateBase> RemindersScreen::createState() const { return std::make_unique<RemindersStandIn>(); }

}  // namespace mer
