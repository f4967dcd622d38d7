#pragma once
// The small row under a code's explanation while the service writes an AI
// note for the code: an icon and "Looking this code up…". It follows the
// controller's set of codes being looked up and takes no room otherwise.
#include "toolkit/framework.h"

#include <QString>

namespace mer {

struct CodeLookingUpArgs {
    QString code;
    tk::Key key;
};

class CodeLookingUp : public tk::StatelessWidget {
public:
    explicit CodeLookingUp(CodeLookingUpArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    CodeLookingUpArgs args;
};

}  // namespace mer
