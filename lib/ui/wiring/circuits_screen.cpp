/*
 * Shows the circuits of the wiring book in three places: a searchable list, the page of one
 * circuit, and a button for one code. ListState and ButtonState ask a BookWait for the book when
 * their dependencies change, and build with a null book until it is there; PageState is handed a
 * circuit and its book directly. A tap on a list entry goes through pushCircuit, and the button
 * through CircuitsScreen::openCode, which picks between a circuit's page and the list. Circuits
 * travel as plain pointers, so the shared book is passed along with them.
 */
#include "lib/ui/wiring/circuits_screen.h"

#include "lib/controller/facades/app_basics.h"
#include "lib/core/notices/usage_meter.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/look_parts.h"
#include "lib/ui/wiring/book_wait.h"
#include "lib/ui/wiring/circuit_picture.h"

#include <map>

namespace mer {
namespace circuits_screen_detail {

using wiring::Circuit;
using wiring::CircuitBook;

// One fixed colour for light and dark looks, used by the warning icons and by a step marked
// through its if-not line.
constexpr tk::Color kWarn = 0xFFC2410Cu;

// A group without an entry here gets the speed glyph, so a group added to the book still has a
// heading icon. The map is built once, on the first call.
char32_t groupGlyph(const QString& group) {
    static const std::map<QString, char32_t> glyphs = {{QStringLiteral("air"), glyph::air},   {QStringLiteral("fuel"), glyph::local_gas_station},
                                                       {QStringLiteral("ignition"), glyph::bolt}, {QStringLiteral("power"), glyph::battery_full},
                                                       {QStringLiteral("drive"), glyph::settings},  {QStringLiteral("network"), glyph::hub}};
    const auto it = glyphs.find(group);
    return it == glyphs.end() ? glyph::speed : it->second;
}

// The circuit pointer is good only while its book lives, so the page is given both.
void pushCircuit(tk::BuildContext& context, const Circuit* circuit, CircuitBook::Ptr book) {
    pushPage(context, tk::pageRoute(CircuitScreen(circuit, std::move(book)), QStringLiteral("CircuitScreen")));
}

// The list has four faces, tried in this order: no book yet, nothing found, a flat list for a
// search or a code, and the full list under group headings. Every build works the choice out
// afresh from the book, the query and the code.
class ListState : public tk::State<CircuitsScreen> {
public:
    void didChangeDependencies() override {
        // Without an AppBasics in scope the usage call is skipped and the screen works as usual.
        if (auto* app = AppScope::maybeRead<AppBasics>(context())) usageOpen(usage_, &app->usage(), QStringLiteral("owner.circuits"));
        // This runs again when a dependency changes, so the wait is told the language now in
        // force.
        wait_.take(L10nX::lang(context()), *this);
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const MerLook look = MerLook::of(ctx);
        const auto& theme = tk::Theme::of(ctx);
        // When plainCode gives no value, the screen behaves as if no code had been passed: the
        // full list with its search box.
        const std::optional<QString> code = widget().args.code ? CircuitBook::plainCode(*widget().args.code) : std::nullopt;
        const QString query = query_->text().trimmed();
        const CircuitBook::Ptr book = wait_.book;

        // Search text comes first, then the code, then the whole book. The query is trimmed, so
        // typing only spaces still shows everything. The pointers lead into the book and must not
        // outlive it.
        std::vector<const Circuit*> chosen;
        if (book) {
            if (!query.isEmpty())
                chosen = book->find(query);
            else if (code)
                chosen = book->forCode(*code);
            else
                for (const Circuit& c : book->circuits()) chosen.push_back(&c);
        }
        // `tile` borrows this build's locals by reference and is called only within build. The tap
        // handler runs later, so it copies the pointer and the shared book, which keeps the
        // circuit alive even after wait_.book has changed.
        const auto tile = [&](const Circuit* c) -> tk::WidgetPtr {
            return SectionCard({.child = tk::Row({.spacing = 12,
                                                  .children = {circuitSign(book->symbol(c->symbol), look.accent(), 40),
                                                               tk::Expanded({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                                                                  .spacing = 2,
                                                                                                  .children = {tk::Text(c->name, {.style = theme.textTheme.titleSmall}),
                                                                                                               tk::Text(c->what, {.style = theme.textTheme.bodySmall.merge({.color = look.muted()})})}})}),
                                                               tk::Icon(merIcon(glyph::arrow_forward_ios), {.size = 18, .color = look.muted()})}}),
                                .onTap = [this, c, book] { pushCircuit(context(), c, book); },
                                .padding = tk::EdgeInsets::all(12),
                                .key = tk::Key(QStringLiteral("cir-") + c->key)});
        };

