/*
 * Builds the item pages as flat lists of widgets, in the order they are shown. Nothing is kept
 * here: the open system and the focus come in as arguments, the ticks are read from picks_, and
 * taps go out through actions_. A symptom page unfolds its open system through systemBody(), which
 * makes one stepCard() per step; parts, systems and steps share drawingButton(). The wiring book
 * must be loaded before a page is built, and the circuit book before a step or a drawing is looked
 * up, as both are dereferenced directly. The tap callbacks capture this object, so it has to
 * outlive the widgets it makes.
 */
#include "lib/ui/wiring/wiring_details.h"

#include "lib/l10n/app_localizations.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/look_parts.h"
#include "toolkit/controls/choice.h"
#include "toolkit/controls/layout.h"

#include <QUrl>
#include <algorithm>

namespace mer {
namespace wiring_details_detail {

// The host of a source address without "www.", isolated left to right.
QString hostOf(const QString& source) {
    const QUrl url(source);
    QString host = url.isValid() && !url.host().isEmpty() ? url.host() : source;
    if (host.startsWith(u"www.")) host = host.mid(4);
    return ltrIsolate(host);
}

}  // namespace wiring_details_detail

// The circuit book holds two colours for a role, one for each background. A role it does not know
// is drawn in the ink colour of the look, so its wire still shows.
tk::Color wiringWireColour(const wiring::CircuitBook& circuits, const QString& role, const MerLook& look) {
    const auto it = circuits.roles().find(role);
    if (it == circuits.roles().end()) return look.ink();
    return tk::Color(look.dark() ? it->second.onDark : it->second.onLight);
}

// The page runs from where the part sits, through how that is known, to the systems that test it.
// The caller's `fix` widgets come last and are added as they are; an empty list adds nothing.
std::vector<tk::WidgetPtr> WiringDetails::partDetail(tk::BuildContext& ctx, const std::shared_ptr<const wiring::WiringMap>& mapPtr, const wiring::WiringPart& part,
                                                     std::vector<tk::WidgetPtr> fix) const {
    const wiring::WiringMap& map = *mapPtr;
    const wiring::WiringBook& book = *books_.book;
    const auto& theme = tk::Theme::of(ctx);
    const auto& l = L10nX::l(ctx);
    const MerLook look = MerLook::of(ctx);
    const tk::TextStyle muted = theme.textTheme.bodySmall.merge({.color = look.muted()});
    std::vector<tk::WidgetPtr> out;
    out.push_back(tk::Text(rows_.places(map, part.places), {.style = theme.textTheme.bodyLarge.merge({.fontWeight = 700}), .key = "wir-places"}));
    if (part.source) out.push_back(tk::Text(book.ui(QStringLiteral("source")) + l.labelColon() + wiring_details_detail::hostOf(*part.source), {.style = muted, .key = "wir-source"}));
    // The warning and its sources go into one column, which holds them closer together than
    // separate entries of the page. Sources of a part that is not watched are not shown.
    if (part.watch) {
        std::vector<tk::WidgetPtr> lines{tk::Row({.spacing = 8,
                                                  .children = {tk::Icon(merIcon(glyph::warning), {.color = look.accent()}),
                                                               tk::Expanded(tk::Text(book.ui(QStringLiteral("watch")), {.style = theme.textTheme.bodyMedium.merge({.fontWeight = 700})}))},
                                                  .key = "wir-watch"})};
        // Sources are compared by their full text, before hostOf() shortens them. The same source
        // given twice makes one line; two different pages of one site make two.
        QStringList seen;
        for (const QString& s : part.watchSources) {
            if (seen.contains(s)) continue;
            seen << s;
            lines.push_back(tk::Text(book.ui(QStringLiteral("source")) + l.labelColon() + wiring_details_detail::hostOf(s), {.style = muted}));
        }
        out.push_back(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 4, .children = std::move(lines)}));
    }
    if (part.fixed) out.push_back(tk::Text(book.ui(QStringLiteral("fixed")), {.style = muted, .key = "wir-fixed"}));
    if (part.circuit)
        if (const wiring::Circuit* c = (*circuits_.book)[*part.circuit]) out.push_back(drawingButton(ctx, c));
    // The pointers lead into map.systems, which mapPtr holds through this call. A system is listed
    // once even when several of its steps test this part, because any_of stops at the first hit.
    std::vector<const wiring::WiringSystem*> users;
    for (const wiring::WiringSystem& s : map.systems)
        if (std::any_of(s.steps.begin(), s.steps.end(), [&](const wiring::WiringStep& st) { return st.part.id == part.id; })) users.push_back(&s);
    if (!users.empty()) {
        out.push_back(tk::Text(book.ui(QStringLiteral("also")), {.style = theme.textTheme.titleSmall}));
        for (const wiring::WiringSystem* s : users) out.push_back(rows_.systemTile(ctx, *s));
    }
    for (auto& w : fix) out.push_back(w);
    return out;
}

