#pragma once
// The walking-directions link to a parked car in the map service whose host
// the caller gives.
#include "lib/core/directory/geo_point.h"

#include <QString>

namespace mer {

// A degree value as the shortest decimal text that reads back as the same
// double, always with a decimal point ("33.3152", "44.0").
QString shortestDecimal(double value);
// "https://<host>/maps/dir/?api=1&destination=<lat>%2C<lng>&travelmode=walking".
QString walkUri(const GeoPoint& point, const QString& host);

}  // namespace mer
