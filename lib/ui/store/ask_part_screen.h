#pragma once
// Asking the store for a part it does not list: its name, details, a
// quantity, an optional photo and, when the owner agrees, the current car.
#include "toolkit/tk.h"

#include <QString>
#include <memory>

namespace mer {

class AskPartScreen : public tk::StatefulWidget {
public:
    explicit AskPartScreen(QString query = {}, tk::Key key = {}) : tk::StatefulWidget(std::move(key)), query(std::move(query)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    QString query;
};

}  // namespace mer
