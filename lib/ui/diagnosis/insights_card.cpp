#include "lib/ui/diagnosis/insights_card.h"

namespace mer {

tk::WidgetPtr InsightsCard::build(tk::BuildContext&) const { return tk::SizedBox::shrink(); }

}  // namespace mer
