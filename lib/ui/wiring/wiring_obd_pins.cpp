/*
 * Draws a sixteen-pin socket as two rows of eight discs, with a card of text on the chosen pin, a
 * button for a symptom when one is given, and a text row for each pin the book labels. The chosen
 * pin is the one thing the state keeps: a tap on a labelled disc or on a text row sets it within
 * setState, and the next build renews the disc borders, the card and the row weights from it.
 * Labels are read from the book at each build and handed to the socket drawing, whose builder runs
 * later, once its width is known.
 */
#include "lib/ui/wiring/wiring_obd_pins.h"

#include "lib/l10n/app_localizations.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/look_parts.h"
#include "toolkit/controls/layout.h"

#include <algorithm>
#include <map>

namespace mer {
namespace wiring_obd_pins_detail {

// The fill and number colours of a pin.
std::pair<tk::Color, tk::Color> pinColours(const wiring::WiringBook& book, const MerLook& look, int pin, bool labelled) {
    // Pins 4, 5, 6, 14 and 16 take the colour of a line kind whether or not they are labelled. The
    // other pins leave this empty and fall through to the two returns at the end.
    QString kind;
    if (pin == 4 || pin == 5) kind = QStringLiteral("gnd");
    if (pin == 6 || pin == 14) kind = QStringLiteral("can");
    if (pin == 16) kind = QStringLiteral("main");
    if (!kind.isEmpty()) {
        quint32 fill = look.accent().argb;
        // If lineColour throws, fill keeps the accent colour set above, so the pin is still drawn.
        try {
            const auto [light, night] = book.lineColour(kind);
            fill = look.dark() ? night : light;
        } catch (const std::exception&) {
        }
        // The number's colour follows the theme, not the fill: black with the night colour, white
        // with the light one, and the same for the accent fallback.
        return {tk::Color(fill), look.dark() ? tk::Color(0xFF000000u) : tk::Color(0xFFFFFFFFu)};
    }
    if (labelled) return {look.accent(), look.onAccent()};
    return {look.tile(), look.muted()};
}

class ObdPinsState : public tk::State<WiringObdPins> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const wiring::WiringBook& book = *widget().args.book;
        const MerLook look = MerLook::of(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const auto& l = L10nX::l(ctx);
        // The map answers lookups by pin number. The list itself is kept as well, because the text
        // rows below follow its order.
        std::map<int, QString> labels;
        const auto pins = book.obdPins();
        for (const auto& [n, label] : pins) labels[n] = label;
        const auto labelOf = [&](int n) -> std::optional<QString> {
            const auto it = labels.find(n);
            return it == labels.end() ? std::nullopt : std::optional<QString>(it->second);
        };
        const tk::Color faint = look.accent().withOpacity(0.25);

        const tk::WidgetPtr socket = socketView(look, faint, labels);

        std::vector<tk::WidgetPtr> info;
        // Taps choose labelled pins only, so the maker_pin text stands in here just when the book
        // has no label for the starting pin.
        const auto own = labelOf(selected_);
        info.push_back(tk::Text(book.ui(QStringLiteral("pin")) + u' ' + ltrIsolate(QString::number(selected_)) + l.labelColon() +
                                    own.value_or(book.ui(QStringLiteral("maker_pin"))),
                                {.style = theme.textTheme.titleSmall}));
        // A check the book has no text for comes back empty and is left out, so it adds no blank
        // line to the card.
        for (const QString& c : wiring::WiringBook::obdPinChecks(selected_))
            if (const QString check = book.word("checks", c); !check.isEmpty()) info.push_back(tk::Text(check, {.style = theme.textTheme.bodyLarge}));
        if (selected_ == 7 || selected_ == 15) info.push_back(tk::Text(book.ui(QStringLiteral("net_old")), {.style = theme.textTheme.bodyMedium}));

        std::vector<tk::WidgetPtr> col;
        col.push_back(socket);
        col.push_back(SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 6, .children = std::move(info)}),
                                   .key = "wir-pin-info"}));
        if (widget().args.symptom)
            col.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                     .child = tk::OutlinedButton({.onPressed = widget().args.onFault,
                                                                  .icon = tk::Icon(merIcon(glyph::cable)),
                                                                  .child = tk::Text(*widget().args.symptom),
                                                                  .key = "wir-obd-fault"})}));
        // These rows set the same selected_ as the discs, so a pin chosen here is also marked in
        // the drawing, and the other way round.
        for (const auto& [n, label] : pins) {
            const bool on = n == selected_;
            // The capture n = n makes a copy, since a structured binding cannot be captured by its
            // plain name in C++17 and the list is gone by the time of a tap. U+2066 and U+2069
            // isolate the number as left-to-right text within a right-to-left line.
            col.push_back(tk::GestureDetector({.onTap = [this, n = n] { setState([this, n] { selected_ = n; }); },
                                               .child = tk::Padding({.padding = tk::EdgeInsets::symmetric(0, 6),
                                                                     .child = tk::Text(book.ui(QStringLiteral("pin")) + u' ' + QChar(0x2066) + QString::number(n) + QChar(0x2069) +
                                                                                           l.labelColon() + label,
                                                                                       {.style = theme.textTheme.bodyMedium.merge({.fontWeight = on ? 600 : 400})})}),
                                               .key = tk::Key(QStringLiteral("wir-pin-row-%1").arg(n))}));
        }
        // These numbers are fixed text, not worked out from obdPins, so a change in the pins the
        // book labels has to be followed here by hand.
        col.push_back(tk::Text(book.ui(QStringLiteral("pin")) + u' ' + ltrIsolate(QStringLiteral("1, 3, 8, 9, 11, 12, 13")) + l.labelColon() +
                                   book.ui(QStringLiteral("maker_pin")),
                               {.style = theme.textTheme.bodySmall.merge({.color = look.muted()}), .key = "wir-pin-foot"}));
        return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 10, .children = std::move(col)});
    }

