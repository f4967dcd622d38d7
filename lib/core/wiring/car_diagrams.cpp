/*
 * Turns the service's JSON list of a car's diagrams into plain values, and sends the request that
 * fetches it. The fetch awaits the call and hands the reply to the list reader, which reads the
 * diagrams, and these read their files. Input that is no object gives none or an empty result, so
 * a caller sees an odd reply as no diagrams.
 */
#include "lib/core/wiring/car_diagrams.h"

#include "lib/core/base/json_read.h"
#include "lib/core/base/json_view.h"
#include "lib/core/service/api_client.h"

#include <algorithm>
#include <cmath>

namespace mer::wiring {

std::optional<CarDiagramFile> CarDiagramFile::of(JsonView value) {
    if (!value.isObject()) return std::nullopt;
    std::optional<QString> url = value["url"].text();
    std::optional<QString> mime = value["mime"].text();
    if (!url || !mime) return std::nullopt;
    return CarDiagramFile{std::move(*url), std::move(*mime)};
}

std::optional<CarDiagram> CarDiagram::of(JsonView value) {
    if (!value.isObject()) return std::nullopt;
    // A number beyond the id's range is no id.
    const std::optional<qint64> number = value["id"].intAs<qint64>(RealAs::truncated);
    std::optional<QString> title = value["title"].text();
    if (!number || !title) return std::nullopt;
    CarDiagram d;
    d.id = *number;
    // Any value but exactly "mechanical" counts as electrical, a missing one included.
    d.kind = value["kind"].utf8() == "mechanical" ? QStringLiteral("mechanical") : QStringLiteral("electrical");
    d.title = std::move(*title);
    d.refYear = value["refYear"].intAs<qint64>(RealAs::truncated);
    // Blank text becomes none, so a set note or source has visible characters and no outer spaces.
    const auto text = [&](const char* key) -> std::optional<QString> {
        const std::optional<QString> t = value[key].nonBlank();
        return t ? std::optional<QString>(t->trimmed()) : std::nullopt;
    };
    d.note = text("note");
    d.source = text("source");
    d.files = value["files"].list(CarDiagramFile::of);
    d.forShops = value["forShops"].flag();
    return d;
}

CarDiagrams CarDiagrams::of(JsonView map) {
    CarDiagrams out;
    if (!map.isObject()) return out;
    out.diagrams = map["data"].list(CarDiagram::of);
    if (const std::optional<double> shops = map["shopsOnly"].real()) {
        // 12.9 gives 12, -3 gives 0 and 5000 gives 999. The finite test comes before the cast
        // because converting NaN to int is undefined.
        const double n = std::trunc(*shops);
        out.shopsOnly = std::isfinite(n) ? int(std::clamp(n, 0.0, 999.0)) : 0;
    }
    return out;
}

rt::Task<CarDiagrams> fetchCarDiagrams(ApiClient& api, std::optional<QString> modelId, std::optional<QString> variantId,
                                       std::optional<int> year) {
    ApiQuery query;
    // The variant wins when both are given, and the model id is then not sent.
    if (variantId)
        query.emplace_back(QStringLiteral("variant"), *variantId);
    else if (modelId)
        query.emplace_back(QStringLiteral("model"), *modelId);
    if (year) query.emplace_back(QStringLiteral("year"), QString::number(*year));
    const rt::Json reply = co_await api.call("GET", QStringLiteral("/catalog/diagrams"), std::nullopt, std::move(query));
    co_return CarDiagrams::of(reply);
}

}  // namespace mer::wiring
