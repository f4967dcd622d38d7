#pragma once
// The guided question walk of one symptom: one question at a time, the trail
// of answers given, one question back or start over, and at an end the
// verdict with its steps, a vote, a report button and the nearest centres.
#include "lib/core/diagnosis/diag_guide.h"
#include "toolkit/tk.h"

namespace mer {

class GuideWalkScreen : public tk::StatefulWidget {
public:
    explicit GuideWalkScreen(Symptom symptom) : tk::StatefulWidget(tk::Key("walk-screen")), symptom(std::move(symptom)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Symptom symptom;
};

}  // namespace mer
