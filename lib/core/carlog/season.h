#pragma once
// The checks before the coming season: which season a day falls in, the
// items of each season and what the service log says about an item.
#include "lib/core/records/passport.h"
#include "runtime/time.h"

#include <QString>
#include <optional>
#include <vector>

namespace mer {

// "summer" for March to August, "winter" for September to February.
QString seasonFor(rt::LocalDate day);

struct SeasonItem {
    const char* id;
    const char* category;  // the service-record category; empty for none
    const char* centreService;
};

// The season's items in screen order.
const std::vector<SeasonItem>& seasonItems(const QString& season);

// The newest record of the category (by day text) among the records that
// are neither simulated nor deleted; none when there is none.
std::optional<ServiceRecord> lastOfCategory(const std::vector<ServiceRecord>& records, const QString& category);

}  // namespace mer