        std::vector<tk::WidgetPtr> col;
        col.push_back(tk::Text(l.cirSub(), {.style = theme.textTheme.bodyMedium.merge({.color = look.muted()})}));
        // A code already fixes what is listed, so the search box is left out then. The empty
        // setState only asks for a new build, which reads the typed text from query_.
        if (!code)
            col.push_back(tk::TextField({.controller = query_,
                                         .decoration = {.hintText = l.cirSearch(), .prefixIcon = tk::Icon(merIcon(glyph::search))},
                                         .textInputAction = tk::TextInputAction::search,
                                         .onChanged = [this](const QString&) { setState([] {}); },
                                         .key = "cir-search"}));
        // The missing book is tested first because `chosen` is empty then too, and the screen
        // would claim that nothing was found while the book is still on its way.
        if (!book) {
            col.push_back(bookWaitView(ctx, wait_.failed, [this] { wait_.retry(*this); }, "cir"));
        } else if (chosen.empty()) {
            col.push_back(EmptyState({.icon = merIcon(glyph::search), .message = l.cirNone(), .key = "cir-none"}));
        } else if (!query.isEmpty() || code) {
            // Results keep the order in which the book returned them and get no headings.
            for (const Circuit* c : chosen) col.push_back(tile(c));
        } else {
            // Headings follow the order of groups(), and the circuits under one keep the book's
            // order. The inner loop goes through the full list for each group, so a circuit is
            // listed here only if its group is one of groups(). A group without circuits still
            // shows its heading.
            for (const QString& g : book->groups()) {
                col.push_back(tk::Padding({.padding = tk::EdgeInsets{.top = 10},
                                           .child = tk::Row({.spacing = 8,
                                                             .children = {tk::Icon(merIcon(groupGlyph(g)), {.size = 20, .color = look.accent()}),
                                                                          tk::Text(book->word("groups", g), {.style = theme.textTheme.titleMedium})}}),
                                           .key = tk::Key(QStringLiteral("cir-group-") + g)}));
                for (const Circuit* c : chosen)
                    if (c->group == g) col.push_back(tile(c));
            }
        }
        // The wording comes from the book, so the note is left out while waiting, but it does
        // stand under a search that finds nothing.
        if (book) col.push_back(tk::Text(book->warn(), {.style = theme.textTheme.bodySmall.merge({.color = look.muted()}), .key = "cir-warn-note"}));
        const QString title = code ? l.cirForCode(ltrIsolate(*code)) : l.cirTitle();
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(title)}),
                             .body = tk::ListView({.padding = tk::EdgeInsets::all(16), .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 8, .children = std::move(col)})}}),
                             .key = "cir-page"});
    }

    BookWait<CircuitBook> wait_;

private:
    // Kept in the state, so the typed text outlasts the rebuild that each edit sets off.
    std::shared_ptr<tk::TextEditingController> query_ = std::make_shared<tk::TextEditingController>();
    UsageSlot usage_;
};

