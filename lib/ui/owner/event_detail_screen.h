#pragma once
// One event of the current car's feed: its origin and code, whether it has
// cleared, its explanation or why there is none, where it came from, and a
// button that keeps it in the car's log.
#include "toolkit/tk.h"

#include <QString>

namespace mer {

class EventDetailScreen : public tk::StatelessWidget {
public:
    struct Args {
        QString eventId;
        tk::Key key;
    };
    explicit EventDetailScreen(Args a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    Args args;
};

}  // namespace mer
