#pragma once
// What is known of a code beyond its explanation (the kept assistant answer,
// the car's own log, what other owners found, videos, the repair report), and
// the row of a code's actions.
#include "lib/core/assistant/ai_records.h"
#include "lib/core/catalog/catalog.h"
#include "lib/core/records/car_events.h"
#include "toolkit/tk.h"

#include <QString>
#include <optional>

namespace mer {

class FaultExtras : public tk::StatefulWidget {
public:
    struct Args {
        Explanation explanation;
        tk::Key key;
    };
    explicit FaultExtras(Args a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

// The box of one kept assistant answer; nothing when there is none.
class KeptAnswerCard : public tk::StatelessWidget {
public:
    struct Args {
        std::optional<KeptAnswer> answer;
        tk::Key key;
    };
    explicit KeptAnswerCard(Args a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    Args args;
};

// Circuit, wiring and ask-a-workshop buttons of a code.
class CodeActions : public tk::StatelessWidget {
public:
    struct Args {
        QString code;
        bool otherCar = false;
        std::optional<Variant> variant;
        bool askWorkshop = false;
        tk::Key key;
    };
    explicit CodeActions(Args a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    Args args;
};

// The direction guide texts are written in for a language: right to left
// for "ar" and "ckb", else left to right.
tk::TextDirection guideDirection(const QString& lang);

// The base code of a standard trouble code ("p0-420" -> "P0420"), or none
// when the code does not reduce to one.
std::optional<QString> standardBaseCode(const QString& code);

// The tint of the no-home-repair tile for an urgency.
tk::Color noDiyTint(const QString& urgency);

}  // namespace mer
