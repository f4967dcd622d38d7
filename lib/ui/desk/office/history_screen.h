#pragma once
// A contact's repairs as the owner-app side shares them: what was repaired at
// every workshop that shares, without prices.
#include "toolkit/tk.h"

#include <QString>
#include <memory>

namespace mer {

struct PastRepair;

// The card of one repair of a car's history (who did it, the complaint, the
// finding, the work and the warranty); a tap opens its job when it has one.
tk::WidgetPtr pastRepairCard(tk::BuildContext& context, const PastRepair& repair, tk::Key key = {});

struct DeskHistoryArgs {
    qint64 contact = 0;
    QString name;
    tk::Key key;
};

class DeskHistoryScreen : public tk::StatefulWidget {
public:
    explicit DeskHistoryScreen(DeskHistoryArgs a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    DeskHistoryArgs args;
};

}  // namespace mer
