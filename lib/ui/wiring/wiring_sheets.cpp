/*
 * Builds two sheets for the wiring screen out of a loaded map and book. The legend collects its
 * rows into one list: discs, the route line, zone samples, a row for each kind of line in the map,
 * then icons, with wording from the localizations and the book. The near sheet lists parts first
 * and modules after, and a tap closes it by popping a WiringPick that names what was tapped.
 * wiringModulesIn gathers the modules of a zone in the form the near sheet takes. Nothing here
 * keeps state between calls; the book and map are only read.
 */
#include "lib/ui/wiring/wiring_sheets.h"

#include "lib/l10n/app_localizations.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/wiring/car_map.h"
#include "toolkit/controls/layout.h"
#include "toolkit/controls/navigation.h"

#include <algorithm>

namespace mer {
namespace wiring_sheets_detail {

// A sample of the legend before its text.
tk::WidgetPtr sample(tk::WidgetPtr s, const QString& text, const tk::TextStyle& body, const QString& key = {}) {
    // The sample is centred in a box 40 wide, so texts start at the same edge whether the sample
    // is a 12 pixel disc or a 34 pixel line. The text takes the rest of the row and can wrap. An
    // empty key gives the row no key at all.
    return tk::Row({.spacing = 10,
                    .children = {tk::SizedBox({.width = 40, .child = tk::Center(std::move(s))}), tk::Expanded(tk::Text(text, {.style = body}))},
                    .key = key.isEmpty() ? tk::Key() : tk::Key(key)});
}

// A disc as the map draws a part's marker, with an optional ring and digit.
tk::WidgetPtr disc(const tk::ThemeData& theme, double size, tk::Color fill, std::optional<tk::Color> ring, const QString& digit, tk::Color digitColour,
                   const char* key = nullptr) {
    // An empty digit leaves the disc without a child, and digitColour then has no effect. The
    // TextScale of 1.0 holds the digit at its own size when the user enlarges text, since the disc
    // around it has a fixed size and would not grow with it.
    return tk::Container({.decoration = tk::BoxDecoration{.color = fill,
                                                          .border = ring ? std::optional<tk::BorderSide>(tk::BorderSide{.color = *ring, .width = 2}) : std::nullopt,
                                                          .shape = tk::BoxShape::circle},
                          .width = size,
                          .height = size,
                          .alignment = tk::Alignment::center(),
                          // The digit's line is centred in the disc in either
                          // direction, never set against its start edge.
                          .child = digit.isEmpty() ? tk::WidgetPtr()
                                                   : tk::WidgetPtr(std::make_shared<tk::TextScale>(
                                                         1.0, tk::Text(digit, {.style = theme.textTheme.labelSmall.merge({.fontWeight = 700, .color = digitColour}),
                                                                               .textAlign = tk::TextAlign::center,
                                                                               .textDirection = tk::TextDirection::ltr}))),
                          .key = key ? tk::Key(QString::fromLatin1(key)) : tk::Key()});
}

// A zone as the map lights it, sure or estimated, with the dot of a part in it.
tk::WidgetPtr zoneSample(const MerLook& look, bool sure, const QString& text, const tk::TextStyle& body) {
    // Built by hand rather than through sample(), because two samples stand before the text: the
    // lit zone and the dot. The dot's ink is 0.62 strong for a sure zone and 0.34 for an estimated
    // one, and its key ends in the matching word, true or false.
    return tk::Row({.spacing = 10,
                    .children = {tk::SizedBox({.width = 40,
                                               .child = tk::Center(tk::CustomPaint({.painter = std::make_shared<WiringZonePainter>(look.accent(), sure),
                                                                                    .width = 24,
                                                                                    .height = 18}))}),
                                 tk::Container({.decoration = tk::BoxDecoration{.color = look.ink().withOpacity(sure ? 0.62 : 0.34), .shape = tk::BoxShape::circle},
                                                .width = 10,
                                                .height = 10,
                                                .key = tk::Key(QStringLiteral("wir-legend-dot-") + (sure ? QStringLiteral("true") : QStringLiteral("false")))}),
                                 tk::Expanded(tk::Text(text, {.style = body}))}});
}

// A sample of each kind of wire the map draws.
void lineSamples(const wiring::WiringBook& book, const wiring::WiringMap& map, const MerLook& look, const tk::TextStyle& body,
                 std::vector<tk::WidgetPtr>& items) {
    // Each kind is taken once, in the order the lines first show it: lines of kinds a, b, a give
    // the rows a, b. A kind the map doesn't draw gets no row.
    QStringList kinds;
    for (const auto& line : map.lines)
        if (!kinds.contains(line.kind)) kinds << line.kind;
    for (const QString& kind : kinds) {
        // The ink colour stands in when the book's lineColour throws for a kind, so one kind
        // without a usable colour still gets its row and the legend is still built.
        quint32 colour = look.ink().argb;
        try {
            // The book gives a pair, the colour for the light look first and the one for the dark
            // look second.
            const auto [light, night] = book.lineColour(kind);
            colour = look.dark() ? night : light;
        } catch (const std::exception&) {
        }
        // Alpha is forced to 255 so that the bar is opaque whatever alpha the book's colour number
        // carries; a plain RGB number, with zero in the top byte, would otherwise be invisible.
        items.push_back(sample(tk::Container({.color = tk::Color(colour).withAlpha(255), .width = 26, .height = 4}), book.lineName(kind), body,
                               QStringLiteral("wir-legend-line-") + kind));
    }
}

// The order of the pushes below is the order on the sheet. The items are collected in a vector
// first because the number of line rows depends on the map.
tk::WidgetPtr legend(tk::BuildContext& c, const wiring::WiringBook& book, const wiring::WiringMap& map) {
    const auto& l = L10nX::l(c);
    const auto& theme = tk::Theme::of(c);
    const MerLook look = MerLook::of(c);
    const tk::TextStyle body = theme.textTheme.bodyMedium;
    std::vector<tk::WidgetPtr> items;
    items.push_back(tk::Text(l.wirLegend(), {.style = theme.textTheme.titleMedium}));
    items.push_back(sample(disc(theme, 12, look.ink().withOpacity(0.62), std::nullopt, {}, look.ink()), l.wirLegendPart(), body));
    // The two numbered discs differ only in how the accent is used: filled with it here, and in
    // the next row filled with the ground colour and ringed with it. Both show the digit 1 as an
    // example.
    items.push_back(sample(disc(theme, 20, look.accent(), std::nullopt, QStringLiteral("1"), look.onAccent(), "wir-legend-step"), l.wirLegendStep(), body));
    items.push_back(sample(disc(theme, 20, look.ground(), look.accent(), QStringLiteral("1"), look.accent(), "wir-legend-other"), l.wirLegendOther(), body));
    items.push_back(sample(tk::CustomPaint({.painter = std::make_shared<WiringLinePainter>(look.accent().withOpacity(0.5)), .width = 34, .height = 2}),
                           l.wirLegendRoute(), body));
    items.push_back(tk::Text(l.wirLegendZone(), {.style = theme.textTheme.titleSmall}));
    // The sure sample comes first. Each row covers two of the book's grades joined by a dot: usual
    // and known for the sure look, often and some for the estimated one.
    for (const bool sure : {true, false}) {
        const QString text = sure ? book.how(QStringLiteral("usual")) + QStringLiteral(" · ") + book.how(QStringLiteral("known"))
                                  : book.how(QStringLiteral("often")) + QStringLiteral(" · ") + book.how(QStringLiteral("some"));
        items.push_back(zoneSample(look, sure, text, body));
    }
    items.push_back(tk::Text(book.ui(QStringLiteral("lines")), {.style = theme.textTheme.titleSmall}));
    // Appends to the same items, so it has to run between the heading above and the icon rows
    // below. For a map without lines it adds nothing.
    lineSamples(book, map, look, body, items);
    items.push_back(sample(tk::Icon(merIcon(glyph::warning), {.color = look.accent()}), book.ui(QStringLiteral("watch")), body));
    items.push_back(sample(tk::Icon(merIcon(glyph::place), {.color = look.accent()}), book.how(QStringLiteral("known")), body));
    items.push_back(sample(tk::Icon(merIcon(glyph::health_and_safety), {.color = look.accent()}), book.ui(QStringLiteral("safety")), body));
    items.push_back(tk::Text(book.ui(QStringLiteral("not_factory")), {.style = theme.textTheme.bodySmall.merge({.color = look.muted()})}));
    // The sheet takes at most 85% of the height, 680 of 800 for example, and the list scrolls when
    // the rows need more. The rows sit in one stretched column, which gives them the full width
    // and an even spacing of 12.
    return tk::ConstrainedBox({.maxHeight = tk::MediaQuery::of(c).height * 0.85,
                               .child = tk::ListView({.padding = tk::EdgeInsets{.left = 20, .right = 20, .bottom = 20},
                                                      .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 12, .children = std::move(items)})},
                                                      .key = "wir-legend-sheet"})});
}

}  // namespace wiring_sheets_detail

