#pragma once
// The owner's question to a linked workshop, for a car when chosen and with
// the fault codes it came from; a sent question becomes the case's page.
#include "toolkit/tk.h"

#include <QStringList>
#include <optional>

namespace mer {

struct AskShopScreenArgs {
    std::optional<qint64> link;  // the workshop link; the first one when none
    QStringList codes;
};
class AskShopScreen : public tk::StatefulWidget {
public:
    explicit AskShopScreen(AskShopScreenArgs a, tk::Key key = {}) : tk::StatefulWidget(std::move(key)), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    AskShopScreenArgs args;
};

}  // namespace mer
