#pragma once
// Help at the scene of an accident: the safety steps, the emergency numbers,
// pictures of the scene and the other side's details, kept on the device as
// one draft until the owner sends the report as a message or as a PDF.
#include "lib/core/carlog/accident_report.h"
#include "toolkit/tk.h"

#include <memory>

namespace mer {

class AppLocalizations;

// The report words in the language of `l`.
AccidentWords accidentWords(const AppLocalizations& l);

class AccidentScreen : public tk::StatefulWidget {
public:
    explicit AccidentScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

}  // namespace mer
