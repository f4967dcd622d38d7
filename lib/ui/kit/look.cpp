#include "lib/ui/kit/look.h"

#include "toolkit/theme.h"


namespace mer {

MerLook MerLook::of(tk::BuildContext& context) {
    const tk::ThemeData& theme = tk::Theme::of(context);
    if (const MerLook* own = theme.extension<MerLook>()) return *own;
    const bool dark = theme.colorScheme.brightness == tk::Brightness::dark;
    return MerLook(Look::of(dark ? builtInDarkPalette() : builtInLightPalette(), dark));
}

std::size_t MerLook::hash() const {
    std::size_t h = 17;
    for (quint32 v : {look_.accent, look_.ground, look_.ink, look_.tile}) h = h * 31 + std::hash<quint32>{}(v);
    return h;
}

MerLook MerLook::lerp(const MerLook& other, double t) const {
    if (t <= 0) return *this;
    if (t >= 1) return other;
    // Every role is blended on its own, the ground too: half way between a
    // light and a dark look, dark() is false.
    static constexpr quint32 Look::*kRoles[] = {
        &Look::ground, &Look::ink,     &Look::title,  &Look::muted, &Look::accent,
        &Look::onAccent, &Look::vivid, &Look::onVivid, &Look::accent2, &Look::tile,
        &Look::raised, &Look::hair,    &Look::divider, &Look::loud,  &Look::onLoud};
    Look out;
    for (auto role : kRoles) out.*role = mixColor(look_.*role, other.look_.*role, t);
    return MerLook(out);
}

}  // namespace mer
