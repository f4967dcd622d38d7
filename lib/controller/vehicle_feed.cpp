/*
 * Answers questions about one vehicle's events and converts the feed to and from its stored JSON.
 * The queries rely on the events standing in ascending order, since they walk backwards to meet
 * the newest first. Nothing here sorts: storing and reading back both keep the order they are
 * given.
 */
#include "lib/controller/vehicle_feed.h"

#include "lib/core/base/json_read.h"

#include <QSet>
#include <algorithm>

namespace mer {

std::vector<CarEvent> VehicleFeed::activeAlerts() const {
    // The cleared ids are gathered in a full pass first, so the second pass can judge each alert
    // with one set lookup, wherever its clearing event stands.
    QSet<QString> cleared;
    for (const CarEvent& e : events)
        if (e.type == u"cleared" && e.clearedEventId) cleared.insert(*e.clearedEventId);
    std::vector<CarEvent> out;
    for (auto it = events.rbegin(); it != events.rend(); ++it)
        if (it->isAlert() && !cleared.contains(it->id)) out.push_back(*it);
    return out;
}

std::optional<CarEvent> VehicleFeed::lastReading() const {
    // A "reading" event without readings is passed over, so the answer may be older than the last
    // "reading" event.
    for (auto it = events.rbegin(); it != events.rend(); ++it)
        if (it->type == u"reading" && it->readings) return *it;
    return std::nullopt;
}

bool VehicleFeed::isCleared(const QString& eventId) const {
    return std::any_of(events.begin(), events.end(), [&](const CarEvent& e) {
        // An event whose clearedEventId is absent equals no id and so never matches.
        return e.type == u"cleared" && e.clearedEventId == eventId;
    });
}

rt::Json VehicleFeed::toStoredJson() const {
    rt::Json list = rt::Json::array();
    // With 450 events this starts at 150 and writes 150 to 449; with 300 or fewer it starts at 0.
    // The comparison comes first because the unsigned subtraction would wrap on a shorter list.
    const std::size_t from = events.size() > std::size_t(kStoredEvents) ? events.size() - kStoredEvents : 0;
    for (std::size_t i = from; i < events.size(); ++i) list.push_back(events[i].toJson());
    rt::Json out = rt::Json::object();
    out["events"] = std::move(list);
    out["cursor"] = cursor;
    out["provider"] = provider.toJson();
    return out;
}

VehicleFeed VehicleFeed::fromStoredJson(const std::optional<rt::Json>& stored) {
    VehicleFeed feed;
    if (!stored || !stored->is_object()) return feed;
    for (const rt::Json& e : jObjectList(*stored, "events")) feed.events.push_back(CarEvent::fromJson(e));
    feed.cursor = jExactInt(*stored, "cursor").value_or(0);
    feed.provider = ProviderState::fromJson(jField(*stored, "provider"));
    return feed;
}

LinkState linkStateOf(bool online, const ProviderState& provider) {
    if (!online) return LinkState::phoneOffline;
    // The order decides: an offline phone hides every provider state, and a key of "none" wins
    // even over a status of "ok".
    if (provider.key == u"none" || provider.status == u"none") return LinkState::noProvider;
    if (provider.status == u"ok") return LinkState::ok;
    if (provider.status == u"stale") return LinkState::stale;
    if (provider.status == u"offline") return LinkState::deviceOffline;
    if (provider.status == u"auth_expired") return LinkState::authExpired;
    return LinkState::unknown;
}

}  // namespace mer
