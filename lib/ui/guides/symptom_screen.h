#pragma once
// Symptoms that come without a fault code, grouped by area: each one unfolds
// into possible causes, suggested steps, the likely faults, a kept answer,
// the start of a guided question walk and the nearest centres.
#include "lib/core/diagnosis/diag_guide.h"
#include "toolkit/tk.h"

namespace mer {

class SymptomScreen : public tk::StatefulWidget {
public:
    SymptomScreen() : tk::StatefulWidget(tk::Key("symptom-screen")) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

class SymptomCard : public tk::StatefulWidget {
public:
    explicit SymptomCard(Symptom symptom) : tk::StatefulWidget(QStringLiteral("sym-card-") + symptom.id), symptom(std::move(symptom)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Symptom symptom;
};

}  // namespace mer
