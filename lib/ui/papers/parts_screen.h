#pragma once
// The parts bought and repairs done on the current car with their guarantee,
// the claim cards for faults that came back under guarantee, how long the
// same parts lasted others, and the sheet that records one entry.
#include "lib/core/carlog/book_kinds.h"
#include "lib/core/carlog/warranty.h"
#include "lib/core/diagnosis/scan_history.h"
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <QString>
#include <memory>
#include <optional>

namespace mer {

class AppLocalizations;

// The category, then the brand and the name when present, joined by " · ".
QString partTitle(const AppLocalizations& l, const CarPart& part);
// "Guarantee over", or the end day and the kilometres left; none without a
// guarantee.
std::optional<QString> warrantyText(tk::BuildContext& context, const CarPart& part, std::optional<qint64> odometerKm = std::nullopt);
// The message to the mechanic about a fault back under guarantee.
QString claimMessage(tk::BuildContext& context, const WarrantyClaimOf<SavedScan>& claim);

class ClaimCard : public tk::StatelessWidget {
public:
    explicit ClaimCard(WarrantyClaimOf<SavedScan> claim) : tk::StatelessWidget(QStringLiteral("claim-") + claim.code), claim(std::move(claim)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    WarrantyClaimOf<SavedScan> claim;
};

class PartsScreen : public tk::StatelessWidget {
public:
    explicit PartsScreen(tk::Key key = {}) : tk::StatelessWidget(std::move(key)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
};

struct PartSheetArgs {
    QString vehicleId;
    std::optional<CarPart> existing;
    std::optional<CarPart> draft;
    bool work = false;
};
class PartSheet : public tk::StatefulWidget {
public:
    explicit PartSheet(PartSheetArgs a) : args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    PartSheetArgs args;
};

// Opens the sheet for a new part or repair, a prepared one or a stored one;
// completes when it closes.
rt::Task<void> showPartSheet(tk::ContextRef context, PartSheetArgs args);

}  // namespace mer
