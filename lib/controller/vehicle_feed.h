#pragma once
// One vehicle's event feed: its events ascending by sequence number, the
// highest sequence fetched so far and the state of the car's data link.
#include "lib/core/records/car_events.h"
#include "lib/core/records/garage.h"
#include "lib/core/records/link_state.h"
#include "runtime/json.h"

#include <QString>
#include <optional>
#include <vector>

namespace mer {

struct VehicleFeed {
    // The stored form keeps only this many of the newest events.
    static constexpr int kStoredEvents = 300;

    std::vector<CarEvent> events;
    qint64 cursor = 0;
    ProviderState provider;

    // Alert events ("dtc", "alert") that no "cleared" event names, newest first.
    std::vector<CarEvent> activeAlerts() const;
    // The newest "reading" event that carries readings.
    std::optional<CarEvent> lastReading() const;
    // A "cleared" event names this event id.
    bool isCleared(const QString& eventId) const;

    // {events: the newest 300, cursor, provider}.
    rt::Json toStoredJson() const;
    // The stored form; anything that is not an object gives an empty feed,
    // items that are not objects are skipped, a cursor that is not an
    // integer reads as 0.
    static VehicleFeed fromStoredJson(const std::optional<rt::Json>& stored);
};


// The link state of a provider while the phone is `online`.
LinkState linkStateOf(bool online, const ProviderState& provider);

}  // namespace mer
