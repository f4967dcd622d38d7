#pragma once
// A tappable row naming the best-ranked service centre that offers one of
// the given services; nothing when the list or the directory is empty or no
// centre offers them.
#include "toolkit/tk.h"

#include <QStringList>

namespace mer {

class NearestForService : public tk::StatelessWidget {
public:
    struct Args {
        QStringList services;
        tk::Key key;
    };
    explicit NearestForService(Args a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    Args args;
};

}  // namespace mer
