#pragma once
// The traction battery of an electric or hybrid car as the service reports
// it: charge, health with its trend, consumption and the charges; and the
// form that adds a reading by hand. Not the 12 V battery test.
#include "lib/core/records/passport.h"
#include "toolkit/tk.h"

#include <memory>
#include <optional>

namespace mer {

class BatteryScreen : public tk::StatefulWidget {
public:
    explicit BatteryScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

// The body that presents one battery view.
class BatteryView : public tk::StatelessWidget {
public:
    explicit BatteryView(BatteryInfo info, tk::Key key = {}) : tk::StatelessWidget(std::move(key)), info(std::move(info)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    BatteryInfo info;
};

// The page that adds one reading to the current car.
class BatteryReadingForm : public tk::StatefulWidget {
public:
    explicit BatteryReadingForm(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

// The health percent as "#,##0.##", or none without one.
std::optional<QString> sohDisplay(const BatteryInfo& info);

}  // namespace mer
