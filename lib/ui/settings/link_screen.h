#pragma once
// Links the current car to its maker's live data source through the service:
// starts the maker's approval, shows the link's status, asks for a reading
// now and cancels the link. The link is read-only; all the work with the
// maker happens on the service.
#include "toolkit/tk.h"

#include <memory>
#include <vector>

namespace mer {

class LinkScreen : public tk::StatefulWidget {
public:
    explicit LinkScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

// The VIN field's input rules: Arabic-Indic and Persian digits become Latin
// ones, every character outside A-Z, a-z and 0-9 is dropped, at most 17.
std::vector<tk::FormatterPtr> vinFieldFormatters();

}  // namespace mer
