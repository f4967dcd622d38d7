/*
 * Copies the colours and the dark flag of the context's MerLook into one plain struct, returned by
 * value as a snapshot.
 */
#include "lib/ui/kit/look_roles.h"

#include "lib/ui/kit/look.h"

#include <algorithm>
#include <cmath>

namespace mer {

LookRoles lookRoles(tk::BuildContext& context) {
    const MerLook m = MerLook::of(context);
    LookRoles r;
    r.ground = m.ground();
    r.ink = m.ink();
    r.title = m.title();
    r.muted = m.muted();
    r.accent = m.accent();
    r.onAccent = m.onAccent();
    r.vivid = m.vivid();
    r.onVivid = m.onVivid();
    r.accent2 = m.accent2();
    r.tile = m.tile();
    r.raised = m.raised();
    r.hair = m.hair();
    r.divider = m.divider();
    r.loud = m.loud();
    r.onLoud = m.onLoud();
    r.dark = m.dark();
    return r;
}

// Alpha is clamped before it is scaled to 0..255 and rounded: 0.5 gives 128, 1.2 gives 255.
tk::Color atAlpha(tk::Color c, double alpha) { return c.withAlpha(int(std::lround(std::clamp(alpha, 0.0, 1.0) * 255))); }

}  // namespace mer
