#include "lib/ui/kit/look_roles.h"

#include "toolkit/theme.h"

#include <algorithm>
#include <cmath>

namespace mer {

LookRoles lookRoles(tk::BuildContext& context) {
    const tk::ThemeData& t = tk::Theme::of(context);
    const auto& s = t.colorScheme;
    const bool dark = t.isDark();
    LookRoles r;
    r.dark = dark;
    r.ground = dark ? tk::colors::black : tk::colors::white;
    r.loud = dark ? tk::colors::white : tk::colors::black;
    r.onLoud = r.ground;
    r.ink = s.onSurface;
    r.title = s.onSurface;
    r.muted = s.onSurfaceVariant;
    r.accent = s.primary;
    r.onAccent = s.onPrimary;
    r.vivid = s.primary;
    r.onVivid = s.onPrimary;
    r.accent2 = s.tertiary;
    r.tile = s.surfaceContainerLow;
    r.raised = s.surfaceContainerHigh;
    r.hair = s.outline;
    r.divider = s.outlineVariant;
    return r;
}

tk::Color atAlpha(tk::Color c, double alpha) { return c.withAlpha(int(std::lround(std::clamp(alpha, 0.0, 1.0) * 255))); }

}  // namespace mer
