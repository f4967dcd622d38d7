#pragma once
// A plain page that shows only its title: stands where a page that is not
// built yet is reached.
#include "toolkit/tk.h"

#include <QString>

namespace mer {

class PlaceholderPage : public tk::StatelessWidget {
public:
    struct Args {
        QString title;
        tk::Key key;
    };
    explicit PlaceholderPage(Args a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    Args args;
};

}  // namespace mer
