#pragma once
// The service centres of the kept directory: filtered by service, city and
// offers, ranked from the device position or the chosen city, each on a
// card with its contact buttons. CentersView is the home shell's tab and the
// body of CentersScreen, the page opened for a service.
#include "toolkit/tk.h"

#include <QString>
#include <memory>
#include <optional>

namespace mer {

struct CentersViewArgs {
    std::optional<QString> service;
    tk::Key key;
};

class CentersView : public tk::StatefulWidget {
public:
    explicit CentersView(CentersViewArgs a = {}) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    CentersViewArgs args;
};

class CentersScreen : public tk::StatelessWidget {
public:
    explicit CentersScreen(CentersViewArgs a = {}) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    CentersViewArgs args;
};

}  // namespace mer
