#include "lib/core/wiring/car_diagrams.h"

#include "lib/core/base/json_read.h"
#include "lib/core/service/api_client.h"

#include <algorithm>
#include <cmath>

namespace mer::wiring {

std::optional<CarDiagramFile> CarDiagramFile::of(const rt::Json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto url = value.find("url");
    const auto mime = value.find("mime");
    if (url == value.end() || !url->is_string() || mime == value.end() || !mime->is_string()) return std::nullopt;
    return CarDiagramFile{QString::fromStdString(url->get<std::string>()), QString::fromStdString(mime->get<std::string>())};
}

std::optional<CarDiagram> CarDiagram::of(const rt::Json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto id = value.find("id");
    const auto title = value.find("title");
    if (id == value.end() || title == value.end() || !title->is_string()) return std::nullopt;
    // A number beyond the id's range is no id.
    const std::optional<qint64> number = jIntAs<qint64>(*id, RealAs::truncated);
    if (!number) return std::nullopt;
    CarDiagram d;
    d.id = *number;
    const auto kind = value.find("kind");
    d.kind = kind != value.end() && kind->is_string() && kind->get<std::string>() == "mechanical" ? QStringLiteral("mechanical")
                                                                                                  : QStringLiteral("electrical");
    d.title = QString::fromStdString(title->get<std::string>());
    d.refYear = jIntAs<qint64>(value, "refYear", RealAs::truncated);
    const auto text = [&](const char* key) -> std::optional<QString> {
        const auto it = value.find(key);
        if (it == value.end() || !it->is_string()) return std::nullopt;
        const QString t = QString::fromStdString(it->get<std::string>()).trimmed();
        return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
    };
    d.note = text("note");
    d.source = text("source");
    const auto files = value.find("files");
    if (files != value.end() && files->is_array())
        for (const rt::Json& f : *files)
            if (auto file = CarDiagramFile::of(f)) d.files.push_back(std::move(*file));
    const auto shops = value.find("forShops");
    d.forShops = shops != value.end() && shops->is_boolean() && shops->get<bool>();
    return d;
}

CarDiagrams CarDiagrams::of(const rt::Json& map) {
    CarDiagrams out;
    if (!map.is_object()) return out;
    const auto data = map.find("data");
    if (data != map.end() && data->is_array())
        for (const rt::Json& d : *data)
            if (auto diagram = CarDiagram::of(d)) out.diagrams.push_back(std::move(*diagram));
    const auto shops = map.find("shopsOnly");
    if (shops != map.end() && shops->is_number()) {
        const double n = std::trunc(shops->get<double>());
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
