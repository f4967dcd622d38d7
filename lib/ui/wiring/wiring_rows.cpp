/*
 * Builds the rows and cards from which an item of the wiring screen is opened. The part, module
 * and symptom rows choose a title, a second line and an end mark and leave the layout to row,
 * while systemTile makes a card of its own. A tap on one of these packs kind and id into a
 * WiringPick and sends it through the callback given at construction. The handlers copy the id but
 * hold a pointer to this object, so it has to outlive the widgets, while the part or module passed
 * in need not.
 */
#include "lib/ui/wiring/wiring_rows.h"

#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/look_parts.h"
#include "toolkit/controls/choice.h"
#include "toolkit/controls/layout.h"

namespace mer {

tk::WidgetPtr wiringActionChip(const QString& label, tk::WidgetPtr icon, std::function<void()> fn, const QString& key) {
    // The chip stays unselected and shows no checkmark, so a filter chip serves as a plain button;
    // the flag it reports is dropped.
    return tk::FilterChip({.label = label,
                           .avatar = std::move(icon),
                           .selected = false,
                           .onSelected = [fn](bool) { fn(); },
                           .showCheckmark = false,
                           .key = tk::Key(key)});
}

tk::WidgetPtr WiringRows::row(tk::BuildContext& ctx, const QString& key, tk::VoidCallback onTap, const QString& title, const QString& sub,
                              tk::WidgetPtr trailing) const {
    const auto& theme = tk::Theme::of(ctx);
    const MerLook look = MerLook::of(ctx);
    std::vector<tk::WidgetPtr> text{tk::Text(title, {.style = theme.textTheme.bodyLarge})};
    // An empty second line is left out altogether, so a row with just a title has no gap below it.
    if (!sub.isEmpty()) text.push_back(tk::Text(sub, {.style = theme.textTheme.bodySmall.merge({.color = look.muted()})}));
    // The text takes the width that is left, which pushes the mark and the arrow to the end of the
    // row.
    std::vector<tk::WidgetPtr> cells{tk::Expanded(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start, .spacing = 2, .children = std::move(text)}))};
    if (trailing) cells.push_back(trailing);
    cells.push_back(tk::Icon(tk::IconData{glyph::chevron_right, kMerIconsRegular, true}, {.size = 18, .color = look.muted()}));
    return tk::GestureDetector({.onTap = std::move(onTap),
                                .child = tk::Padding({.padding = tk::EdgeInsets::symmetric(16, 12), .child = tk::Row({.spacing = 8, .children = std::move(cells)})}),
                                .key = tk::Key(key)});
}

void WiringRows::listCard(PageRows& out, int count, RowMaker row, tk::WidgetPtr head, bool headTaps, const QString& key) const {
    // The row maker runs after this method has returned and needs to know only whether there was a
    // head, so just that flag is captured.
    const bool headed = bool(head);
    std::vector<tk::WidgetPtr> above;
    // The card itself has no padding. A head that takes taps goes in bare, so its tap area can
    // reach the card's edges; another one gets its padding here.
    if (head) above.push_back(headTaps ? head : tk::Padding({.padding = tk::EdgeInsets{.left = 16, .top = 12, .right = 16, .bottom = 4}, .child = head}));
    out.card({.head = std::move(above),
              .count = count,
              .row = [row = std::move(row), headed](tk::BuildContext& c, int i) -> tk::WidgetPtr {
                  tk::WidgetPtr r = row(c, i);
                  // A divider stands above a row, and the first row of a card without a head has
                  // nothing to be parted from. Three rows give two dividers without a head and
                  // three with one.
                  if (i == 0 && !headed) return r;
                  const MerLook look = MerLook::of(c);
                  return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                     .children = {tk::Divider({.height = 1, .indent = 16, .endIndent = 16, .color = look.divider().withOpacity(0.4)}), r}});
              },
              .padding = tk::EdgeInsets{},
              .key = key.isEmpty() ? tk::Key() : tk::Key(key)});
}

