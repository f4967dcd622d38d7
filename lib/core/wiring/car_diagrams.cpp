#include "lib/core/wiring/car_diagrams.h"

#include "lib/core/base/json_read.h"
#include "lib/core/service/api_client.h"

#include <algorithm>
#include <cmath>

namespace mer::wiring {

std::optional<CarDiagramFile> CarDiagramFile::of(const rt::Json& value) {
    if (!value.is_object()) return std::nullopt;
    std::optional<QString> url = jText(value, "url");
    std::optional<QString> mime = jText(value, "mime");
    if (!url || !mime) return std::nullopt;
    return CarDiagramFile{std::move(*url), std::move(*mime)};
}

std::optional<CarDiagram> CarDiagram::of(const rt::Json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto id = value.find("id");
    std::optional<QString> title = jText(value, "title");
    if (id == value.end() || !title) return std::nullopt;
    // A number beyond the id's range is no id.
    const std::optional<qint64> number = jIntAs<qint64>(*id, RealAs::truncated);
    if (!number) return std::nullopt;
    CarDiagram d;
    d.id = *number;
    d.kind = jUtf8(jField(value, "kind")) == "mechanical" ? QStringLiteral("mechanical") : QStringLiteral("electrical");
    d.title = std::move(*title);
    d.refYear = jIntAs<qint64>(value, "refYear", RealAs::truncated);
    const auto text = [&](const char* key) -> std::optional<QString> {
        const std::optional<QString> t = jNonBlank(jField(value, key));
        return t ? std::optional<QString>(t->trimmed()) : std::nullopt;
    };
    d.note = text("note");
    d.source = text("source");
    const auto files = value.find("files");
    if (files != value.end() && files->is_array())
        for (const rt::Json& f : *files)
            if (auto file = CarDiagramFile::of(f)) d.files.push_back(std::move(*file));
    d.forShops = jFlag(value, "forShops");
    return d;
}

CarDiagrams CarDiagrams::of(const rt::Json& map) {
    CarDiagrams out;
    if (!map.is_object()) return out;
    const auto data = map.find("data");
    if (data != map.end() && data->is_array())
        for (const rt::Json& d : *data)
            if (auto diagram = CarDiagram::of(d)) out.diagrams.push_back(std::move(*diagram));
    if (const std::optional<double> shops = jReal(jField(map, "shopsOnly"))) {
        const double n = std::trunc(*shops);
        out.shopsOnly = std::isfinite(n) ? int(std::clamp(n, 0.0, 999.0)) : 0;
    }
    return out;
}

rt::Task<CarDiagrams> fetchCarDiagrams(ApiClient& api, std::optional<QString> modelId, std::optional<QString> variantId,
                                       std::optional<int> year) {
    ApiQuery query;
    if (variantId)
        query.emplace_back(QStringLiteral("variant"), *variantId);
    else if (modelId)
        query.emplace_back(QStringLiteral("model"), *modelId);
    if (year) query.emplace_back(QStringLiteral("year"), QString::number(*year));
    const rt::Json reply = co_await api.call("GET", QStringLiteral("/catalog/diagrams"), std::nullopt, std::move(query));
    co_return CarDiagrams::of(reply);
}

}  // namespace mer::wiring
