#pragma once
// Quotes from verified workshops for the current car: write what is needed,
// tick what may be shared, send; then the car's requests with their quotes,
// where the owner accepts one (which books the job), approves the invoice,
// rates the finished job or withdraws an open request.
#include "toolkit/tk.h"

#include <memory>

namespace mer {

class WorkshopsScreen : public tk::StatefulWidget {
public:
    explicit WorkshopsScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

}  // namespace mer
