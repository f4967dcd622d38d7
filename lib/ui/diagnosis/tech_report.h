#pragma once
// The technician report: a short, anonymous summary of the current car for a
// workshop, as a report document (also the body of the PDF request, so its
// keys are a wire format) and as a message text.
#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/l10n/app_localizations.h"
#include "runtime/json.h"

#include <QString>

namespace mer {

class DiagnosisFacade;
struct WiringAreas;

// The report document of the current car: {"locale", "title", "facts":
// [{"label", "value"}], "sections": [{"title", "items": [{"label", "state",
// "stateLabel", "note"?}]}], "disclaimer"}. Only real data (no simulated
// scans, expenses or records). Needs a current car; without one the document
// has the frame only (the car fact and the codes section). `wiring` gives
// the car's wiring map and its log the plan's services.
rt::Json techReport(DiagnosisFacade& app, const WiringAreas& wiring, const AppLocalizations& l, const QString& locale,
                    const QString& complaint);

// The message text of a report document: title, facts, each section with
// one "• " line per item, the disclaimer.
QString techText(const rt::Json& report);

// Cuts of the item texts, in UTF-16 code units.
inline constexpr int kTechLabelCut = 200;
inline constexpr int kTechStateCut = 40;
inline constexpr int kTechNoteCut = 300;

}  // namespace mer
