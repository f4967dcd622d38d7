#include "lib/core/carlog/season.h"

namespace mer {

QString seasonFor(rt::LocalDate day) { return day.month >= 3 && day.month <= 8 ? QStringLiteral("summer") : QStringLiteral("winter"); }

const std::vector<SeasonItem>& seasonItems(const QString& season) {
    static const std::vector<SeasonItem> summer{
        {"ac", 0xE5AA, "cabin_filter", "ac"},
        {"coolant", 0xF076, "coolant", "engine"},
        {"battery", 0xEE30, "battery_12v", "battery"},
        {"tires", 0xEDD2, "tires", "tires"},
    };
    static const std::vector<SeasonItem> winter{
        {"battery", 0xEE30, "battery_12v", "battery"},
        {"tires", 0xEDD2, "tires", "tires"},
        {"brakes", 0xE610, "brakes", "brakes"},
        {"lights", 0xE6FE, "", "electrical"},
    };
    return season == u"summer" ? summer : winter;
}

std::optional<ServiceRecord> lastOfCategory(const std::vector<ServiceRecord>& records, const QString& category) {
    std::optional<ServiceRecord> best;
    for (const ServiceRecord& r : records) {
        if (r.simulated || r.deletedAt || r.category != category) continue;
        if (!best || r.performedOn > best->performedOn) best = r;
    }
    return best;
}

}  // namespace mer