tk::WidgetPtr WiringRows::systemTile(tk::BuildContext& ctx, const wiring::WiringSystem& s, const QString& at) const {
    const auto& theme = tk::Theme::of(ctx);
    const MerLook look = MerLook::of(ctx);
    // The place name `at` is part of the key, so one system can stand in two lists of a page under
    // different keys: "x" at "sys" gives wir-sys-x.
    return SectionCard({.child = tk::Row({.spacing = 8,
                                          .children = {tk::Expanded(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                                                .spacing = 2,
                                                                                .children = {tk::Text(s.name, {.style = theme.textTheme.titleSmall}),
                                                                                             tk::Text(s.what, {.style = theme.textTheme.bodySmall.merge({.color = look.muted()})})}})),
                                                       tk::Icon(tk::IconData{glyph::chevron_right, kMerIconsRegular, true}, {.size = 18, .color = look.muted()})}}),
                        .onTap = [this, id = s.id] { open(WiringPick{.kind = WiringPickKind::system, .id = id}); },
                        .padding = tk::EdgeInsets::all(14),
                        .key = tk::Key(QStringLiteral("wir-%1-%2").arg(at, s.id))});
}

QString WiringRows::zoneNames(const wiring::WiringMap& map, const std::vector<wiring::WiringPlace>& places) const {
    // Names keep the order of the places, and no places give an empty string, which row takes as
    // no second line.
    QStringList names;
    for (const auto& p : places) names << map.zoneName(p.zone);
    return names.join(QStringLiteral(" · "));
}

tk::WidgetPtr WiringRows::partRow(tk::BuildContext& ctx, const wiring::WiringMap& map, const wiring::WiringPart& part) const {
    const MerLook look = MerLook::of(ctx);
    const wiring::WiringBook& book = *books_.book;
    // One mark at most: a part that is both watched and known shows the warning. A part that is
    // neither passes null, and row then adds no cell. The labels come from the book, so it must
    // have arrived.
    tk::WidgetPtr mark;
    if (part.watch)
        mark = tk::Icon(merIcon(glyph::warning), {.size = 18, .color = look.accent(), .semanticLabel = book.ui(QStringLiteral("watch"))});
    else if (part.known())
        mark = tk::Icon(merIcon(glyph::place), {.size = 18, .color = look.accent(), .semanticLabel = book.how(QStringLiteral("known"))});
    return row(ctx, QStringLiteral("wir-part-") + part.id, [this, id = part.id] { open(WiringPick{.kind = WiringPickKind::part, .id = id}); }, part.name,
               zoneNames(map, part.places), mark);
}

tk::WidgetPtr WiringRows::moduleRow(tk::BuildContext& ctx, const wiring::WiringMap& map, const wiring::WiringModule& m) const {
    const auto& theme = tk::Theme::of(ctx);
    tk::WidgetPtr code;
    // Only the first code is shown, isolated as left-to-right text; a module without codes has no
    // mark.
    if (!m.codes.isEmpty()) code = tk::Text(ltrIsolate(m.codes.front()), {.style = theme.textTheme.labelSmall});
    return row(ctx, QStringLiteral("wir-mod-") + m.id, [this, id = m.id] { open(WiringPick{.kind = WiringPickKind::module, .id = id}); }, m.name,
               m.what + u' ' + zoneNames(map, m.places), code);
}

tk::WidgetPtr WiringRows::symptomRow(tk::BuildContext& ctx, const wiring::WiringSymptom& s) const {
    return row(ctx, QStringLiteral("wir-sym-") + s.id, [this, id = s.id] { open(WiringPick{.kind = WiringPickKind::symptom, .id = id}); }, s.name);
}

QString WiringRows::places(const wiring::WiringMap& map, const std::vector<wiring::WiringPlace>& list) const {
    // Each item reads as a zone followed by how it is known in brackets. This reads the book too,
    // so it is for use once the book is there.
    QStringList items;
    for (const auto& p : list) items << map.zoneName(p.zone) + QStringLiteral(" (") + books_.book->how(p.how) + u')';
    return items.join(listSeparator());
}

// The mer:: is needed: within the class the bare name finds this method, which takes no argument,
// and hides the free function.
QString WiringRows::listSeparator() const { return mer::listSeparator(books_.lang); }

}  // namespace mer
