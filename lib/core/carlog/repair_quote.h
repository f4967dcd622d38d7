#pragma once
// Checking a workshop's repair quote before agreeing to it: the total, what
// others' cars of the kind lasted on the same part, whether the work lies
// near the catalytic converter, and the fitted-part entry the agreed work
// becomes under the car's guarantees.
#include "lib/core/carlog/book_kinds.h"
#include "lib/core/carlog/shared_figures.h"
#include "runtime/time.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace mer {

struct RepairQuote {
    QString category = QStringLiteral("brakes");  // one of CarPart::categories()
    QString currency = QStringLiteral("IQD");
    std::optional<QString> quality;  // "genuine", "aftermarket", "used"
    std::optional<double> quote, labour;
    std::optional<qint64> months;  // the guarantee
    QString shop;                  // as typed

    // The quote plus the labour (none counts 0); none without a quote.
    std::optional<double> total() const;
};

// Work on these categories is done close to the catalytic converter.
bool nearConverter(const QString& category);

// The first four parts-life rows of the category, in their order.
std::vector<PartLife> partsLifeFor(const std::vector<PartLife>& rows, const QString& category);

// The agreed work as a new fitted-part entry (no id yet) for the sheet to
// complete: fitted today, marked as work, with the codes it is done for.
CarPart repairOkDraft(const RepairQuote& quote, rt::LocalDate today, QStringList codes);

}  // namespace mer
