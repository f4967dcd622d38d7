#pragma once
// The owner's single entry to every diagnosis tool: what needs attention on
// the current car, the button that reads the car through an adapter, and the
// groups of tools, each entry opening one tool page. Opened as a plain page
// from the home tab and from a notice that points to the diagnosis.
#include "toolkit/tk.h"

namespace mer {

class DiagnosisHub : public tk::StatelessWidget {
public:
    explicit DiagnosisHub(tk::Key key = {}) : tk::StatelessWidget(std::move(key)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
};

}  // namespace mer
