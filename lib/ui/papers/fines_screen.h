#pragma once
// The current car's traffic fines: what each is for, its stage under the
// published payment rules and the amount due now, the unpaid totals, the
// sheet that adds or edits a fine and the "I paid it" dialog.
#include "lib/core/carlog/book_kinds.h"
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

namespace mer {

class AppLocalizations;

class FinesScreen : public tk::StatefulWidget {
public:
    explicit FinesScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

// The label of a fine kind ("speed", ...; any other key reads as other).
QString fineLabel(const AppLocalizations& l, const QString& kind);

// The app store's search for the Ain Iraq app on the store host set below.
QUrl ainIraqUri();
void setAppStoreHost(QString host);

rt::Task<void> showFineSheet(tk::ContextRef context, QString vehicleId, std::optional<Fine> existing = std::nullopt);
rt::Task<void> showFinePaid(tk::ContextRef context, QString vehicleId, Fine fine, double due);

struct FineSheetArgs {
    QString vehicleId;
    std::optional<Fine> existing;
    tk::Key key;
};
class FineSheet : public tk::StatefulWidget {
public:
    explicit FineSheet(FineSheetArgs a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    FineSheetArgs args;
};

}  // namespace mer
