#pragma once
// The current car's twin: a top-view drawing whose components are tinted by
// what the service knows about them, the list of components with their
// latest evidence, and the repetition signs worth checking. No overall score.
#include "lib/core/records/passport.h"
#include "toolkit/tk.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace mer {

class TwinScreen : public tk::StatefulWidget {
public:
    explicit TwinScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

// The content of one health view; `onSelect` gets the key of a tapped
// component, `onEvidence` a tapped piece of evidence.
struct TwinViewArgs {
    VehicleHealth health;
    std::optional<QString> selected;
    std::function<void(const QString&)> onSelect;
    std::function<void(const Evidence&)> onEvidence;
    tk::Key key;
};
class TwinView : public tk::StatelessWidget {
public:
    explicit TwinView(TwinViewArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    TwinViewArgs args;
};

}  // namespace mer