std::vector<tk::WidgetPtr> WiringDetails::moduleDetail(tk::BuildContext& ctx, const wiring::WiringMap& map, const wiring::WiringModule& m, const std::optional<QString>& code) const {
    const wiring::WiringBook& book = *books_.book;
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    const MerLook look = MerLook::of(ctx);
    std::vector<tk::WidgetPtr> out;
    // The hint to suspect a silent computer needs both a code the page was opened for and that
    // code in the module's own list. Opened without a code, or with one the module does not list,
    // the page starts with the places.
    if (code && m.codes.contains(*code))
        out.push_back(SectionCard({.child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                     .spacing = 10,
                                                     .children = {tk::Icon(merIcon(glyph::lightbulb), {.color = look.accent()}),
                                                                  tk::Expanded(tk::Text(book.ui(QStringLiteral("silent_first"), {{QStringLiteral("code"), ltrIsolate(*code)}})))}}),
                                   .key = "wir-silent"}));
    out.push_back(tk::Text(rows_.places(map, m.places), {.style = theme.textTheme.bodyLarge.merge({.fontWeight = 700}), .key = "wir-places"}));
    out.push_back(tk::Text(book.busName(m.bus) + l.labelColon() + book.busWhat(m.bus), {.style = theme.textTheme.bodySmall, .key = "wir-bus"}));
    if (!m.codes.isEmpty()) {
        out.push_back(tk::Text(book.ui(QStringLiteral("lost")), {.style = theme.textTheme.titleSmall}));
        std::vector<tk::WidgetPtr> chips;
        // Each chip's tap captures its own copy of the code, since the loop's reference is gone by
        // the time of the tap.
        for (const QString& c : m.codes)
            chips.push_back(tk::Tooltip({.message = l.codeTitle(),
                                         .child = wiringActionChip(ltrIsolate(c), tk::Icon(merIcon(glyph::code), {.size = 18}), [this, c] { actions_.openCode(c); }, QStringLiteral("wir-code-") + c)}));
        out.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(chips)}));
    }
    // Holds copies, so the list does not depend on how long a result of forCode() lives.
    std::vector<wiring::WiringSystem> systems;
    // Codes of one module often lead to the same systems, and the test by id keeps the first of
    // each. If one code gives systems a and b and the next gives b and c, the list is a, b, c, in
    // the order met.
    for (const QString& c : m.codes)
        for (const wiring::WiringSystem& s : map.forCode(c))
            if (std::none_of(systems.begin(), systems.end(), [&](const wiring::WiringSystem& x) { return x.id == s.id; })) systems.push_back(s);
    if (!systems.empty()) {
        out.push_back(tk::Text(book.ui(QStringLiteral("systems")), {.style = theme.textTheme.titleSmall}));
        for (const wiring::WiringSystem& s : systems) out.push_back(rows_.systemTile(ctx, s));
    }
    return out;
}

// Shows the symptom's advice, then a card for each system. The body of the open one goes in right
// under its card and before the next card, so it reads as unfolded in place.
std::vector<tk::WidgetPtr> WiringDetails::symptomDetail(tk::BuildContext& ctx, const wiring::WiringMap& map, const wiring::WiringSymptom& s, const wiring::WiringSystem* open, const WiringPick& p) const {
    const auto& theme = tk::Theme::of(ctx);
    const MerLook look = MerLook::of(ctx);
    std::vector<tk::WidgetPtr> out;
    out.push_back(SectionCard({.child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                 .spacing = 10,
                                                 .children = {tk::Icon(merIcon(glyph::lightbulb), {.color = look.accent()}), tk::Expanded(tk::Text(s.what))}}),
                               .key = "wir-tip"}));
    // The arrows appear when there is a choice between systems; a lone system has no other to
    // switch to.
    const bool several = s.systems.size() > 1;
    for (const wiring::WiringSystem& sys : s.systems) {
        // A null `open` leaves every card closed.
        const bool isOpen = open && open->id == sys.id;
        std::vector<tk::WidgetPtr> cells{tk::Expanded(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                                  .spacing = 2,
                                                                  .children = {tk::Text(sys.name, {.style = theme.textTheme.titleSmall}),
                                                                               tk::Text(sys.what, {.style = theme.textTheme.bodySmall.merge({.color = look.muted()})})}}))};
        if (several) cells.push_back(tk::Icon(merIcon(isOpen ? glyph::expand_less : glyph::expand_more), {.color = look.muted()}));
        // The open card gets an empty callback, so tapping it does nothing; a tap on another card
        // asks for that system instead. The id is copied into the callback because `sys` ends with
        // the loop.
        out.push_back(SectionCard({.child = tk::Row({.spacing = 8, .children = std::move(cells)}),
                                   .onTap = isOpen ? tk::VoidCallback() : [this, id = sys.id] { actions_.openCircuit(id); },
                                   .padding = tk::EdgeInsets::all(14),
                                   .key = tk::Key(QStringLiteral("wir-open-") + sys.id)}));
        if (isOpen) {
            // The map's own system of this id comes before the one stored in the symptom, which
            // serves as the fallback when the map has none. The card above takes its name and text
            // from the symptom's system either way.
            const wiring::WiringSystem* inMap = map.system(sys.id);
            for (auto& w : systemBody(ctx, map, inMap ? *inMap : sys, p)) out.push_back(w);
        }
    }
    return out;
}

