#pragma once
// A contact's account statement in one currency: the opening balance, every
// movement with the balance after it, and where the account stands now.
#include "toolkit/tk.h"

#include <QString>
#include <memory>

namespace mer {

struct StatementArgs {
    qint64 contact = 0;
    QString currency = QStringLiteral("IQD");
    tk::Key key;
};

class StatementScreen : public tk::StatefulWidget {
public:
    explicit StatementScreen(StatementArgs a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    StatementArgs args;
};

}  // namespace mer
