/*
 * Maps a day to one of two seasons, a season to its fixed checklist, and a service category to its
 * latest usable record.
 */
#include "lib/core/carlog/season.h"

namespace mer {

QString seasonFor(rt::LocalDate day) { return day.month >= 3 && day.month <= 8 ? QStringLiteral("summer") : QStringLiteral("winter"); }

const std::vector<SeasonItem>& seasonItems(const QString& season) {
    // Both lists are built once and live until the program ends, so the returned reference stays
    // valid.
    static const std::vector<SeasonItem> summer{
        {"ac", "cabin_filter", "ac"},
        {"coolant", "coolant", "engine"},
        {"battery", "battery_12v", "battery"},
        {"tires", "tires", "tires"},
    };
    static const std::vector<SeasonItem> winter{
        {"battery", "battery_12v", "battery"},
        {"tires", "tires", "tires"},
        {"brakes", "brakes", "brakes"},
        {"lights", "", "electrical"},
    };
    // Any text other than "summer" gets the winter list.
    return season == u"summer" ? summer : winter;
}

std::optional<ServiceRecord> lastOfCategory(const std::vector<ServiceRecord>& records, const QString& category) {
    std::optional<ServiceRecord> best;
    for (const ServiceRecord& r : records) {
        if (r.simulated || r.deletedAt || r.category != category) continue;
        // The strict comparison keeps the earlier list element when two records share a day.
        if (!best || r.performedOn > best->performedOn) best = r;
    }
    return best;
}

}  // namespace mer
