#pragma once
// The schematic of one circuit: the sheet painter that draws a circuit's
// drawing items, the small painters of list icons and legend samples, and the
// picture control that sizes the sheet and describes it to screen readers.
#include "lib/core/wiring/circuit_book.h"
#include "toolkit/tk.h"

namespace mer {

class AppLocalizations;

// The picture of one circuit, always laid out left to right.
class CircuitPicture : public tk::StatelessWidget {
public:
    CircuitPicture(const wiring::Circuit* circuit, wiring::CircuitBook::Ptr book, tk::Key key = {})
        : tk::StatelessWidget(std::move(key)), circuit(circuit), book(std::move(book)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    const wiring::Circuit* circuit;
    wiring::CircuitBook::Ptr book;
};

// What a screen reader hears for the picture: "Diagram of ..." and one
// sentence per pin. Arabic commas stay only in Arabic and Kurdish.
QString circuitPictureLabel(const AppLocalizations& l, const wiring::CircuitBook& book, const wiring::Circuit& circuit, const QString& lang);

// The symbol of a circuit drawn as an icon (hidden from screen readers).
tk::WidgetPtr circuitSign(const rt::Json& strokes, tk::Color colour, double size);
// A wire sample of a role for the legend.
tk::WidgetPtr wireSample(const wiring::CircuitRole& role, bool dark, double width, double height);

// The wire colour of a role for a look.
inline tk::Color roleColour(const wiring::CircuitRole& role, bool dark) { return tk::Color(dark ? role.onDark : role.onLight); }

}  // namespace mer
