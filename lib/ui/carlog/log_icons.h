#pragma once
// The glyph of a log entry's type: one for saved code explanations, one for
// maintenance, one for every other entry.
#include <QString>

namespace mer {

inline char32_t logTypeIcon(const QString& type) {
    if (type == u"code_explanation") return 0xF05E;
    if (type == u"maintenance") return 0xE869;
    return 0xE873;
}

}  // namespace mer
