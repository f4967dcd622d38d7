#pragma once
// The circuits screens: the list of test circuits (also the search and the
// circuits of one fault code), the page of one circuit with its schematic,
// legend, pins, readings, safety notes and test steps, and the button that
// other screens put beside a fault code.
#include "lib/core/wiring/circuit_book.h"
#include "toolkit/tk.h"

#include <optional>

namespace mer {

struct CircuitsScreenArgs {
    std::optional<QString> code;  // as the caller has it
};

class CircuitsScreen : public tk::StatefulWidget {
public:
    explicit CircuitsScreen(CircuitsScreenArgs a = {}) : args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    CircuitsScreenArgs args;

    // Opens the circuit's own page when exactly one circuit covers the code,
    // else the list for the code.
    static void openCode(tk::BuildContext& context, wiring::CircuitBook::Ptr book, const QString& code);
};

class CircuitScreen : public tk::StatefulWidget {
public:
    CircuitScreen(const wiring::Circuit* circuit, wiring::CircuitBook::Ptr book) : circuit(circuit), book(std::move(book)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    const wiring::Circuit* circuit;  // owned by the book
    wiring::CircuitBook::Ptr book;
};

// "Test it with the diagram" beside a fault code; takes no room while the
// book loads or when no circuit covers the code.
class CircuitButton : public tk::StatefulWidget {
public:
    explicit CircuitButton(QString code, tk::Key key = {}) : tk::StatefulWidget(std::move(key)), code(std::move(code)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    QString code;
};

}  // namespace mer
