#pragma once
// The words of the job scans: where a scan came from, when it was made, the
// status a tool gave a code, and the headings of a scan's modules. The card,
// the add screen and the review screen all name these the same way.
#include "lib/l10n/app_localizations.h"

#include <QString>
#include <optional>

namespace mer {

// "phone_adapter" and "typed" have their own words; anything else is a tool's report.
QString jsSourceText(const AppLocalizations& l, const QString& source);
// "after" and "delivery" have their own words; anything else is the car's arrival.
QString jsMomentText(const AppLocalizations& l, const QString& moment);
// current, pending, history, permanent, intermittent; none for anything else.
std::optional<QString> jsStatusText(const AppLocalizations& l, const std::optional<QString>& status);
// The heading of a module without a name, by its key.
QString jsModuleName(const AppLocalizations& l, const QString& key);
// ok, no_answer, not_scanned; none for anything else.
std::optional<QString> jsStateText(const AppLocalizations& l, const std::optional<QString>& state);

// The three moments a scan can be taken at, in the order they are offered.
inline constexpr const char* kJobScanMoments[] = {"received", "after", "delivery"};

}  // namespace mer
