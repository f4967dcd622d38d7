#pragma once
// Car diagrams kept by the service: electrical and mechanical drawings of a
// car model, each with its files (PDF documents or pictures). The readers
// never fail: what does not fit is dropped.
#include "lib/core/base/json_view.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QString>
#include <optional>
#include <vector>

namespace mer {
class ApiClient;
}

namespace mer::wiring {

struct CarDiagramFile {
    QString url;
    QString mime;
    static std::optional<CarDiagramFile> of(JsonView value);
    bool operator==(const CarDiagramFile&) const = default;
};

struct CarDiagram {
    qint64 id = 0;
    QString kind = QStringLiteral("electrical");  // or "mechanical"
    QString title;
    std::optional<qint64> refYear;
    std::optional<QString> note;
    std::optional<QString> source;
    std::vector<CarDiagramFile> files;
    bool forShops = false;
    static std::optional<CarDiagram> of(JsonView value);
    bool operator==(const CarDiagram&) const = default;
};

struct CarDiagrams {
    std::vector<CarDiagram> diagrams;
    int shopsOnly = 0;  // further diagrams only workshops may open (0..999)
    static CarDiagrams of(JsonView map);
};

// GET /catalog/diagrams for a variant, else a model, and a year.
rt::Task<CarDiagrams> fetchCarDiagrams(ApiClient& api, std::optional<QString> modelId, std::optional<QString> variantId,
                                       std::optional<int> year);

}  // namespace mer::wiring
