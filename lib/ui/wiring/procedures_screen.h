#pragma once
// Resets and relearns: the procedures screen lists every kind of procedure
// for the chosen car with how closely the book knows it, and searches them;
// the kind page shows one kind with its general explanation and the
// procedures offered for the car, whose steps can be ticked off. The car is
// the current one (owner) or the one remembered (workshop), and can be
// changed in a sheet.
#include "lib/core/wiring/procedure_book.h"
#include "toolkit/tk.h"

#include <optional>

namespace mer {

class CatalogBundle;
struct CarModel;

// A car as the procedures screens show it.
struct ProcedureCarRecord {
    wiring::ProcedureCar car;
    QString name;
};

struct ProceduresScreenArgs {
    std::optional<QString> kind;  // a kind whose page opens once the book is there
};

class ProceduresScreen : public tk::StatefulWidget {
public:
    explicit ProceduresScreen(ProceduresScreenArgs a = {}) : args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    ProceduresScreenArgs args;
};

class ProcedureKindScreen : public tk::StatefulWidget {
public:
    ProcedureKindScreen(wiring::ProcedureBook::Ptr book, wiring::ProcedureCar car, std::optional<QString> name, wiring::ProcedureOffer offer)
        : book(std::move(book)), car(std::move(car)), name(std::move(name)), offer(std::move(offer)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    wiring::ProcedureBook::Ptr book;
    wiring::ProcedureCar car;
    std::optional<QString> name;
    wiring::ProcedureOffer offer;
};

// The car of a catalog model and an optional year, named by make, model and
// year in the language.
ProcedureCarRecord procedureCarNamed(const CatalogBundle& bundle, const CarModel& model, std::optional<qint64> year, const QString& lang);
// Make and model of a catalog model in a language.
QString procedureModelName(const CatalogBundle& bundle, const CarModel& model, const QString& lang);
// The years a model's variants cover, newest first, each once.
std::vector<qint64> procedureModelYears(const CatalogBundle& bundle, const QString& modelId);
// The label of a source button: the address's host without "www.", or the
// text itself when it is no address.
QString procedureSourceLabel(const QString& source);

}  // namespace mer
