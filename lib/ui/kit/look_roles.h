#pragma once
// The colour roles of the context's look as toolkit colours, for the kit's
// own drawing code.
#include "toolkit/foundation.h"
#include "toolkit/framework.h"

namespace mer {

struct LookRoles {
    tk::Color ground, ink, title, muted, accent, onAccent, vivid, onVivid, accent2, tile, raised, hair, divider, loud, onLoud;
    bool dark = false;
};

LookRoles lookRoles(tk::BuildContext& context);

// `c` with its alpha replaced by `alpha` (0..1).
tk::Color atAlpha(tk::Color c, double alpha);

}  // namespace mer
