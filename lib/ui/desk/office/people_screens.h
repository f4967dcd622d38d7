#pragma once
// One contact of the workshop: what each side owes, taking or paying out
// money, the statements, the customer's cars, the tie to the owner's app,
// bills and payments; and the contact form and car form it opens.
#include "lib/core/desk/bills.h"
#include "toolkit/tk.h"

#include <functional>
#include <memory>
#include <optional>

namespace mer {

struct DeskPersonArgs {
    qint64 id = 0;
    // Opens a bill of the contact; its tiles do nothing without it.
    std::function<void(tk::BuildContext&, qint64 doc)> openDoc;
    tk::Key key;
};

class DeskPersonScreen : public tk::StatefulWidget {
public:
    explicit DeskPersonScreen(DeskPersonArgs a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    DeskPersonArgs args;
};

// Edits a contact that exists; pops with the saved contact.
class PersonFormScreen : public tk::StatefulWidget {
public:
    explicit PersonFormScreen(DeskPerson p, tk::Key key = {}) : tk::StatefulWidget(std::move(key)), p(std::move(p)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    DeskPerson p;
};

// The car sheet's content: pops with the car's body, sent by the contact page.
class CarForm : public tk::StatefulWidget {
public:
    explicit CarForm(std::optional<DeskCar> car, tk::Key key = tk::Key(QStringLiteral("dj-car-form")))
        : tk::StatefulWidget(std::move(key)), car(std::move(car)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    std::optional<DeskCar> car;
};

}  // namespace mer
