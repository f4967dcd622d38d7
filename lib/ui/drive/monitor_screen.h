#pragma once
// The drive watch page: start and stop watching the current car, the live
// panel and the alerts while it runs, the watch settings and the car's
// earlier drives.
#include "toolkit/tk.h"

#include <memory>

namespace mer {

class MonitorScreen : public tk::StatefulWidget {
public:
    explicit MonitorScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

}  // namespace mer
