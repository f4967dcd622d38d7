#pragma once
// The last step of a purchase: the delivery contact and province, the car the
// parts are for, the bill, and the cash-on-delivery order.
#include "toolkit/tk.h"

#include <QString>
#include <memory>

namespace mer {

class CheckoutScreen : public tk::StatefulWidget {
public:
    explicit CheckoutScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

// A typed phone number as it is sent: Latin digits and "+" only.
QString checkoutDigits(const QString& typed);
// An optional "+" first, then 7 to 15 digits and nothing else.
bool checkoutPhoneOk(const QString& digits);

}  // namespace mer
