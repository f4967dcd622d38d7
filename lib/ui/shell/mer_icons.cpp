/*
 * Maps service category keys to icon glyphs through a constant table searched from the top, with
 * the general service glyph as the answer when nothing matches.
 */
#include "lib/ui/shell/mer_icons.h"

#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/glyphs.h"

#include <array>
#include <utility>

namespace mer {

tk::IconData MerIcons::generalService() { return merIcon(glyph::miscellaneous_services); }

tk::IconData MerIcons::service(const QString& key) {
    // In the order the categories are listed; each has a glyph of its own.
    static constexpr std::array<std::pair<const char16_t*, char32_t>, 17> kGlyphs{{
        {u"diagnostics", glyph::search},
        {u"engine", glyph::settings_suggest},
        {u"transmission", glyph::swap_horiz},
        {u"electrical", glyph::electrical_services},
        {u"ac", glyph::ac_unit},
        {u"brakes", glyph::block},
        {u"suspension", glyph::speed},
        {u"tires", glyph::tire_repair},
        {u"battery", glyph::battery_full},
        {u"oil", glyph::oil_barrel},
        {u"body", glyph::format_paint},
        {u"glass", glyph::window},
        {u"hybrid_ev", glyph::electric_car},
        {u"towing", glyph::local_shipping},
        {u"wash", glyph::local_car_wash},
        {u"parts", glyph::inventory},
        {u"inspection", glyph::fact_check},
    }};
    // QStringView measures each literal up to its terminator, and the comparison is
    // case-sensitive, so "Oil" does not match "oil" and falls through. The array's stated size
    // must follow the table: a number larger than the entries would leave null names for this loop
    // to compare.
    for (const auto& [name, glyph] : kGlyphs)
        if (key == QStringView(name)) return merIcon(glyph);
    return generalService();
}

}  // namespace mer