// Goes from the drawing and the progress, over the parts known to be weak, to the steps and
// finally the codes. The symptom page calls it for its open system.
std::vector<tk::WidgetPtr> WiringDetails::systemBody(tk::BuildContext& ctx, const wiring::WiringMap& map, const wiring::WiringSystem& s, const WiringPick& p) const {
    const wiring::WiringBook& book = *books_.book;
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    const MerLook look = MerLook::of(ctx);
    const tk::TextStyle muted = theme.textTheme.bodySmall.merge({.color = look.muted()});
    std::vector<tk::WidgetPtr> out;
    if (s.circuit)
        if (const wiring::Circuit* c = (*circuits_.book)[*s.circuit]) out.push_back(drawingButton(ctx, c));
    // Ticks are counted under the system's id, the same id stepCard() uses to read and toggle
    // them. Two ticks on five steps show as "2/5", isolated left to right so that the numbers do
    // not swap in a right-to-left language.
    const std::size_t done = picks_.tickCount(s.id);
    out.push_back(tk::Row({.spacing = 8,
                           .children = {tk::Icon(merIcon(glyph::timeline), {.color = look.accent()}),
                                        tk::Expanded(tk::Text(book.ui(QStringLiteral("path")), {.style = theme.textTheme.titleSmall})),
                                        tk::Text(ltrIsolate(QStringLiteral("%1/%2").arg(done).arg(s.steps.size())),
                                                 {.style = theme.textTheme.labelLarge.merge({.color = look.accent()}), .key = tk::Key(QStringLiteral("wir-done-") + s.id)})}}));
    out.push_back(tk::Text(l.wirStepTap(), {.style = muted}));
    // Collects the names of the watched parts, so that they can be looked at before the path is
    // walked. With none, the whole row is left out.
    QStringList weak;
    for (const wiring::WiringPart& part : s.parts())
        if (part.watch) weak << part.name;
    if (!weak.isEmpty())
        out.push_back(tk::Row({.spacing = 8,
                               .children = {tk::Icon(merIcon(glyph::warning), {.color = look.accent()}),
                                            tk::Expanded(tk::Text(book.ui(QStringLiteral("watch")) + l.labelColon() + weak.join(rows_.listSeparator()),
                                                                  {.style = theme.textTheme.bodyMedium.merge({.fontWeight = 700})}))},
                               .key = tk::Key(QStringLiteral("wir-weak-") + s.id)}));
    // The index handed on starts at 0 and names the step in its tick and its widget keys; the
    // number shown is one higher.
    for (std::size_t i = 0; i < s.steps.size(); ++i) out.push_back(stepCard(ctx, map, s, int(i), p));
    if (!s.codes.isEmpty()) out.push_back(tk::Text(book.ui(QStringLiteral("codes")) + l.labelColon() + ltrIsolate(s.codes.join(QStringLiteral(", "))), {.style = muted}));
    return out;
}

