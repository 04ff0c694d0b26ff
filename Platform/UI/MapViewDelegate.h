#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform {

class MapAnnotation;
class MapView;
class PinAnnotationView;

// What a map view asks and tells the object that watches it, on the main thread.
class MapViewDelegate {
public:
    virtual ~MapViewDelegate() = default;

    // The view that marks an annotation; none gives a plain red pin.
    virtual std::shared_ptr<PinAnnotationView> mapViewViewForAnnotation(
        MapView& /*map*/, const std::shared_ptr<MapAnnotation>& /*annotation*/)
    {
        return nullptr;
    }
    virtual void mapViewDidAddAnnotationViews(
        MapView& /*map*/, const std::vector<std::shared_ptr<PinAnnotationView>>& /*views*/)
    {
    }
    virtual void mapViewRegionWillChangeAnimated(MapView& /*map*/, bool /*animated*/) { }
    // A run-loop turn after each change of region, once the map has drawn it.
    virtual void mapViewDidFinishLoadingMap(MapView& /*map*/) { }
    virtual void mapViewDidFailLoadingMapWithError(MapView& /*map*/, const std::string& /*error*/) { }
};

}
