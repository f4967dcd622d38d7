#pragma once
// The small pieces the repair guide's screens share: the came-back chip, the
// line of visits at which a code was read, the words of sources, AI states,
// seen sources and results, and the guide's calls through the scope's controller.
#include "lib/core/desk/faults.h"
#include "lib/l10n/app_localizations.h"
#include "toolkit/tk.h"

#include <QString>
#include <optional>

namespace mer {

struct FgBackChipArgs {
    bool back = false;
    bool noLater = false;
    bool now = false;
    std::optional<QString> when;
    tk::Key key;
};
// "Came back this time", "Came back" (or `when`), "No visit since" or "Did not come back".
tk::WidgetPtr fgBackChip(tk::BuildContext& context, FgBackChipArgs a);
// The first three visits of the code, each as its day and "(job number)", joined by " · ".
QString fgEarlierLine(tk::BuildContext& context, const FaultEarlier& code);

QString fgSourceText(const AppLocalizations& l, const FaultCode& code);
// None for a state without a text.
std::optional<QString> fgAiText(const AppLocalizations& l, const std::optional<QString>& state);
QString fgSeenWord(const AppLocalizations& l, const QString& word);
// "ok" -> OK, "fault" -> Fault found, anything else -> Skipped.
QString fgResultWord(const AppLocalizations& l, const QString& result);

DeskFaultsCalls deskFaults(tk::BuildContext& context);

}  // namespace mer