// One step of the path: tick, check, place, wire and perhaps a drawing. `i` must be a valid index
// into s.steps, as it is used unchecked.
tk::WidgetPtr WiringDetails::stepCard(tk::BuildContext& ctx, const wiring::WiringMap& map, const wiring::WiringSystem& s, int i, const WiringPick& p) const {
    const wiring::WiringBook& book = *books_.book;
    const wiring::CircuitBook& circuits = *circuits_.book;
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    const MerLook look = MerLook::of(ctx);
    const wiring::WiringStep& step = s.steps[std::size_t(i)];
    // A tick belongs to the system and the position in its path, not to the part. A part tested in
    // two steps is therefore ticked off separately in each.
    const bool ticked = picks_.ticked(s.id, i);
    // The focus goes by part id, so every step on the focused part is marked at once.
    const bool focused = p.focus && *p.focus == step.part.id;
    // A label tells apart steps on the same part: part "Relay" with label "coil" gives both names
    // with the language's colon between them.
    const QString title = step.label ? step.part.name + l.labelColon() + *step.label : step.part.name;
    // Copied for the checkbox callback, which runs after the reference `s` may have ended.
    const QString sysId = s.id;
    std::vector<tk::WidgetPtr> col;
    // The checkbox ignores the value it is handed and asks for a toggle; what it shows comes from
    // picks_ at the next build.
    col.push_back(tk::Row({.spacing = 10,
                           .children = {StepDisc({.number = i + 1, .done = ticked}),
                                        tk::Expanded(tk::Text(title, {.style = theme.textTheme.titleSmall})),
                                        tk::Semantics({.label = l.cirOk(),
                                                       .child = tk::Checkbox({.value = ticked,
                                                                              .onChanged = [this, sysId, i](std::optional<bool>) { actions_.toggleTick(sysId, i); },
                                                                              .key = tk::Key(QStringLiteral("wir-ok-%1-%2").arg(sysId).arg(i))})})}}));
    col.push_back(tk::Text(step.check, {.style = theme.textTheme.bodyLarge}));
    if (step.part.watch)
        col.push_back(tk::Row({.spacing = 6,
                               .children = {tk::Icon(merIcon(glyph::warning), {.size = 18, .color = look.accent()}),
                                            tk::Text(book.ui(QStringLiteral("watch")), {.style = theme.textTheme.bodySmall.merge({.fontWeight = 700})})},
                               .key = tk::Key(QStringLiteral("wir-step-watch-%1-%2").arg(sysId).arg(i))}));
    // The places come from the map's part of this id when there is one, else from the part held in
    // the step. The check for null is needed because a step may name a part the map does not list.
    const wiring::WiringPart* part = map.part(step.part.id);
    col.push_back(tk::Row({.spacing = 6,
                           .children = {tk::Icon(merIcon(focused ? glyph::place : glyph::location_on), {.size = 18, .color = focused ? look.accent() : look.muted()}),
                                        tk::Expanded(tk::Text(rows_.places(map, part ? part->places : step.part.places),
                                                              {.style = theme.textTheme.bodySmall.merge(focused ? tk::TextStyle{.fontWeight = 700} : tk::TextStyle{.color = look.muted()})}))}}));
    // A short bar in the colour the wire has in the drawings, with the name of its role beside it,
    // so that the step can be matched to the drawing.
    col.push_back(tk::Row({.spacing = 8,
                           .children = {tk::Container({.color = wiringWireColour(circuits, step.role, look), .width = 16, .height = 4}),
                                        tk::Text(circuits.role(step.role), {.style = theme.textTheme.bodySmall.merge({.color = look.muted()})})}}));
    // The system's own drawing already has its button at the top of systemBody(), so a step adds
    // one just for a different circuit. If the system has no circuit, the two optionals differ and
    // the step's drawing is offered. The key is made from system and step because two steps may
    // show the same circuit, and the default key would then occur twice.
    if (step.part.circuit && step.part.circuit != s.circuit)
        if (const wiring::Circuit* c = circuits[*step.part.circuit]) col.push_back(drawingButton(ctx, c, QStringLiteral("wir-draw-%1-%2").arg(sysId).arg(i)));
    // A tap on the card turns the focus on the step's part on or off and leaves the tick alone,
    // which has its own checkbox.
    return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 6, .children = std::move(col)}),
                        .onTap = [this, partId = step.part.id] { actions_.toggleFocus(partId); },
                        .padding = tk::EdgeInsets::all(14),
                        .key = tk::Key(QStringLiteral("wir-step-%1-%2").arg(sysId).arg(i))});
}

// `circuit` must not be null: its name and key are read here, so callers test the lookup first. An
// empty `key` falls back to one made from the circuit's key, which suits a page that shows the
// drawing once.
tk::WidgetPtr WiringDetails::drawingButton(tk::BuildContext& ctx, const wiring::Circuit* circuit, const QString& key) const {
    const wiring::WiringBook& book = *books_.book;
    const auto& l = L10nX::l(ctx);
    // The circuit is a bare pointer looked up in this book, so the book is captured with it and
    // both are handed to openDrawing(). The tap then uses the book the pointer came from, whatever
    // circuits_ holds by that time.
    auto circuits = circuits_.book;
    return tk::Align({.alignment = tk::Alignment::centerStart(),
                      .child = tk::TextButton({.onPressed =
                                                   [this, circuit, circuits] { actions_.openDrawing(circuit, circuits); },
                                               .icon = tk::Icon(merIcon(glyph::schema)),
                                               .child = tk::Text(book.ui(QStringLiteral("test_drawing")) + l.labelColon() + circuit->name),
                                               .key = tk::Key(key.isEmpty() ? QStringLiteral("wir-draw-") + circuit->key : key)})});
}

}  // namespace mer
