#pragma once
// Free questions to the car assistant about the current car: typed or one
// of three suggestions, answered by the service (or, without a connection,
// from the kept answers when the question names one code), each answer
// labelled with where it came from, with a vote, a report button and a
// counted "for my car" retry; the day's allowance under the list.
#include "runtime/json.h"
#include "toolkit/tk.h"

#include <memory>
#include <optional>

namespace mer {

struct AiAskArgs {
    // The scan just read ({"codes": [{"code", "status"}], ...}); passed on
    // to the service unchanged.
    std::optional<rt::Json> scan;
    tk::Key key;
};

class AiAskScreen : public tk::StatefulWidget {
public:
    explicit AiAskScreen(AiAskArgs a = {}) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    AiAskArgs args;
};

// The trouble codes written in a question ("[PCBU][0-9][0-9A-F]{3}", any
// case), upper-cased, each once, in order.
QStringList codesInQuestion(const QString& question);

}  // namespace mer
