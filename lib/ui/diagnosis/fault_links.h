#pragma once
// Buttons that lead from a fault to pages beside the diagnosis screens: the
// car diagrams of a model and the question to a linked workshop.
#include "toolkit/tk.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace mer {

// "Car diagrams" of a model, for a year when given.
class CarDiagramsButton : public tk::StatelessWidget {
public:
    struct Args {
        QString modelId;
        QString label;
        std::optional<qint64> year;
        tk::Key key;
    };
    explicit CarDiagramsButton(Args a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    Args args;
};

// "Ask your workshop about this" for fault codes; no room without a linked
// workshop.
class AskShopButton : public tk::StatelessWidget {
public:
    struct Args {
        QStringList codes;
        tk::Key key;
    };
    explicit AskShopButton(Args a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    Args args;
};

}  // namespace mer
