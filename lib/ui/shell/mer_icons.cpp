#include "lib/ui/shell/mer_icons.h"

#include "lib/ui/kit/controls.h"

#include <array>
#include <utility>

namespace mer {

tk::IconData MerIcons::generalService() { return merIcon(0xF10C); }

tk::IconData MerIcons::service(const QString& key) {
    // In the order the categories are listed; each has a glyph of its own.
    static constexpr std::array<std::pair<const char16_t*, char32_t>, 17> kGlyphs{{
        {u"diagnostics", 0xE8B6},
        {u"engine", engine},
        {u"transmission", 0xE8D4},
        {u"electrical", 0xF102},
        {u"ac", 0xEB3B},
        {u"brakes", 0xE14B},
        {u"suspension", 0xE9E4},
        {u"tires", 0xEBC8},
        {u"battery", 0xE1A4},
        {u"oil", oil},
        {u"body", 0xE243},
        {u"glass", 0xF088},
        {u"hybrid_ev", 0xEB1C},
        {u"towing", 0xE558},
        {u"wash", 0xE542},
        {u"parts", 0xE179},
        {u"inspection", 0xF0C5},
    }};
    for (const auto& [name, glyph] : kGlyphs)
        if (key == QStringView(name)) return merIcon(glyph);
    return generalService();
}

}  // namespace mer
