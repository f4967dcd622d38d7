#pragma once
// The workshop's customers: the customers tab of the workshop app (a search,
// adding a customer, the way to the repair history search), the page of one
// customer (phone and cars, call and WhatsApp, the tie to their app and its
// invite, their cases and repair history), adding a customer who has no app
// yet, and the search of what was repaired on a car at every workshop that
// shares its history.
#include "lib/core/workshop/shop_links.h"
#include "toolkit/tk.h"

#include <memory>
#include <optional>

namespace mer {

// The customers tab; the shell gives it its key.
class PlacePeopleTab : public tk::StatefulWidget {
public:
    explicit PlacePeopleTab(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

struct PlacePersonArgs {
    qint64 id = 0;
    // The customer already at hand, shown at once while the page loads.
    std::optional<PlacePerson> person;
    tk::Key key;
};
class PlacePersonScreen : public tk::StatefulWidget {
public:
    explicit PlacePersonScreen(PlacePersonArgs a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    PlacePersonArgs args;
};

// Closes with the new customer after a save, with nothing otherwise.
class AddPersonScreen : public tk::StatefulWidget {
public:
    explicit AddPersonScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

class PastRepairsScreen : public tk::StatefulWidget {
public:
    explicit PastRepairsScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

}  // namespace mer
