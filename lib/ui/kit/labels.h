#pragma once
// Display labels of the codes and states that records and services carry.
// Each function matches its value exactly (case matters) against a fixed list
// and returns the text of the first match in the user's language; a value
// that no row names falls back to a fixed text, to the value isolated left to
// right (so an unknown code reads right inside right-to-left text), or to the
// value as it stands.
#include "lib/core/carlog/documents.h"
#include "lib/core/records/link_state.h"
#include "lib/core/records/passport.h"
#include "lib/l10n/app_localizations.h"
#include "toolkit/foundation.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tk {
class BuildContext;
}

namespace mer {

// --- shared codes -------------------------------------------------------------

// Kind of a fault entry; unknown: isolated; absent: "—" isolated.
QString kindLabel(const AppLocalizations& l, const std::optional<QString>& kind);
// State of a trouble code; unknown: isolated.
QString codeStatusLabel(const AppLocalizations& l, const QString& status);
// unknown: urgencyUnknown.
QString urgencyLabel(const AppLocalizations& l, const QString& urgency);
// Source of a car's live data; unknown: isolated.
QString providerLabel(const AppLocalizations& l, const QString& provider);
// What a data source can do; unknown: isolated.
QString capabilityLabel(const AppLocalizations& l, const QString& capability);
// ISO 3166 alpha-2 code; unknown: isolated.
QString countryLabel(const AppLocalizations& l, const QString& code);
// Where a reading came from; unknown: originUnknown.
QString originLabel(const AppLocalizations& l, const QString& origin);
// unknown: powertrainUnknown.
QString powertrainLabel(const AppLocalizations& l, const QString& powertrain);
// Type of a car log entry; unknown: logTypeOther.
QString logTypeLabel(const AppLocalizations& l, const QString& type);
// How closely a code explanation matches the car; unknown: matchStandard.
QString matchLevelLabel(const AppLocalizations& l, const QString& level);
// Scenarios of the car simulator; unknown: isolated.
QString simScenarioLabel(const AppLocalizations& l, const QString& scenario);
// The link state of the current car; `hasAlerts` matters for ok only.
QString linkStateText(const AppLocalizations& l, LinkState state, bool hasAlerts);

// --- the owner's records ------------------------------------------------------

// Service category; unknown: catOther.
QString categoryLabel(const AppLocalizations& l, const QString& category);
// The same category as it reads inside a sentence ("No tyre work in the
// log"), in each language's own grammar; unknown: the form of catOther.
QString categoryInText(const AppLocalizations& l, const QString& category);
// Field of a service record by its record key; unknown: isolated.
QString recordFieldLabel(const AppLocalizations& l, const QString& field);
// "ocr" or anything else (manual).
QString fieldSourceLabel(const AppLocalizations& l, const QString& source);
// unknown: remStateUnknown.
QString reminderStateLabel(const AppLocalizations& l, const QString& state);
// Status of a part of the car's twin; unknown: twStatusNone.
QString componentStatusLabel(const AppLocalizations& l, const QString& status);
// A part of the car's twin; unknown: isolated.
QString componentLabel(const AppLocalizations& l, const QString& component);
// What an assistant answer cites; unknown: isolated.
QString citationTypeLabel(const AppLocalizations& l, const QString& type);
// Status of a car's online link; unknown: lkStatusNone.
QString linkStatusLabel(const AppLocalizations& l, const QString& status);
// Why a link gives no reading; unknown: lkReasonProvider.
QString linkReasonText(const AppLocalizations& l, const QString& reason);
// State of a passport share link; unknown: ppLinkExpired.
QString shareStateLabel(const AppLocalizations& l, const QString& state);
// Why no energy consumption can be shown; unknown: batConsUnknown.
QString consumptionReasonText(const AppLocalizations& l, const QString& reason);
// State of a workshop's quote; unknown: the value as it stands.
QString wsQuoteLabel(const AppLocalizations& l, const QString& state);
// Status of a workshop request; unknown: the value as it stands.
QString wsStatusLabel(const AppLocalizations& l, const QString& status);

// Kind of a car paper; "other" and unknown: catOther.
QString documentKindLabel(const AppLocalizations& l, const QString& kind);
// The paper's title when it is not empty, else the label of its kind.
QString documentName(const AppLocalizations& l, const CarDocument& document);
// Category of a fitted part: the part words, else the service category label.
QString partLabel(const AppLocalizations& l, const QString& category);

// The glyph of a part of the car's twin (MerIconsRegular, never mirrored).
tk::IconData componentIcon(const QString& component);

// What the text reader made of an attachment.
QString ocrStatusText(const AppLocalizations& l, const Attachment& attachment);

// Why a reminder is due: the plan's document and date, or "set by you".
QString reminderBasisText(const AppLocalizations& l, const Reminder& reminder);
QString reminderBasisText(tk::BuildContext& context, const Reminder& reminder);

// The due lines of a reminder, each only when its field is present: the due
// distance, the due day, the distance left or over, the days left or over.
QStringList reminderDueLines(const AppLocalizations& l, const Reminder& reminder);
QStringList reminderDueLines(tk::BuildContext& context, const Reminder& reminder);

}  // namespace mer
