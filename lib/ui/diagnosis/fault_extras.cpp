#include "lib/ui/diagnosis/fault_extras.h"

namespace mer {

namespace {
class FaultExtrasState : public tk::State<FaultExtras> {
public:
    tk::WidgetPtr build(tk::BuildContext&) override { return tk::SizedBox::shrink(); }
};
}  // namespace

std::unique_ptr<tk::StateBase> FaultExtras::createState() const { return std::make_unique<FaultExtrasState>(); }
tk::WidgetPtr KeptAnswerCard::build(tk::BuildContext&) const { return tk::SizedBox::shrink(); }
tk::WidgetPtr CodeActions::build(tk::BuildContext&) const { return tk::SizedBox::shrink(); }

}  // namespace mer
