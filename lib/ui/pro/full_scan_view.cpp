#include "lib/ui/pro/full_scan_view.h"

#include "lib/ui/kit/placeholder_page.h"

namespace mer {

tk::WidgetPtr FullScanView::build(tk::BuildContext&) const { return tk::SizedBox::shrink(); }

tk::WidgetPtr ProUntriedNote::build(tk::BuildContext&) const { return tk::SizedBox::shrink(); }

}  // namespace mer