private:
    // The socket as it is seen, the pins the standard names tappable.
    tk::WidgetPtr socketView(MerLook look, tk::Color faint, std::map<int, QString> labels) {
        // The builder runs after this method has returned, hence the captures by value. The chosen
        // pin is read through this at that later time.
        return tk::LayoutBuilder([this, look, faint, labels](tk::BuildContext& c, const tk::BoxConstraints& box) {
            const wiring::WiringBook& book = *widget().args.book;
            const auto& theme = tk::Theme::of(c);
            const auto& l = L10nX::l(c);
            // Eight discs share the width left after 56, which equals 8 cells with 4 of padding
            // (32), the frame's padding (20) and its border (4). A width of 360 gives (360 - 56) /
            // 8 = 38; 400 gives 43, cut to 40; 200 gives 18, raised to 22.
            const double d = std::clamp((box.maxWidth - 56) / 8, 22.0, 40.0);
            const auto pinRow = [&](int from) {
                std::vector<tk::WidgetPtr> cells;
                for (int n = from; n < from + 8; ++n) {
                    const auto it = labels.find(n);
                    const bool labelled = it != labels.end();
                    const auto [fill, ink] = pinColours(book, look, n, labelled);
                    const bool on = n == selected_;
                    // The chosen pin is marked by a thicker border in the ink colour, as its fill
                    // already tells the kind of pin. The text scale of 1.0 holds the number to a
                    // disc whose size d does not grow with larger text.
                    tk::WidgetPtr disc = tk::Container({.decoration = tk::BoxDecoration{.color = fill,
                                                                                        .border = tk::BorderSide{.color = on ? look.ink() : faint, .width = on ? 3.0 : 1.0},
                                                                                        .shape = tk::BoxShape::circle},
                                                        .width = d,
                                                        .height = d,
                                                        .alignment = tk::Alignment::center(),
                                                        .child = std::make_shared<tk::TextScale>(1.0, tk::Text(QString::number(n), {.style = theme.textTheme.labelLarge.merge({.fontWeight = 700, .color = ink})}))});
                    const QString said = book.ui(QStringLiteral("pin")) + u' ' + QString::number(n) + l.labelColon() +
                                         (labelled ? it->second : book.ui(QStringLiteral("maker_pin")));
                    // A pin without a label gets no tap handler, so it cannot become the chosen
                    // one.
                    tk::WidgetPtr pin = labelled ? tk::WidgetPtr(tk::GestureDetector({.onTap = [this, n] { setState([this, n] { selected_ = n; }); }, .child = disc}))
                                                 : disc;
                    // For a pin that cannot be chosen the selected flag is left unset rather than
                    // false, so it is not announced as an unselected choice.
                    cells.push_back(tk::Padding({.padding = tk::EdgeInsets::all(2),
                                                 .child = tk::Semantics({.label = said, .button = labelled, .selected = labelled ? std::optional<bool>(on) : std::nullopt, .child = pin}),
                                                 .key = tk::Key(QStringLiteral("wir-pin-%1").arg(n))}));
                }
                return tk::Row({.mainAxisAlignment = tk::MainAxisAlignment::center, .mainAxisSize = tk::MainAxisSize::min, .children = std::move(cells)});
            };
            // The pins sit in a fixed physical order, so the rows run left to right in a
            // right-to-left language too; otherwise pin 1 would land at the wrong end.
            return tk::Directionality({.textDirection = tk::TextDirection::ltr,
                                       .child = tk::Center(tk::Container({.padding = tk::EdgeInsets::all(10),
                                                                          .decoration = tk::BoxDecoration{.border = tk::BorderSide{.color = faint, .width = 2},
                                                                                                          .borderRadius = tk::BorderRadius::circular(14)},
                                                                          .child = tk::Column({.mainAxisSize = tk::MainAxisSize::min, .children = {pinRow(1), pinRow(9)}})}))});
        });
    }

    int selected_ = 16;
};

}  // namespace wiring_obd_pins_detail

std::unique_ptr<tk::StateBase> WiringObdPins::createState() const { return std::make_unique<wiring_obd_pins_detail::ObdPinsState>(); }

}  // namespace mer
