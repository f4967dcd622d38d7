#pragma once
// The owner's store orders and, under them, the parts the owner asked the
// store for; the order page that follows one order.
#include "toolkit/tk.h"

#include <QString>
#include <memory>

namespace mer {

class OrdersScreen : public tk::StatefulWidget {
public:
    explicit OrdersScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

class OrderScreen : public tk::StatefulWidget {
public:
    explicit OrderScreen(QString number, tk::Key key = {}) : tk::StatefulWidget(std::move(key)), number(std::move(number)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    QString number;
};

// The arrow between the order's step and the next, in the reading direction.
QString orderStepArrow(tk::TextDirection direction);

}  // namespace mer
