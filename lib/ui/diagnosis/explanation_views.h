#pragma once
// The views that present a fault code's explanation, shared by the code
// lookup tab, the log entry page and the code cards: the explanation laid out
// in sections and the sentence that says why there is none; the card of the
// nearest service centre that handles the code comes with them.
#include "lib/core/records/car_events.h"
#include "lib/ui/centers/nearest_cards.h"  // NearestCenterCard
#include "toolkit/tk.h"

#include <QString>
#include <optional>

namespace mer {

class AppLocalizations;

// The line that marks a text written by the assistant; `compact` is the
// short one-line form of the code cards.
class AiWritten : public tk::StatelessWidget {
public:
    struct Args {
        AiNote note;
        bool compact = false;
        tk::Key key;
    };
    explicit AiWritten(Args a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    Args args;
};

// The whole explanation of a code; `forShop` leaves the owner's fault
// extras out.
class ExplanationView : public tk::StatelessWidget {
public:
    struct Args {
        Explanation explanation;
        bool forShop = false;
        tk::Key key;
    };
    explicit ExplanationView(Args a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    Args args;
};

// The sentence of why a code has no explanation: by the explain result, else
// by the state of the assistant's note.
QString noExplanationText(const AppLocalizations& l, const std::optional<QString>& result, const std::optional<QString>& aiState);

// Why a code has no explanation: by the explain result, else by the state of
// the assistant's note.
class NoExplanationView : public tk::StatelessWidget {
public:
    struct Args {
        std::optional<QString> result;
        std::optional<QString> aiState;
        tk::Key key;
    };
    explicit NoExplanationView(Args a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    Args args;
};

}  // namespace mer
