#pragma once
// The sale card of the current car: the owner's price, city, phone and a word
// to the buyer, made into a public link shown as a QR code and as text.
#include "runtime/json.h"
#include "toolkit/tk.h"

#include <QString>
#include <memory>

namespace mer {

class SaleScreen : public tk::StatefulWidget {
public:
    explicit SaleScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

// The "sale" object sent with the link: "price" and "currency" when the price
// reads as a number, then "city", "phone" and "note" when not blank.
rt::Json saleObject(const QString& price, const QString& currency, const QString& city, const QString& phone, const QString& note);

}  // namespace mer
