/*
 * Fetches figures drawn from other owners' cars and keeps them per vehicle as one stored JSON
 * entry. refresh() writes that entry whole, with the time under "at"; the getters read the store
 * again on each call and parse their own member of it. Parsing is lenient at the top, where a
 * missing or misshapen answer gives an empty result, and strict per row, where a row lacking a
 * required value yields none.
 */
#include "lib/core/carlog/shared_figures.h"

#include "lib/core/base/json_view.h"
#include "lib/core/carlog/sync_queue.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/time.h"

namespace mer {

using namespace Qt::Literals::StringLiterals;

namespace shared_figures_impl {

// The figures listed under "data" of a stored answer.
template <typename T>
std::vector<T> rows(JsonView stored) {
    return stored["data"].list(&T::tryParse);
}

}  // namespace shared_figures_impl

using namespace shared_figures_impl;

std::optional<PriceFigure> PriceFigure::tryParse(JsonView v) {
    if (!v.isObject()) return std::nullopt;
    const auto category = v["category"].text();
    const auto currency = v["currency"].text();
    const auto low = v["low"].real();
    const auto mid = v["mid"].real();
    const auto high = v["high"].real();
    // All three prices are required, since judge() compares against the bounds; the owner count
    // may be missing and then reads 0.
    if (!category || !currency || !low || !mid || !high) return std::nullopt;
    PriceFigure f;
    f.category = *category;
    f.currency = *currency;
    f.low = *low;
    f.mid = *mid;
    f.high = *high;
    f.owners = v["owners"].exactInt().value_or(0);
    f.sameModel = v["sameModel"].flag();
    return f;
}

int PriceFigure::judge(double price) const {
    // The widest bound is tested first, as a price beyond it is also above high. With low 60 and
    // high 100: 140 gives 2, 120 gives 1, 100 and 60 give 0, and 59 gives -1.
    if (price > 1.35 * high) return 2;
    if (price > high) return 1;
    if (price < low) return -1;
    return 0;
}

MarketPrices MarketPrices::fromJson(JsonView v) {
    MarketPrices m;
    if (!v.isObject()) return m;
    m.items = v["items"].list(&PriceFigure::tryParse);
    m.fuel = v["fuel"].list([](JsonView e) -> std::optional<FuelPriceRow> {
        const auto currency = e["currency"].text();
        const auto perLitre = e["perLitre"].real();
        // A fuel row is useless without its currency and price, whereas a missing owner count
        // becomes 0.
        if (!currency || !perLitre) return std::nullopt;
        return FuelPriceRow{*currency, e["owners"].exactInt().value_or(0), *perLitre};
    });
    return m;
}

std::optional<PriceFigure> MarketPrices::of(const QString& category, const QString& currency) const {
    // The currency has to match as well, as nothing is converted here; the first match wins.
    for (const PriceFigure& f : items)
        if (f.category == category && f.currency == currency) return f;
    return std::nullopt;
}

SimilarCars SimilarCars::fromJson(JsonView v) {
    SimilarCars s;
    if (!v.isObject()) return s;
    // Either end of the range may stay unset without affecting the lists below.
    s.fromKm = v["fromKm"].exactInt();
    s.toKm = v["toKm"].exactInt();
    s.faults = v["faults"].list([](JsonView e) -> std::optional<SimilarFault> {
        const auto code = e["code"].text();
        const auto owners = e["owners"].exactInt();
        if (!code || !owners) return std::nullopt;
        // The title is optional: a fault with just a code and an owner count is kept.
        return SimilarFault{*code, *owners, e["title"].text()};
    });
    s.services = v["services"].list([](JsonView e) -> std::optional<SimilarService> {
        const auto category = e["category"].text();
        const auto owners = e["owners"].exactInt();
        if (!category || !owners) return std::nullopt;
        return SimilarService{*category, *owners};
    });
    return s;
}

std::optional<StationFigure> StationFigure::tryParse(JsonView v) {
    if (!v.isObject()) return std::nullopt;
    const auto name = v["name"].text();
    const auto owners = v["owners"].exactInt();
    if (!name || !owners) return std::nullopt;
    return StationFigure{*name, *owners, v["good"].exactInt().value_or(0), v["bad"].exactInt().value_or(0)};
}

std::optional<PartLife> PartLife::tryParse(JsonView v) {
    if (!v.isObject()) return std::nullopt;
    const auto category = v["category"].text();
    const auto brand = v["brand"].text();
    const auto owners = v["owners"].exactInt();
    const auto km = v["km"].exactInt();
    if (!category || !brand || !owners || !km) return std::nullopt;
    return PartLife{*category, *brand, *owners, *km};
}

rt::Json SharedFiguresRepo::member(const QString& vehicleId, const char* key) const {
    const std::optional<rt::Json> stored = kv_.getJson(keyOf(vehicleId));
    // Becomes a JSON null, which the parsers turn into empty figures, so a vehicle never refreshed
    // needs no special case in the getters.
    if (!stored) return nullptr;
    return jField(*stored, key);
}

SimilarCars SharedFiguresRepo::similar(const QString& vehicleId) const {
    // The Json that member() returns lives until the end of this full expression and so outlasts
    // the parsing.
    return SimilarCars::fromJson(member(vehicleId, "similar"));
}

MarketPrices SharedFiguresRepo::prices(const QString& vehicleId) const {
    return MarketPrices::fromJson(member(vehicleId, "prices"));
}

std::vector<StationFigure> SharedFiguresRepo::stations(const QString& vehicleId) const {
    // Stations and part lives are stored as the whole answer, with their rows one level down,
    // hence rows() rather than fromJson().
    return rows<StationFigure>(member(vehicleId, "stations"));
}

std::vector<PartLife> SharedFiguresRepo::partsLife(const QString& vehicleId) const {
    return rows<PartLife>(member(vehicleId, "partsLife"));
}

rt::Task<void> SharedFiguresRepo::refresh(QString vehicleId, bool force) {
    const std::optional<rt::Json> stored = kv_.getJson(keyOf(vehicleId));
    // Stays empty when nothing is stored or the time can't be read, and the figures are then
    // fetched even without `force`.
    std::optional<rt::Instant> at;
    if (stored && stored->is_object())
        if (auto text = jStr(jField(*stored, "at"))) at = rt::parseIso(QStringView(*text));
    // The limit is 24 hours in microseconds: an entry 23 hours old is kept, one of exactly 24
    // hours is fetched again.
    if (!force && at && (clock_.now() - *at) < rt::Micros(86'400'000'000LL)) co_return;

    // Taken before the first suspension, so the later steps reach client, store and clock through
    // the coroutine's own references instead of the members.
    ApiClient& api = api_;
    KvStore& kv = kv_;
    rt::Clock& clock = clock_;
    // These two answers are required: an error from either leaves the function before setJson(),
    // and the stored entry stays as it was.
    rt::Json similar = co_await api.call("GET", carlogPath(vehicleId, u"similar"_s));
    rt::Json prices = co_await api.call("GET", carlogPath(vehicleId, u"prices"_s));
    // These two are optional. An ApiException leaves the value unset and the refresh goes on;
    // other exceptions still end it.
    std::optional<rt::Json> stations, partsLife;
    try {
        auto r = api.call("GET", carlogPath(vehicleId, u"stations"_s));
        stations = co_await std::move(r);
    } catch (const ApiException&) {
    }
    try {
        partsLife = co_await api.call("GET", carlogPath(vehicleId, u"parts-life"_s));
    } catch (const ApiException&) {
    }
    rt::Json entry = rt::Json::object();
    // Read after the answers have arrived, so the 24 hours count from the end of the fetch.
    entry["at"] = rt::toUtf8(rt::isoUtcFull(clock.now()));
    entry["similar"] = std::move(similar);
    entry["prices"] = std::move(prices);
    // The entry starts out empty, so figures that failed to load are absent from it rather than
    // carried over from the previous one.
    if (stations) entry["stations"] = std::move(*stations);
    if (partsLife) entry["partsLife"] = std::move(*partsLife);
    co_await kv.setJson(keyOf(vehicleId), entry);
}

rt::Task<void> SharedFiguresRepo::drop(QString vehicleId) {
    co_await kv_.remove(keyOf(vehicleId));
}

}  // namespace mer
