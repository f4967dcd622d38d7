#pragma once
// The current car at a glance on the owner's home: the energy and service
// gauges with the fill-up button, six small tiles and the check button; the
// card of the last six months' spending; the short form of a number.
#include "toolkit/tk.h"

#include <QString>

namespace mer {

struct VehicleFeed;

struct HomePanelArgs {
    const VehicleFeed* feed = nullptr;  // the current car's feed; must outlive the build
    tk::Key key;
};
class HomePanel : public tk::StatelessWidget {
public:
    explicit HomePanel(HomePanelArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    HomePanelArgs args;
};

class SpendCard : public tk::StatelessWidget {
public:
    explicit SpendCard(tk::Key key = {}) : tk::StatelessWidget(std::move(key)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
};

// "12.5K", "3M", isolated left to right; below a thousand the plain number;
// "—" for a value too large to write so.
QString compactNumber(double value);

}  // namespace mer