tk::WidgetPtr wiringLegend(tk::BuildContext& c, const wiring::WiringBook& book, const wiring::WiringMap& map) {
    return wiring_sheets_detail::legend(c, book, map);
}

// The pointers lead into map.modules, so they hold only as long as the map lives and that vector
// stays unchanged. A module with several places in the zone is listed once, because any_of stops
// at the first match. The result follows the map's order and is empty when no module sits there.
std::vector<const wiring::WiringModule*> wiringModulesIn(const wiring::WiringMap& map, const QString& zone) {
    std::vector<const wiring::WiringModule*> modules;
    for (const wiring::WiringModule& m : map.modules)
        if (std::any_of(m.places.begin(), m.places.end(), [&](const wiring::WiringPlace& p) { return p.zone == zone; })) modules.push_back(&m);
    return modules;
}

// The tap handlers keep a reference to the context, so it must still be alive when a row is
// tapped. Whoever opens the sheet receives the WiringPick and reads its kind to know whether the
// id names a part or a module.
tk::WidgetPtr wiringNearSheet(tk::BuildContext& c, const WiringRows& rows, const wiring::WiringBook& book, const wiring::WiringMap& map,
                              const QStringList& parts, const QString& zone, const std::vector<const wiring::WiringModule*>& modules) {
    const auto& theme = tk::Theme::of(c);
    const MerLook look = MerLook::of(c);
    std::vector<tk::WidgetPtr> items;
    items.push_back(tk::Padding({.padding = tk::EdgeInsets{.left = 16, .right = 16, .bottom = 8},
                                 .child = tk::Text(map.zoneName(zone), {.style = theme.textTheme.titleMedium, .key = "wir-near"})}));
    // The ids are looked up in this map, and one it doesn't hold is passed over without a row.
    for (const QString& id : parts) {
        const wiring::WiringPart* part = map.part(id);
        if (!part) continue;
        // The handler copies the id, since the parts list belongs to the caller and may be gone by
        // the time of the tap. The warning icon carries the book's word as its semantic label, so
        // a screen reader can speak it too.
        items.push_back(tk::ListTile({.title = tk::Text(part->name),
                                      .subtitle = tk::Text(rows.places(map, part->places)),
                                      .trailing = part->watch ? tk::WidgetPtr(tk::Icon(merIcon(glyph::warning), {.color = look.accent(), .semanticLabel = book.ui(QStringLiteral("watch"))}))
                                                              : tk::WidgetPtr(),
                                      .onTap = [&c, id] { tk::Navigator::pop<WiringPick>(c, WiringPick{.kind = WiringPickKind::part, .id = id}); },
                                      .key = tk::Key(QStringLiteral("wir-near-") + id)}));
    }
    // The heading is added only when there are modules to put under it.
    if (!modules.empty()) {
        items.push_back(tk::Padding({.padding = tk::EdgeInsets{.left = 16, .top = 8, .right = 16},
                                     .child = tk::Text(book.ui(QStringLiteral("modules")), {.style = theme.textTheme.titleSmall})}));
        // The module's id is copied while the row is built, so the tap itself doesn't reach back
        // through the pointer into the map.
        for (const wiring::WiringModule* m : modules)
            items.push_back(tk::ListTile({.title = tk::Text(m->name),
                                          .subtitle = tk::Text(book.busName(m->bus)),
                                          .onTap = [&c, id = m->id] { tk::Navigator::pop<WiringPick>(c, WiringPick{.kind = WiringPickKind::module, .id = id}); },
                                          .key = tk::Key(QStringLiteral("wir-near-mod-") + m->id)}));
    }
    // Lower than the legend, at most 70% of the height: 560 of 800.
    return tk::ConstrainedBox({.maxHeight = tk::MediaQuery::of(c).height * 0.7,
                               .child = tk::ListView({.padding = tk::EdgeInsets{.bottom = 12}, .children = std::move(items)})});
}

}  // namespace mer
