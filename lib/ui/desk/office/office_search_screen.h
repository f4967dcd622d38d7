#pragma once
// One search box over the whole desk: job numbers, plates, names, phones and
// parts. It asks the server after a pause in typing; without a connection it
// looks through what this computer keeps of the desk.
#include "toolkit/tk.h"

#include <functional>
#include <memory>

namespace mer {

struct DeskSearchArgs {
    // Opens a stock item's page.
    std::function<void(tk::BuildContext&, qint64)> openItem;
    tk::Key key;
};

class DeskSearchScreen : public tk::StatefulWidget {
public:
    explicit DeskSearchScreen(DeskSearchArgs a = {}) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    DeskSearchArgs args;
};

}  // namespace mer