// Lays out one circuit from top to bottom: what it does, the warning, the picture, pins, normal
// readings, safety notes, test steps and codes. The circuit and the book come from the widget and
// are only read; marks_ is all that changes here. Both are dereferenced without a check, so the
// caller must pass a loaded book and a circuit that belongs to it.
class PageState : public tk::State<CircuitScreen> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const MerLook look = MerLook::of(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const Circuit& c = *widget().circuit;
        const CircuitBook& book = *widget().book;
        const bool dark = look.dark();
        const tk::TextStyle small = theme.textTheme.bodySmall;
        const tk::TextStyle muted = small.merge({.color = look.muted()});

        std::vector<tk::WidgetPtr> col;
        col.push_back(tk::Text(c.what, {.style = theme.textTheme.bodyMedium.merge({.color = look.muted()}), .key = "cir-what"}));
        col.push_back(SectionCard({.child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                     .spacing = 10,
                                                     .children = {tk::Icon(merIcon(glyph::warning), {.size = 20, .color = kWarn}),
                                                                  tk::Expanded({.child = tk::Text(book.warn())})}}),
                                   .key = "cir-warn"}));

        // The picture and the legend of the roles, each role once.
        std::vector<tk::WidgetPtr> legend;
        // A role is noted before it is looked up, so an unknown one is tried once and leaves no
        // legend row. Pins with the roles a, b, a, c give three samples, in the order a, b, c.
        QStringList seen;
        for (const auto& pin : c.pins) {
            if (seen.contains(pin.role)) continue;
            seen << pin.role;
            const auto role = book.roles().find(pin.role);
            if (role == book.roles().end()) continue;
            legend.push_back(tk::Row({.mainAxisSize = tk::MainAxisSize::min,
                                      .spacing = 6,
                                      .children = {wireSample(role->second, dark, 26, 10), tk::Text(book.role(pin.role), {.style = small})},
                                      .key = tk::Key(QStringLiteral("cir-legend-") + pin.role)}));
        }
        col.push_back(SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                        .spacing = 10,
                                                        .children = {CircuitPicture(&c, widget().book), tk::Wrap({.spacing = 14, .runSpacing = 8, .children = std::move(legend)}),
                                                                     tk::Text(book.colors(), {.style = muted, .key = "cir-colors"})}}),
                                   .key = "cir-drawing"}));

        // Pins and wires.
        std::vector<tk::WidgetPtr> pins{CardTitle({.icon = merIcon(glyph::cable), .title = l.cirPins()})};
        for (std::size_t i = 0; i < c.pins.size(); ++i) {
            const auto& pin = c.pins[i];
            // The divider goes before every row but the first, so none trails after the last pin.
            if (i > 0) {
                tk::Color d = look.divider();
                // Cuts the alpha to 40 % and keeps the colour bits: 255 becomes 102.
                d.argb = (d.argb & 0x00FFFFFFu) | (quint32(d.alpha() * 0.4) << 24);
                pins.push_back(tk::Divider({.height = 8, .color = d}));
            }
            const auto role = book.roles().find(pin.role);
            // The pin's name takes the colour its role has in the picture and the legend. A role
            // the book doesn't list falls back to ink, the same rule as on the sheet.
            const tk::Color colour = role == book.roles().end() ? look.ink() : roleColour(role->second, dark);
            // The least width of 42 lines up the second column for short pin names; a longer name
            // pushes its own text further along. The name runs left to right in every language.
            pins.push_back(tk::Row({.spacing = 10,
                                    .children = {tk::ConstrainedBox({.minWidth = 42, .child = tk::Text(pin.n, {.style = theme.textTheme.titleMedium.merge({.fontWeight = 600, .color = colour}), .textDirection = tk::TextDirection::ltr})}),
                                                 tk::Expanded({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                                                    .children = {tk::Text(book.role(pin.role), {.style = small.merge({.fontWeight = 600})}),
                                                                                                 tk::Text(book.goes(c, pin), {.style = muted})}})})},
                                    .key = tk::Key(QStringLiteral("cir-pin-%1").arg(i))}));
        }
        col.push_back(SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .children = std::move(pins)}), .key = "cir-pins"}));

        // Normal readings.
        const bool rtl = textDirectionOf(L10nX::lang(ctx)) == tk::TextDirection::rtl;
        std::vector<tk::WidgetPtr> readings{CardTitle({.icon = merIcon(glyph::speed), .title = l.cirNormal()})};
        // The value runs left to right in every language, so its alignment is given as a side: in
        // a right-to-left language the value column lies on the left, and the text has to meet
        // that outer edge. Flex 5 and 4 share the width, so 360 px split into 200 and 160.
        for (const auto& r : c.readings)
            readings.push_back(tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                        .children = {tk::Expanded({.flex = 5, .child = tk::Text(r.what, {.style = small})}),
                                                     tk::Expanded({.flex = 4, .child = tk::Text(r.value, {.style = small.merge({.fontWeight = 600}),
                                                                                                          .textAlign = rtl ? tk::TextAlign::left : tk::TextAlign::right,
                                                                                                          .textDirection = tk::TextDirection::ltr})})}}));
        col.push_back(SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 6, .children = std::move(readings)}), .key = "cir-readings"}));

        // Safety: the circuit's own notes, then the book's.
        std::vector<tk::WidgetPtr> safety{CardTitle({.icon = merIcon(glyph::photo_camera), .title = l.prCautions()})};
        // The sum is a temporary list, which the range-for keeps alive until the loop ends.
        for (const QString& s : c.safety + book.always())
            safety.push_back(tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                      .spacing = 8,
                                      .children = {tk::Icon(merIcon(glyph::warning), {.size = 16, .color = kWarn}), tk::Expanded({.child = tk::Text(s, {.style = small})})}}));
        col.push_back(SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 6, .children = std::move(safety)}), .key = "cir-safety"}));

        // Test steps with their marks.
        col.push_back(tk::Row({.spacing = 8,
                               .children = {tk::Icon(merIcon(glyph::checklist), {.size = 20, .color = look.accent()}),
                                            tk::Expanded({.child = tk::Text(l.cirSteps(), {.style = theme.textTheme.titleMedium})}),
                                            tk::Text(ltrIsolate(QStringLiteral("%1/%2").arg(marks_.size()).arg(c.steps.size())),
                                                     {.style = theme.textTheme.titleSmall.merge({.color = look.accent()}), .key = "cir-done"})}}));
        // Steps are known by their index, which counts from 0 in marks_ and in the keys but from 1
        // on the disc.
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const auto& step = c.steps[i];
            // A step has three states: no entry means it is unmarked, true that it came out right,
            // false that its if-not line applies. So `right` and `wrong` are never both set, and
            // both are false for an unmarked step.
            const auto mark = marks_.find(int(i));
            const bool right = mark != marks_.end() && mark->second;
            const bool wrong = mark != marks_.end() && !mark->second;
            const tk::Color notColour = wrong ? look.ink() : look.muted();
            // Both controls call markStep, the check box with true and the if-not line with false.
            // The box ignores the value it is offered and takes its tick from `right` at the next
            // build, so marking the if-not line also clears the tick.
            col.push_back(SectionCard(
                {.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                      .spacing = 6,
                                      .children = {tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                            .spacing = 10,
                                                            .children = {StepDisc({.number = int(i) + 1, .done = false}),
                                                                         tk::Expanded({.child = tk::Text(step.action)}),
                                                                         tk::Semantics({.label = l.cirOk(),
                                                                                        .child = tk::Checkbox({.value = right,
                                                                                                               .onChanged = [this, i](std::optional<bool>) { markStep(int(i), true); },
                                                                                                               .key = tk::Key(QStringLiteral("cir-ok-%1").arg(i))})})}}),
                                                   tk::GestureDetector({.onTap = [this, i] { markStep(int(i), false); },
                                                                        .child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                                                          .spacing = 6,
                                                                                          .children = {tk::Icon(wrong ? merIconFill(glyph::alt_route) : merIcon(glyph::alt_route), {.size = 18, .color = wrong ? kWarn : look.muted()}),
                                                                                                       tk::Expanded({.child = tk::Text(l.cirIfNot() + u' ' + step.ifNot, {.style = small.merge({.color = notColour})})})}}),
                                                                        .key = tk::Key(QStringLiteral("cir-not-%1").arg(i))})}}),
                 .key = tk::Key(QStringLiteral("cir-step-%1").arg(i))}));
        }
        col.push_back(tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                               .spacing = 8,
                               .children = {tk::Icon(merIcon(glyph::sync_alt), {.size = 18, .color = look.accent()}), tk::Expanded({.child = tk::Text(book.after(), {.key = "cir-after"})})}}));
        QStringList codes;
        // `p` is a copy because replace changes the string in place and the circuit must stay as
        // it is. Only the hyphen inside a code entry changes, to an en dash.
        for (QString p : c.codes) codes << p.replace(u'-', QChar(0x2013));
        col.push_back(tk::Text(l.cirCodes(), {.style = theme.textTheme.titleSmall}));
        col.push_back(LtrText(codes.join(QStringLiteral("   ")), {.style = small, .key = "cir-codes"}));
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(c.name)}),
                             .body = tk::ListView({.padding = tk::EdgeInsets::all(16), .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 8, .children = std::move(col)})}}),
                             .key = "cir-circuit-page"});
    }

    // The check box and the if-not line share one rule: the same mark again
    // clears it, another mark replaces it.
    void markStep(int i, bool right) {
        // With the third step ticked, marks_ holds {2: true}. A tap on its if-not line makes that
        // {2: false}, and a second tap there removes the entry. The change is made inside setState
        // so that the tick, the colours and the count are rebuilt together.
        setState([&] {
            const auto it = marks_.find(i);
            if (it != marks_.end() && it->second == right)
                marks_.erase(it);
            else
                marks_[i] = right;
        });
    }

