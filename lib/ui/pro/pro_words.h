#pragma once
// The words of the pro engine: the language-neutral keys of decoded values,
// control modules, refused requests, on-board self-tests and their monitors
// turned into texts of the user's language. Pure functions of the text table
// and the key; every key outside the tables has a fallback text.
#include "lib/core/obd/protocol/pid_decode.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/carcheck/mer_words.h"

#include <QString>
#include <optional>

namespace mer {

// The label of a decoded value ("Engine speed (rpm)", "Fuel correction,
// short term · bank 1", "Value 9A (not decoded here)").
QString pidLabel(const AppLocalizations& l, const obd::PidValue& value);
// The value as shown: its figure and unit, or the word of a coded result.
QString pidShown(const AppLocalizations& l, const obd::PidValue& value);

// The name of a control module key; keys without a name of their own go to
// merModuleName.
QString proModuleName(const AppLocalizations& l, const QString& key);

// The reason word of a negative response code: "not_offered",
// "out_of_range", "locked", "not_now", "busy" or "refused".
QString refusalReason(std::optional<int> code);
// Why a module that is there gave no codes.
QString refusalText(const AppLocalizations& l, std::optional<int> code);

// The name of an on-board self-test id (the standard ids 1 to 12, else the
// maker's own test with its number in hex).
QString proTestName(const AppLocalizations& l, int id);
// The name of the component an on-board monitor id watches.
QString proMonitorName(const AppLocalizations& l, int id);

}  // namespace mer
