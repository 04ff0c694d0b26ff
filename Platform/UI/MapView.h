#pragma once

#include "Platform/UI/MapRegion.h"
#include "Platform/UI/View.h"

#include <memory>
#include <vector>

namespace platform {

class MapAnnotation;
class MapCalloutView;
class MapViewDelegate;
class PinAnnotationView;

// A map of a region with annotations marked by pins, on the Web Mercator projection: the tile
// server's raster tiles (MapTiles) at the zoom that fits the region and the screen's scale, with
// the server's attribution, the centre's coordinates and a scale bar over them. Where tiles have
// not come (offline, or the server fails) a graticule with its labels shows where things are.
// The region shows whole: the span that fits the view's shape is widened to it.
// A one-finger drag moves the map; a tap on a pin selects it, a tap elsewhere lets go of it.
class MapView : public View {
public:
    static std::shared_ptr<MapView> create(const Rect& frame);
    explicit MapView(const Rect& frame);
    ~MapView() override;

    void setDelegate(std::weak_ptr<MapViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<MapViewDelegate> delegate() const { return delegate_.lock(); }

    const MapRegion& region() const { return region_; }
    // The change is at once; the delegate hears that the map finished loading a run-loop turn later.
    void setRegion(const MapRegion& region, bool animated);
    MapCoordinate centerCoordinate() const { return region_.center; }

    const std::vector<std::shared_ptr<MapAnnotation>>& annotations() const { return annotations_; }
    void addAnnotation(const std::shared_ptr<MapAnnotation>& annotation);
    void removeAnnotation(const std::shared_ptr<MapAnnotation>& annotation);
    std::shared_ptr<PinAnnotationView> viewForAnnotation(const std::shared_ptr<MapAnnotation>& annotation) const;

    std::vector<std::shared_ptr<MapAnnotation>> selectedAnnotations() const;
    void selectAnnotation(const std::shared_ptr<MapAnnotation>& annotation, bool animated);
    void deselectAnnotation(const std::shared_ptr<MapAnnotation>& annotation, bool animated);
    // The open callout, or none.
    const std::shared_ptr<MapCalloutView>& calloutView() const { return callout_; }

    // Where a place is in the view's bounds, and back.
    Point pointForCoordinate(MapCoordinate coordinate) const;
    MapCoordinate coordinateForPoint(Point point) const;
    // Degrees of longitude one point covers (of latitude too, at the equator).
    double degreesPerPoint() const;

    void layoutSubviews() override;
    void drawRect(BitmapContext& context, const Rect& rect) override;
    void touchesMoved(const Touches& touches, const Event& event) override;
    void touchesEnded(const Touches& touches, const Event& event) override;

protected:
    bool drawsContent() const override { return true; }

private:
    void reportFinishedLoading();
    void openCallout(const std::shared_ptr<PinAnnotationView>& pin);
    void closeCallout();
    void placeCallout();
    void drawGraticule(BitmapContext& context) const;
    // The tiles at hand; false while some of the view is still without one.
    bool drawTiles(BitmapContext& context);
    int tileZoom() const;
    void drawAttribution(BitmapContext& context) const;
    void drawCentre(BitmapContext& context) const;
    void drawScaleBar(BitmapContext& context) const;

    std::weak_ptr<MapViewDelegate> delegate_;
    MapRegion region_ { { 0, 0 }, { 180, 360 } };
    std::vector<std::shared_ptr<MapAnnotation>> annotations_;
    std::vector<std::shared_ptr<PinAnnotationView>> pins_;
    std::shared_ptr<MapCalloutView> callout_;
    std::shared_ptr<PinAnnotationView> selectedPin_;
    bool dragged_ = false;
};

}
