#pragma once
// The return sheet of a bill (or of a delivered job): how much of each line
// comes back, whether money changes hands now and through which account. The
// goods go back to the stock and the return is a paper of its own.
#include "lib/core/desk/bills.h"
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <QStringList>
#include <optional>
#include <vector>

namespace mer {

// Asks the quantities and makes the return of bill (or job) `id`; the new
// return bill, or none when the sheet was dismissed, nothing was typed (said
// in a snack) or the service refused (said in a snack). The quantities go as
// typed: the service checks them. `supplier`: the bill is a purchase, so the
// supplier pays back.
rt::Task<std::optional<DeskDoc>> giveBack(tk::ContextRef context, qint64 id, std::vector<DeskLine> lines, QStringList accounts,
                                          bool supplier = false);

// The quantities the sheet sends: each line's trimmed text by line id, in
// line order, leaving out those empty or exactly "0".
std::vector<std::pair<qint64, QString>> returnedQuantities(const std::vector<std::pair<qint64, QString>>& typed);

}  // namespace mer