private:
    // Step index -> whether it came out right. The count beside the steps heading is the size of
    // this map, so it includes steps marked wrong: one right and one wrong out of five show 2/5.
    // The marks live only in this state and go with it.
    std::map<int, bool> marks_;
};

// The button stays an empty box until the book is there and holds a circuit for the code, so a
// caller can place it without checking the book first.
class ButtonState : public tk::State<CircuitButton> {
public:
    void didChangeDependencies() override { wait_.take(L10nX::lang(context()), *this); }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const CircuitBook::Ptr book = wait_.book;
        // The null test has to come first, since the second test calls the book.
        if (!book || book->forCode(widget().code).empty()) return tk::SizedBox(tk::SizedBoxArgs{});
        const QString code = widget().code;
        // The handler keeps its own reference to the book that was just asked, so a tap doesn't
        // depend on what wait_ holds by then.
        return tk::OutlinedButton({.onPressed = [this, book, code] { CircuitsScreen::openCode(context(), book, code); },
                                   .icon = tk::Icon(merIcon(glyph::cloud_sync), {.size = 18}),
                                   .child = tk::Text(L10nX::l(ctx).cirOpen()),
                                   .style = codeActionStyle(ctx),
                                   .key = tk::Key(QStringLiteral("cir-btn-") + code)});
    }

    BookWait<CircuitBook> wait_;
};

}  // namespace circuits_screen_detail


std::unique_ptr<tk::StateBase> CircuitsScreen::createState() const { return std::make_unique<circuits_screen_detail::ListState>(); }
std::unique_ptr<tk::StateBase> CircuitScreen::createState() const { return std::make_unique<circuits_screen_detail::PageState>(); }
std::unique_ptr<tk::StateBase> CircuitButton::createState() const { return std::make_unique<circuits_screen_detail::ButtonState>(); }

// A single match opens that circuit's page at once. None or several go to the list by a route that
// is given only the code, not this book; with none, the list shows its nothing-found note.
void CircuitsScreen::openCode(tk::BuildContext& context, wiring::CircuitBook::Ptr book, const QString& code) {
    // The lookup must come before `book` is moved into the page. The found pointer stays good
    // after the move because the page then holds the book.
    const auto found = book->forCode(code);
    if (found.size() == 1)
        pushPage(context, tk::pageRoute(CircuitScreen(found.front(), std::move(book)), QStringLiteral("CircuitScreen")));
    else
        openRoute(context, CircuitsPage{.code = code});
}

}  // namespace mer
