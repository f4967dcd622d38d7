/*
 * Expands MER_GLYPHS into a constexpr static table, so the returned span never dangles.
 */
#include "lib/ui/kit/glyphs.h"

namespace mer {

std::span<const NamedGlyph> namedGlyphs() {
#define MER_GLYPH_ROW(id, name, codePoint) NamedGlyph{name, codePoint},
    static constexpr NamedGlyph kAll[] = {MER_GLYPHS(MER_GLYPH_ROW)};
#undef MER_GLYPH_ROW
    return kAll;
}

}  // namespace mer
