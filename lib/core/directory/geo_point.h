#pragma once
// A position in degrees and the great-circle distance between two of them.
namespace mer {

struct GeoPoint {
    double lat = 0;
    double lng = 0;
    bool operator==(const GeoPoint&) const = default;
};

// Kilometres between two points: the haversine formula on a sphere of
// diameter 12742 km (one degree of latitude is about 111.19 km).
double distanceKm(const GeoPoint& a, const GeoPoint& b);

}  // namespace mer
