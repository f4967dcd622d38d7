#pragma once
// "Move my data": brings a CSV file (a fuel-log export or any table with a
// date and an amount) into the current car's costs after a preview, with an
// undo of the last import, and takes everything out as one spreadsheet file.
#include "lib/core/transfer/csv_import.h"
#include "toolkit/tk.h"

#include <QStringList>
#include <optional>

namespace mer {

class TransferScreen : public tk::StatefulWidget {
public:
    // The currencies a file may be in, in the order offered.
    static const QStringList& currencies();
    // At most this many new rows are listed before "…".
    static constexpr int kListed = 6;
    explicit TransferScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

}  // namespace mer
