#pragma once
// The glyph of a log entry's type: one for saved code explanations, one for
// maintenance, one for every other entry.
#include "lib/ui/kit/glyphs.h"
#include <QString>

namespace mer {

inline char32_t logTypeIcon(const QString& type) {
    if (type == u"code_explanation") return glyph::settings_suggest;
    if (type == u"maintenance") return glyph::build;
    return glyph::description;
}

}  // namespace mer
