#pragma once
// The home tab's checklist of the seven things that make the app useful for a
// car: it counts what is done and offers the next three open steps.
#include "lib/controller/facades/account_facade.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/controller/facades/settings_facade.h"
#include "toolkit/tk.h"

#include <QString>
#include <vector>

namespace mer {

class AccountFacade;
class OwnerLogOps;
class SettingsFacade;
struct Vehicle;

struct SetupStep {
    QString id;  // "account", "odometer", "photo", "first", "papers", "screen", "theme"
    bool done = false;
};

// The seven steps, always in that order; `owner` may be null (no owner
// features wired: the entries and papers read as none).
std::vector<SetupStep> setupSteps(AccountFacade& account, SettingsFacade& settings, OwnerLogOps* owner,
                                  const Vehicle& vehicle);

class SetupCard : public tk::StatelessWidget {
public:
    explicit SetupCard(tk::Key key = {}) : tk::StatelessWidget(std::move(key)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
};

}  // namespace mer
