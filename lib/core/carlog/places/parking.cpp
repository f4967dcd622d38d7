/*
 * Keeps a short parking history per vehicle as a JSON array in the key-value store, newest spot
 * first. Reads decode that array afresh each time, so no spots are held in memory. Changes read
 * the list, alter its front and pass it to write(), which trims, stores and then tells the
 * listeners. Platform events take the same path as direct calls: collect() sorts them and feeds
 * them to put() and left(). Because both compare against the newest stored spot, changes to a
 * vehicle must be applied one after another in time order.
 */
#include "lib/core/carlog/places/parking.h"

#include "lib/core/base/json_view.h"
#include "lib/core/carlog/sync_queue.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/time.h"

#include <algorithm>
#include <utility>

namespace mer {

using namespace Qt::Literals::StringLiterals;

namespace {

// Serves both directions of the conversion. The texts are stored with the spots, so a renamed one
// would make older spots read as "hand".
constexpr std::pair<ParkedBy, const char16_t*> kParkedByNames[] = {
    {ParkedBy::hand, u"hand"}, {ParkedBy::bluetooth, u"bluetooth"}, {ParkedBy::trip, u"trip"}, {ParkedBy::watch, u"watch"}};

ParkedBy parkedByOf(const QString& name) {
    for (const auto& [by, text] : kParkedByNames)
        if (name == QStringView(text)) return by;
    return ParkedBy::hand;
}

std::optional<rt::Instant> spotTime(JsonView v) {
    const std::optional<QString> text = v.str();
    if (!text) return std::nullopt;
    return rt::parseIso(QStringView(*text));
}

}  // namespace

QString nameOf(ParkedBy by) {
    for (const auto& [b, text] : kParkedByNames)
        if (b == by) return QString::fromUtf16(text);
    return u"hand"_s;
}

QString toString(ParkedBy by) { return u"ParkedBy."_s + nameOf(by); }

rt::Task<void> ChannelParkDriveLink::forgetParking(QString vehicleId) {
    rt::Json args = rt::Json::object();
    args["vehicle"] = rt::toUtf8(vehicleId);
    co_await channel_.invoke(u"forgetParking"_s, args);
}

// Position and time are required, and without them there is no spot. The rest has defaults:
// accuracy 0, by hand, an empty note. A missing or unreadable "left" makes the spot open.
std::optional<ParkedSpot> ParkedSpot::of(const QString& vehicleId, JsonView json) {
    if (!json.isObject()) return std::nullopt;
    const std::optional<double> lat = json["lat"].real();
    const std::optional<double> lng = json["lng"].real();
    if (!lat || !lng) return std::nullopt;
    const std::optional<rt::Instant> at = spotTime(json["at"]);
    if (!at) return std::nullopt;
    ParkedSpot s;
    s.vehicleId = vehicleId;
    s.point = GeoPoint{*lat, *lng};
    s.accuracy = json["acc"].real().value_or(0);
    s.at = *at;
    s.by = parkedByOf(json["by"].str().value_or(QString()));
    s.note = json["note"].text().value_or(QString());
    s.leftAt = spotTime(json["left"]);
    return s;
}

rt::Json ParkedSpot::toJson() const {
    rt::Json j = rt::Json::object();
    j["lat"] = point.lat;
    j["lng"] = point.lng;
    j["acc"] = accuracy;
    j["at"] = rt::toUtf8(rt::isoUtcFull(at));
    j["by"] = rt::toUtf8(nameOf(by));
    j["note"] = rt::toUtf8(note);
    j["left"] = leftAt ? rt::Json(rt::toUtf8(rt::isoUtcFull(*leftAt))) : rt::Json(nullptr);
    return j;
}

// Since an absent argument keeps the old value, a copy cannot reopen a spot that has been left.
ParkedSpot ParkedSpot::copy(std::optional<rt::Instant> newLeftAt, std::optional<QString> newNote) const {
    ParkedSpot s = *this;
    if (newLeftAt) s.leftAt = newLeftAt;
    if (newNote) s.note = std::move(*newNote);
    return s;
}

Parking::Parking(KvStore& kv, ParkingSource& source, ParkDriveLink& link, rt::Clock& clock)
    : kv_(kv), source_(source), link_(link), clock_(clock) {}

// Entries that do not decode are skipped and the others keep their order, so the front is the
// newest readable spot.
std::vector<ParkedSpot> Parking::spots(const QString& vehicleId) const {
    std::vector<ParkedSpot> out;
    const std::optional<rt::Json> list = kv_.getJson(keyOf(vehicleId));
    if (!list || !list->is_array()) return out;
    for (const rt::Json& item : *list)
        if (auto s = ParkedSpot::of(vehicleId, item)) out.push_back(std::move(*s));
    return out;
}

std::optional<ParkedSpot> Parking::last(const QString& vehicleId) const {
    std::vector<ParkedSpot> all = spots(vehicleId);
    if (all.empty()) return std::nullopt;
    return std::move(all.front());
}

std::optional<ParkedSpot> Parking::standing(const QString& vehicleId) const {
    std::optional<ParkedSpot> s = last(vehicleId);
    if (!s || !s->open() || clock_.now() - s->at > kStandingFor) return std::nullopt;
    return s;
}

rt::Task<void> Parking::write(QString vehicleId, std::vector<ParkedSpot> list) {
    rt::Json out = rt::Json::array();
    // Cuts from the old end: with six spots stored, a seventh pushes out the oldest.
    for (size_t i = 0; i < list.size() && i < size_t(kKept); ++i) out.push_back(list[i].toJson());
    co_await rt::ownedBy(live_.token());
    co_await kv_.setJson(keyOf(vehicleId), out);
    // Comes after the store has the list, so a listener that calls spots() sees the change.
    notifyListeners();
}

// Answers the new spot, the existing one when the car has not moved, or none when the fix is
// refused. A fix by hand skips these checks and is recorded as given.
rt::Task<std::optional<ParkedSpot>> Parking::put(QString vehicleId, ParkFix fix, ParkedBy by) {
    std::vector<ParkedSpot> list = spots(vehicleId);
    // Points into the list, so it must not be used after the insert below.
    const ParkedSpot* previous = list.empty() ? nullptr : &list.front();
    if (by != ParkedBy::hand) {
        if (fix.accuracy > kMaxAccuracyM) co_return std::nullopt;
        // An equal time is refused too, so the same event handed over twice is recorded once.
        if (previous && !(fix.at > previous->at)) co_return std::nullopt;
        if (previous && previous->open() && fix.at - previous->at < kSamePlaceWindow) {
            const double metres = distanceKm(previous->point, fix.point) * 1000;
            // The radius is the two accuracies added, but at least 60 m. With 20 and 25 m it is
            // 60, so a fix 50 m away ten minutes later is the same place; with 50 and 40 m it is
            // 90.
            if (metres < std::max(previous->accuracy + fix.accuracy, kSamePlaceMinM)) co_return *previous;
        }
    }
    ParkedSpot spot;
    spot.vehicleId = vehicleId;
    spot.point = fix.point;
    spot.accuracy = fix.accuracy;
    spot.at = fix.at;
    spot.by = by;
    if (onParked_) onParked_(vehicleId);
    // A car parked anew has left its former place. A departure already recorded keeps its own
    // time.
    if (!list.empty() && list.front().open()) list.front().leftAt = fix.at;
    list.insert(list.begin(), spot);
    co_await write(vehicleId, std::move(list));
    co_return spot;
}

rt::Task<std::optional<ParkedSpot>> Parking::parkHere(QString vehicleId, ParkedBy by) {
    co_await rt::ownedBy(live_.token());
    const std::optional<ParkFix> fix = co_await source_.fix();
    if (!fix) co_return std::nullopt;
    co_return co_await put(vehicleId, *fix, by);
}

// Closes the newest spot. Does nothing when there is none, when it is closed already, or when the
// time is not later than the parking.
rt::Task<void> Parking::left(QString vehicleId, std::optional<rt::Instant> at) {
    const rt::Instant when = at.value_or(clock_.now());
    std::vector<ParkedSpot> list = spots(vehicleId);
    if (list.empty() || !list.front().open() || !(when > list.front().at)) co_return;
    list.front() = list.front().copy(when);
    co_await write(vehicleId, std::move(list));
}

rt::Task<void> Parking::collect() {
    co_await rt::ownedBy(live_.token());
    std::vector<ParkEvent> events;
    try {
        events = co_await link_.takeParked();
    } catch (...) {
        co_return;  // the platform had nothing to hand over
    }
    // The order matters: were a 10:00 parking recorded before a 9:00 one, put() would refuse the
    // earlier. The stable sort keeps events of the same instant in the order received.
    std::stable_sort(events.begin(), events.end(), [](const ParkEvent& a, const ParkEvent& b) { return a.at < b.at; });
    // Each event is awaited before the next, which reads the list this one stored.
    for (const ParkEvent& e : events) {
        if (e.fix) {
            co_await put(e.vehicleId, *e.fix, ParkedBy::bluetooth);
        } else {
            co_await left(e.vehicleId, e.at);
        }
    }
}

std::optional<QString> Parking::watched(const QString& vehicleId) const { return kv_.getString(watchKeyOf(vehicleId)); }

rt::Task<void> Parking::unwatch(QString vehicleId) {
    if (!watched(vehicleId)) co_return;
    co_await rt::ownedBy(live_.token());
    // The platform goes first: if its call fails, the key remains and unwatch() can be tried
    // again.
    co_await link_.forgetParking(vehicleId);
    co_await kv_.remove(watchKeyOf(vehicleId));
    notifyListeners();
}

rt::Task<void> Parking::forgetVehicle(QString vehicleId) {
    co_await rt::ownedBy(live_.token());
    // The spots go before the platform is called, so they are gone even if that call fails.
    co_await kv_.remove(keyOf(vehicleId));
    auto u = unwatch(vehicleId);
    co_await std::move(u);
}

// A missing key means off, which is why setAuto(false) removes it.
bool Parking::autoOn() const { return kv_.getString(QString::fromLatin1(kAutoKey)) == u"1"; }

rt::Task<void> Parking::setAuto(bool on) {
    co_await rt::ownedBy(live_.token());
    if (on) {
        co_await kv_.setString(QString::fromLatin1(kAutoKey), u"1"_s);
    } else {
        co_await kv_.remove(QString::fromLatin1(kAutoKey));
    }
    notifyListeners();
}

int Parking::addListener(std::function<void()> listener) {
    const int id = nextListener_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

void Parking::removeListener(int id) { listeners_.erase(id); }

void Parking::notifyListeners() {
    // Going over a copy lets a listener add or remove listeners while it is called. One removed
    // during a round is still called in that round.
    const auto copy = listeners_;
    for (const auto& [id, fn] : copy)
        if (fn) fn();
}

}  // namespace mer
