#pragma once
// Explaining a typed code: for the owner's current car, or for another car's
// catalog variant. An ambiguous code asks for the missing detail with chips;
// a code that looks mistyped is corrected only when the user confirms; the
// owner can keep the explanation in the car's log.
#include "lib/core/catalog/catalog.h"
#include "toolkit/tk.h"

#include <QString>
#include <memory>
#include <optional>

namespace mer {

class CodeTab : public tk::StatefulWidget {
public:
    struct Args {
        // Put into the code field at the start; the lookup waits for the user.
        std::optional<QString> code;
        // Looked up for `variant` rather than the current car: no likely
        // faults, no saving to the log and no request to a workshop.
        bool otherCar = false;
        // The catalog variant of that other car; none: no car facts.
        std::optional<Variant> variant;
        tk::Key key;
    };
    CodeTab() : CodeTab(Args{}) {}
    explicit CodeTab(Args a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

// The tab as a page of its own, titled "Explain a code", for screens that
// open it with a code (workshop jobs, pro scan results, the wiring browser).
class CodePage : public tk::StatelessWidget {
public:
    explicit CodePage(CodeTab::Args a) : tk::StatelessWidget(tk::Key()), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    CodeTab::Args args;
};

}  // namespace mer
