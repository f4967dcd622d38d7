#include "lib/core/carlog/shared_figures.h"

#include "lib/core/base/json_read.h"
#include "lib/core/carlog/sync_queue.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/time.h"

namespace mer {

using namespace Qt::Literals::StringLiterals;

namespace shared_figures_impl {

template <typename T>
std::vector<T> rows(const rt::Json& stored) {
    std::vector<T> out;
    if (!stored.is_object()) return out;
    const rt::Json& data = jField(stored, "data");
    if (!data.is_array()) return out;
    for (const rt::Json& e : data)
        if (auto r = T::tryParse(e)) out.push_back(std::move(*r));
    return out;
}

}  // namespace shared_figures_impl

using namespace shared_figures_impl;

std::optional<PriceFigure> PriceFigure::tryParse(const rt::Json& v) {
    if (!v.is_object()) return std::nullopt;
    const auto category = jText(jField(v, "category"));
    const auto currency = jText(jField(v, "currency"));
    const auto low = jReal(jField(v, "low"));
    const auto mid = jReal(jField(v, "mid"));
    const auto high = jReal(jField(v, "high"));
    if (!category || !currency || !low || !mid || !high) return std::nullopt;
    PriceFigure f;
    f.category = *category;
    f.currency = *currency;
    f.low = *low;
    f.mid = *mid;
    f.high = *high;
    f.owners = jExactInt(jField(v, "owners")).value_or(0);
    f.sameModel = jFlag(jField(v, "sameModel"));
    return f;
}

int PriceFigure::judge(double price) const {
    if (price > 1.35 * high) return 2;
    if (price > high) return 1;
    if (price < low) return -1;
    return 0;
}

MarketPrices MarketPrices::fromJson(const rt::Json& v) {
    MarketPrices m;
    if (!v.is_object()) return m;
    if (const rt::Json& items = jField(v, "items"); items.is_array())
        for (const rt::Json& e : items)
            if (auto f = PriceFigure::tryParse(e)) m.items.push_back(std::move(*f));
    if (const rt::Json& fuel = jField(v, "fuel"); fuel.is_array())
        for (const rt::Json& e : fuel) {
            if (!e.is_object()) continue;
            const auto currency = jText(jField(e, "currency"));
            const auto perLitre = jReal(jField(e, "perLitre"));
            if (!currency || !perLitre) continue;
            m.fuel.push_back(FuelPriceRow{*currency, jExactInt(jField(e, "owners")).value_or(0), *perLitre});
        }
    return m;
}

std::optional<PriceFigure> MarketPrices::of(const QString& category, const QString& currency) const {
    for (const PriceFigure& f : items)
        if (f.category == category && f.currency == currency) return f;
    return std::nullopt;
}

SimilarCars SimilarCars::fromJson(const rt::Json& v) {
    SimilarCars s;
    if (!v.is_object()) return s;
    s.fromKm = jExactInt(jField(v, "fromKm"));
    s.toKm = jExactInt(jField(v, "toKm"));
    if (const rt::Json& faults = jField(v, "faults"); faults.is_array())
        for (const rt::Json& e : faults) {
            const auto code = jText(jField(e, "code"));
            const auto owners = jExactInt(jField(e, "owners"));
            if (!e.is_object() || !code || !owners) continue;
            s.faults.push_back(SimilarFault{*code, *owners, jText(jField(e, "title"))});
        }
    if (const rt::Json& services = jField(v, "services"); services.is_array())
        for (const rt::Json& e : services) {
            const auto category = jText(jField(e, "category"));
            const auto owners = jExactInt(jField(e, "owners"));
            if (!e.is_object() || !category || !owners) continue;
            s.services.push_back(SimilarService{*category, *owners});
        }
    return s;
}

std::optional<StationFigure> StationFigure::tryParse(const rt::Json& v) {
    const auto name = jText(jField(v, "name"));
    const auto owners = jExactInt(jField(v, "owners"));
    if (!v.is_object() || !name || !owners) return std::nullopt;
    return StationFigure{*name, *owners, jExactInt(jField(v, "good")).value_or(0),
                         jExactInt(jField(v, "bad")).value_or(0)};
}

std::optional<PartLife> PartLife::tryParse(const rt::Json& v) {
    const auto category = jText(jField(v, "category"));
    const auto brand = jText(jField(v, "brand"));
    const auto owners = jExactInt(jField(v, "owners"));
    const auto km = jExactInt(jField(v, "km"));
    if (!v.is_object() || !category || !brand || !owners || !km) return std::nullopt;
    return PartLife{*category, *brand, *owners, *km};
}

rt::Json SharedFiguresRepo::member(const QString& vehicleId, const char* key) const {
    const std::optional<rt::Json> stored = kv_.getJson(keyOf(vehicleId));
    if (!stored) return nullptr;
    return jField(*stored, key);
}

SimilarCars SharedFiguresRepo::similar(const QString& vehicleId) const {
    return SimilarCars::fromJson(member(vehicleId, "similar"));
}

MarketPrices SharedFiguresRepo::prices(const QString& vehicleId) const {
    return MarketPrices::fromJson(member(vehicleId, "prices"));
}

std::vector<StationFigure> SharedFiguresRepo::stations(const QString& vehicleId) const {
    return rows<StationFigure>(member(vehicleId, "stations"));
}

std::vector<PartLife> SharedFiguresRepo::partsLife(const QString& vehicleId) const {
    return rows<PartLife>(member(vehicleId, "partsLife"));
}

rt::Task<void> SharedFiguresRepo::refresh(QString vehicleId, bool force) {
    const std::optional<rt::Json> stored = kv_.getJson(keyOf(vehicleId));
    std::optional<rt::Instant> at;
    if (stored && stored->is_object())
        if (auto text = jStr(jField(*stored, "at"))) at = rt::parseIso(QStringView(*text));
    if (!force && at && (clock_.now() - *at) < rt::Micros(86'400'000'000LL)) co_return;

    ApiClient& api = api_;
    KvStore& kv = kv_;
    rt::Clock& clock = clock_;
    auto similarReq = api.call("GET", carlogPath(vehicleId, u"similar"_s));
    rt::Json similar = co_await std::move(similarReq);
    auto pricesReq = api.call("GET", carlogPath(vehicleId, u"prices"_s));
    rt::Json prices = co_await std::move(pricesReq);
    std::optional<rt::Json> stations, partsLife;
    try {
        auto r = api.call("GET", carlogPath(vehicleId, u"stations"_s));
        stations = co_await std::move(r);
    } catch (const ApiException&) {
    }
    try {
        auto r = api.call("GET", carlogPath(vehicleId, u"parts-life"_s));
        partsLife = co_await std::move(r);
    } catch (const ApiException&) {
    }
    rt::Json entry = rt::Json::object();
    entry["at"] = rt::toUtf8(rt::isoUtcFull(clock.now()));
    entry["similar"] = std::move(similar);
    entry["prices"] = std::move(prices);
    if (stations) entry["stations"] = std::move(*stations);
    if (partsLife) entry["partsLife"] = std::move(*partsLife);
    auto write = kv.setJson(keyOf(vehicleId), entry);
    co_await std::move(write);
}

rt::Task<void> SharedFiguresRepo::drop(QString vehicleId) {
    auto r = kv_.remove(keyOf(vehicleId));
    co_await std::move(r);
}

}  // namespace mer
