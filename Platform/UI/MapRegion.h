#pragma once

namespace platform {

// A place on the earth in degrees, north and east positive.
struct MapCoordinate {
    double latitude = 0.0;
    double longitude = 0.0;

    bool operator==(const MapCoordinate&) const = default;
};

// How many degrees of latitude and longitude a map shows.
struct MapSpan {
    double latitudeDelta = 0.0;
    double longitudeDelta = 0.0;
};

struct MapRegion {
    MapCoordinate center;
    MapSpan span;
};

}
