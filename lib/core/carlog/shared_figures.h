#pragma once
// What owners of similar cars report, fetched from the service at most once
// a day per vehicle and read back as typed figures: faults and services of
// similar cars, market prices, fuel stations and how long parts last.
#include "lib/core/base/json_view.h"
#include "runtime/clock.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QString>
#include <optional>
#include <vector>

namespace mer {

class ApiClient;
class KvStore;

struct PriceFigure {
    QString category;
    QString currency;
    double low = 0;
    double mid = 0;
    double high = 0;
    qint64 owners = 0;
    bool sameModel = false;

    static std::optional<PriceFigure> tryParse(JsonView value);
    // 2 far above (more than 1.35 times high), 1 above, -1 below, 0 within.
    int judge(double price) const;
    bool operator==(const PriceFigure&) const = default;
};

struct FuelPriceRow {
    QString currency;
    qint64 owners = 0;
    double perLitre = 0;
    bool operator==(const FuelPriceRow&) const = default;
};

struct MarketPrices {
    std::vector<PriceFigure> items;
    std::vector<FuelPriceRow> fuel;

    static MarketPrices fromJson(JsonView value);
    std::optional<PriceFigure> of(const QString& category, const QString& currency) const;
    bool isEmpty() const { return items.empty() && fuel.empty(); }
};

struct SimilarFault {
    QString code;
    qint64 owners = 0;
    std::optional<QString> title;
    bool operator==(const SimilarFault&) const = default;
};

struct SimilarService {
    QString category;
    qint64 owners = 0;
    bool operator==(const SimilarService&) const = default;
};

struct SimilarCars {
    std::optional<qint64> fromKm;
    std::optional<qint64> toKm;
    std::vector<SimilarFault> faults;
    std::vector<SimilarService> services;

    static SimilarCars fromJson(JsonView value);
    bool isEmpty() const { return faults.empty() && services.empty(); }
};

struct StationFigure {
    QString name;
    qint64 owners = 0;
    qint64 good = 0;
    qint64 bad = 0;
    static std::optional<StationFigure> tryParse(JsonView value);
    bool operator==(const StationFigure&) const = default;
};

struct PartLife {
    QString category;
    QString brand;
    qint64 owners = 0;
    qint64 km = 0;
    static std::optional<PartLife> tryParse(JsonView value);
    bool operator==(const PartLife&) const = default;
};

// One key per vehicle, "figures.<vehicleId>"; nothing kept in memory.
class SharedFiguresRepo {
public:
    SharedFiguresRepo(ApiClient& api, KvStore& kv, rt::Clock& clock) : api_(api), kv_(kv), clock_(clock) {}

    // Fetches the four sets unless the stored ones are less than a day old
    // (or `force`). The similar cars and prices must both arrive; a refused
    // stations or parts-life request leaves that set out.
    rt::Task<void> refresh(QString vehicleId, bool force = false);
    SimilarCars similar(const QString& vehicleId) const;
    MarketPrices prices(const QString& vehicleId) const;
    std::vector<StationFigure> stations(const QString& vehicleId) const;
    std::vector<PartLife> partsLife(const QString& vehicleId) const;
    rt::Task<void> drop(QString vehicleId);

    static QString keyOf(const QString& vehicleId) { return QStringLiteral("figures.") + vehicleId; }

private:
    rt::Json member(const QString& vehicleId, const char* key) const;

    ApiClient& api_;
    KvStore& kv_;
    rt::Clock& clock_;
};

}  // namespace mer
