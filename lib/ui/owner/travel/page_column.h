#pragma once
// The body of the owner's tool pages: one column of rows stretched to the
// width the page has, at most a reading width, centred.
#include "toolkit/tk.h"

#include <algorithm>
#include <vector>

namespace mer {

inline tk::WidgetPtr ownerPageColumn(std::vector<tk::WidgetPtr> rows, double maxWidth = 860) {
    return tk::LayoutBuilder([rows = std::move(rows), maxWidth](tk::BuildContext&, const tk::BoxConstraints& box) -> tk::WidgetPtr {
        return tk::Align({.alignment = tk::Alignment::topCenter(),
                          .child = tk::SizedBox({.width = std::min(maxWidth, box.maxWidth),
                                                 .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 12, .children = rows})})});
    });
}

}  // namespace mer
