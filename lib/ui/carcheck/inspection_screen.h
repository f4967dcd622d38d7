#pragma once
// The walk-round checklist a person takes round a car before buying it: each
// item of the guide's sections marked fine or with an issue (and a note),
// the car, its odometer, the car's codes read with the adapter and free
// notes; shared as a PDF the service makes or as plain text. Everything is
// kept as one draft on the device after every change.
#include "lib/core/carcheck/inspection_draft.h"
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <functional>
#include <memory>

namespace mer {

class AppLocalizations;

// The report words in the language of `l`.
InspectionWords inspectionWords(const AppLocalizations& l);

// Has the service make the PDF of a report document (once `before`, a draft
// write, is done when given) and shares it as `name` while `alive`. `busy` is
// told true at once and false at the end while `alive`; a service or
// connection failure is said in the "could not be made" message, any other
// failure passes on.
rt::Task<void> shareReportPdf(tk::ContextRef context, rt::LiveToken alive, QString name, rt::Json report, std::function<void(bool)> busy,
                              rt::SharedFuture<void> before = {});

class InspectionScreen : public tk::StatefulWidget {
public:
    explicit InspectionScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

}  // namespace mer
