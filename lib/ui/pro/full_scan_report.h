#pragma once
// A full scan in two other forms: the plain-text report that is shared (with
// or without the raw adapter exchanges) and the body of a workshop job scan.
// Also the small word functions the full scan cards share: the status words
// of a module code, the kind of adapter and the title of a code.
#include "lib/controller/facades/garage_facade.h"
#include "lib/core/obd/records/full_scan.h"
#include "lib/l10n/app_localizations.h"
#include "runtime/json.h"

#include <QString>
#include <functional>
#include <optional>

namespace mer {

class GarageFacade;

// The title of a code in the user's language, or none.
using CodeTitleFn = std::function<std::optional<QString>(const QString& code)>;

// The report, lines joined by "\n" without a trailing line break. `lang` is
// the language of the dates and numbers, `title` the scanned car's title.
QString fullScanText(const AppLocalizations& l, const QString& lang, const obd::FullScan& scan, bool raw,
                     const QString& title, const CodeTitleFn& codeTitle);

// The status words of a module code ("Failing now · Stored · Lamp asked
// for"), joined by " · "; may be empty.
QString dtcStatusText(const AppLocalizations& l, const obd::ModuleDtc& dtc);

// "stn" with an STN identity, "basic" when the adapter lacked a capability,
// else "elm".
QString adapterKind(const obd::AdapterInfo& adapter);
// One sentence on the kind of adapter.
QString adapterKindText(const AppLocalizations& l, const obd::AdapterInfo& adapter);

// The title of the code's explanation from the catalog on the device, for
// the current vehicle (or no vehicle with `otherCar`); none unless matched.
std::optional<QString> proCodeTitle(GarageFacade& app, const QString& code, bool otherCar);

// The sentence of one clearing of the engine codes.
QString clearedLineText(const AppLocalizations& l, const QString& lang, const obd::ClearedLine& line);

// A scaled self-test number: three decimals, then trailing zeros and a
// trailing point dropped (2.5, 12, 31.232).
QString scaledNumberText(double value);
// The nine raw bytes of a self-test result as two-digit hex numbers: monitor,
// test, unit id, value, lower and upper limit (high byte first).
QString testBytesText(const obd::MonitorTest& test);
// "31.232 mV (0 – 40)" when the unit id is known, else none. `gap` goes
// between the unit and the bracket.
std::optional<QString> testScaledText(const obd::MonitorTest& test, const QString& gap = QStringLiteral(" "));

// The body of a workshop job scan, or none when it would hold no module.
std::optional<rt::Json> fullScanJobBody(const AppLocalizations& l, const QString& lang, const obd::FullScan& scan,
                                        qint64 jobId);

}  // namespace mer
