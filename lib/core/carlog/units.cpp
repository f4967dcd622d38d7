/*
 * Keeps the choice of kilometres or miles in the key-value store, per vehicle with a global
 * fallback, and converts whole distances. The choice is not cached here, so miles asks the store
 * at each call. The coroutines set and adopt wait for their writes and then call the listeners,
 * provided this object still exists.
 */
#include "lib/core/carlog/units.h"

#include "lib/core/storage/kv_store.h"
#include "runtime/numbers.h"

#include <vector>

namespace mer {

using namespace Qt::Literals::StringLiterals;

namespace units_impl {

constexpr double kMile = 1.609344;

QString keyFor(const std::optional<QString>& vehicleId) {
    return vehicleId ? u"mer.unit."_s + *vehicleId : u"mer.unit"_s;
}

}  // namespace units_impl

bool MerUnits::miles(const std::optional<QString>& vehicleId) const {
    std::optional<QString> v;
    if (vehicleId) v = kv_.getString(units_impl::keyFor(vehicleId));
    if (!v) v = kv_.getString(units_impl::keyFor(std::nullopt));
    // With no value under either key v stays empty, which is unequal to "mi" and so means
    // kilometres.
    return v == u"mi"_s;
}

rt::Task<void> MerUnits::set(std::optional<QString> vehicleId, bool miles) {
    const rt::LiveToken alive = live_.token();
    auto w = kv_.setString(units_impl::keyFor(vehicleId), miles ? u"mi"_s : u"km"_s);
    co_await std::move(w);
    if (alive) notifyListeners();
}

rt::Task<void> MerUnits::adopt(QString vehicleId) {
    const QString own = units_impl::keyFor(vehicleId);
    if (kv_.getString(own)) co_return;
    const rt::LiveToken alive = live_.token();
    const bool global = miles(std::nullopt);
    // A local reference, because this object may be gone after the first wait while the second
    // write still needs the store.
    KvStore& kv = kv_;
    auto w = kv.setString(own, global ? u"mi"_s : u"km"_s);
    co_await std::move(w);
    co_await kv.setString(units_impl::keyFor(std::nullopt), u"km"_s);
    if (alive) notifyListeners();
}

// 100 km is 62.14 miles and gives 62. Rounding makes the way back inexact: 1 km becomes 1 mile,
// which becomes 2 km.
qint64 MerUnits::kmToMiles(qint64 km) { return rt::roundToInt(double(km) / units_impl::kMile).value_or(0); }

qint64 MerUnits::milesToKm(qint64 miles) { return rt::roundToInt(double(miles) * units_impl::kMile).value_or(0); }

int MerUnits::addListener(std::function<void()> listener) {
    const int id = nextListener_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

void MerUnits::removeListener(int id) { listeners_.erase(id); }

void MerUnits::notifyListeners() {
    // Calls go over a copy, so a listener may add or remove listeners without upsetting the loop.
    std::vector<std::function<void()>> now;
    for (const auto& [id, f] : listeners_) now.push_back(f);
    for (const auto& f : now) f();
}

}  // namespace mer
