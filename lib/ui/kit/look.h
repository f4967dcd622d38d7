#pragma once
// MerLook: the colour roles of the active theme, carried by the theme as an
// extension. Screens read it with MerLook::of(context) and draw with its
// fifteen roles; the maths behind it is lib/core/look/look.h.
#include "lib/core/look/look.h"
#include "toolkit/foundation.h"

#include <cstddef>
#include <functional>

namespace tk {
class BuildContext;
}

namespace mer {

class MerLook {
public:
    explicit MerLook(const Look& look) : look_(look) {}

    // The look of the context's theme; when the theme carries none, the look
    // of the built-in palette of the theme's brightness (without high
    // contrast), derived again on every call.
    static MerLook of(tk::BuildContext& context);

    const Look& look() const { return look_; }

    tk::Color ground() const { return look_.ground; }
    tk::Color ink() const { return look_.ink; }
    tk::Color title() const { return look_.title; }
    tk::Color muted() const { return look_.muted; }
    tk::Color accent() const { return look_.accent; }
    tk::Color onAccent() const { return look_.onAccent; }
    tk::Color vivid() const { return look_.vivid; }
    tk::Color onVivid() const { return look_.onVivid; }
    tk::Color accent2() const { return look_.accent2; }
    tk::Color tile() const { return look_.tile; }
    tk::Color raised() const { return look_.raised; }
    tk::Color hair() const { return look_.hair; }
    tk::Color divider() const { return look_.divider; }
    tk::Color loud() const { return look_.loud; }
    tk::Color onLoud() const { return look_.onLoud; }

    // True for looks of the dark brightness (their ground is opaque black).
    bool dark() const { return look_.ground == 0xFF000000u; }

    // Equal when accent, ground, ink and tile are; the other roles follow
    // from the same palette and take no part.
    bool operator==(const MerLook& o) const {
        return look_.accent == o.look_.accent && look_.ground == o.look_.ground && look_.ink == o.look_.ink &&
               look_.tile == o.look_.tile;
    }
    // Combines accent, ground, ink and tile, in that order.
    std::size_t hash() const;

    // The look part of the way to `other` (0: this, 1: other), role by role,
    // for the animated change between two themes.
    MerLook lerp(const MerLook& other, double t) const;

private:
    Look look_;
};

}  // namespace mer

template <>
struct std::hash<mer::MerLook> {
    std::size_t operator()(const mer::MerLook& l) const noexcept { return l.hash(); }
};
