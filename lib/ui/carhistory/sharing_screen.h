#pragma once
// Sharing a car with family members: who shares it, one-time invitation
// codes and removing members (the owner), leaving the car (a member); and
// the dialog in which a user joins a car with a code from its owner.
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <QString>
#include <exception>
#include <memory>

namespace mer {

class AppLocalizations;

struct ShareCarScreenArgs {
    QString vehicleId;  // a car of the garage; the current car when empty
    tk::Key key;
};
class ShareCarScreen : public tk::StatefulWidget {
public:
    explicit ShareCarScreen(ShareCarScreenArgs a = {}) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    ShareCarScreenArgs args;
};

// The join dialog; true when a car was joined.
rt::Task<bool> showJoinCarDialog(tk::ContextRef context);

// The message of a failed sharing action: the service's refusals in their
// own words, anything else (no connection included) as needing a connection.
QString sharingProblem(const AppLocalizations& l, const std::exception& failure);
QString sharingProblem(const AppLocalizations& l, std::exception_ptr failure);

}  // namespace mer
