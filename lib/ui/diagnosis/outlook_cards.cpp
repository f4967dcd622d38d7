#include "lib/ui/diagnosis/outlook_cards.h"

namespace mer {

tk::WidgetPtr OutlookHomeCard::build(tk::BuildContext&) const { return tk::SizedBox::shrink(); }
tk::WidgetPtr LikelyFaultsCard::build(tk::BuildContext&) const { return tk::SizedBox::shrink(); }

}  // namespace mer
