#pragma once
// The odometer check: dated readings (the car log's own and those typed off
// paper), the engine computer's distances and the other modules' copies,
// compared with the number on the dashboard; the verdict with one sentence
// per reason, every module's reading, and the whole as a text to share.
#include "lib/core/diagnosis/odometer_verdict.h"
#include "toolkit/tk.h"

#include <memory>
#include <optional>

namespace mer {

class OdometerScreen : public tk::StatefulWidget {
public:
    explicit OdometerScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

// The headline and the reasons of a verdict, coloured by the verdict word.
class VerdictCard : public tk::StatelessWidget {
public:
    explicit VerdictCard(MerVerdict verdict, tk::Key key = {}) : tk::StatelessWidget(std::move(key)), verdict(std::move(verdict)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    MerVerdict verdict;
};

// What each module said against the dashboard km (when there is one).
class ModulesCard : public tk::StatelessWidget {
public:
    ModulesCard(obd::MerModules modules, std::optional<qint64> dashKm, tk::Key key = {})
        : tk::StatelessWidget(std::move(key)), modules(std::move(modules)), dashKm(dashKm) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    obd::MerModules modules;
    std::optional<qint64> dashKm;
};

}  // namespace mer
