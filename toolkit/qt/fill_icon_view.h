#pragma once
// The view that shows a FillIcon (toolkit/fill_icon.h).
#include <QWidget>

namespace tk::qt {

// The glyph size `view` draws at its present size; -1 when it shows no FillIcon.
double fillIconGlyphShown(QWidget* view);

}  // namespace tk::qt
