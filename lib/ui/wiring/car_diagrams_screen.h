#pragma once
// Car diagrams from the service: the list page with one card per diagram
// (tabs when both kinds are there), the file viewer (PDF preview or a
// zoomable picture) and the opener (the button of the any-car faults screen
// calls it).
#include "lib/core/wiring/car_diagrams.h"
#include "toolkit/tk.h"

#include <optional>

namespace mer {

struct CarDiagramsScreenArgs {
    std::optional<QString> carLabel;
    std::optional<QString> variantId;
    std::optional<QString> modelId;
    std::optional<int> year;
};

class CarDiagramsScreen : public tk::StatefulWidget {
public:
    explicit CarDiagramsScreen(CarDiagramsScreenArgs a = {}) : args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    CarDiagramsScreenArgs args;
};

class CarDiagramViewer : public tk::StatefulWidget {
public:
    CarDiagramViewer(QString title, wiring::CarDiagramFile file) : title(std::move(title)), file(std::move(file)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    QString title;
    wiring::CarDiagramFile file;
};

// Opens the page of a model's diagrams through the route table.
void openCarDiagrams(tk::BuildContext& context, const std::optional<QString>& modelId, std::optional<int> year);

// The message of a failed file download.
QString carDiagramFailureText(const class AppLocalizations& l, std::exception_ptr failure);

}  // namespace mer
