#pragma once
// Two small cards that bring the directory to where the owner meets a
// problem: NearestCenterCard under a fault code (the best-ranked centre for
// the services that handle it, its contacts, the full list, a recovery truck
// for a fault that says stop), and NearestForService, a one-line link under
// anything that names services. Both show nothing without a directory.
#include "toolkit/tk.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace mer {

class NearestCenterCard : public tk::StatelessWidget {
public:
    struct Args {
        QString code;
        std::optional<QString> definitionId;
        QString urgency = QStringLiteral("info");
        tk::Key key;
    };
    explicit NearestCenterCard(Args a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    Args args;
};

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
