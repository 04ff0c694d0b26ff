/*
 * Draws a pannable Web Mercator map and keeps its pins and callout on it. The region's centre and
 * span give one scale, degreesPerPoint, which pointForCoordinate and coordinateForPoint use in
 * both directions. drawRect paints tiles from MapTiles, falls back to a labelled grid while any
 * tile is missing, then adds the centre cross, scale bar and attribution. layoutSubviews places
 * pins by coordinate and puts the callout over the selected one. A one-finger drag moves the
 * centre, and a touch that ends without a drag clears the selection.
 */
#include "Platform/UI/MapView.h"

#include "Platform/Foundation/RunLoop.h"
#include "Platform/Graphics/BitmapContext.h"
#include "Platform/Graphics/Path.h"
#include "Platform/UI/MapAnnotation.h"
#include "Platform/UI/MapCalloutView.h"
#include "Platform/UI/MapTiles.h"
#include "Platform/UI/MapViewDelegate.h"
#include "Platform/UI/PinAnnotationView.h"
#include "Platform/UI/Touch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

namespace platform {

namespace {

// Metres in one degree of latitude.
constexpr double metresPerDegree = 111320.0;
// Grid lines come no closer than this many points, so a wide region is not solid lines.
constexpr double minimumGridGap = 40.0;
// Longitude labels run along the top and latitude labels down the left: each keeps out of the
// other's way in the top-left corner.
constexpr double longitudeRowHeight = 13.0;
constexpr double latitudeColumnWidth = 40.0;

const Color ground { 0.93, 0.91, 0.85, 1 };
constexpr double pi = 3.14159265358979323846;
// The Web Mercator square ends here, north and south.
constexpr double mercatorLimit = 85.0511287798;

// Latitude on the Mercator map, in degrees of the equator's length: one degree at the equator is
// one degree of longitude.
double mercator(double latitude)
{
    // Clamped to the Mercator limit so the poles do not give an infinite value. At the limit the
    // result is 180, the edge of the square, and at the equator it is 0.
    const double radians = std::clamp(latitude, -mercatorLimit, mercatorLimit) * pi / 180;
    return std::log(std::tan(pi / 4 + radians / 2)) * 180 / pi;
}

double latitudeOfMercator(double value)
{
    // Inverse of mercator for values within ±180.
    return std::atan(std::sinh(value * pi / 180)) * 180 / pi;
}
const Color gridLine { 0.62, 0.70, 0.78, 1 };
const Color ink { 0.2, 0.2, 0.25, 1 };

std::string degrees(double value, char positive, char negative, int decimals)
{
    char text[32];
    // The sign becomes the letter: -12.5 with 'N', 'S' and 1 decimal gives 12.5°S.
    std::snprintf(text, sizeof text, "%.*f°%c", decimals, std::fabs(value), value < 0 ? negative : positive);
    return text;
}

double gridStep(double degreesPerPoint)
{
    // Picks the smallest step whose lines fall at least minimumGridGap points apart. Example: at
    // 0.01 degrees per point, 0.1 gives 10 points, 0.2 gives 20 and 0.5 gives 50, so 0.5. Past 90
    // degrees a step the lines simply come closer.
    constexpr std::array steps { 0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 45.0, 90.0 };
    for (double step : steps)
        if (step / degreesPerPoint >= minimumGridGap)
            return step;
    return steps.back();
}

// The longest of 1, 2 or 5 times a power of ten metres that fits `most`.
double roundLength(double most)
{
    // Example: for 730, power is 100 and 5 × 100 = 500 fits, so the result is 500.
    double power = std::pow(10.0, std::floor(std::log10(most)));
    for (double factor : { 5.0, 2.0, 1.0 })
        if (factor * power <= most)
            return factor * power;
    return power;
}

std::string distanceText(double metres)
{
    char text[32];
    // Example: 2000 gives "2 km" and 500 gives "500 m".
    if (metres >= 1000)
        std::snprintf(text, sizeof text, "%g km", metres / 1000);
    else
        std::snprintf(text, sizeof text, "%g m", metres);
    return text;
}

}

std::shared_ptr<MapView> MapView::create(const Rect& frame)
{
    return std::make_shared<MapView>(frame);
}

MapView::MapView(const Rect& frame)
    : View(frame)
{
    setClipsToBounds(true);
    setAccessibilityLabel("Map");
}

MapView::~MapView() = default;

// The delegate hears of the change before the region is replaced, and the finished-loading report
// follows through the run loop.
void MapView::setRegion(const MapRegion& region, bool animated)
{
    if (auto watcher = delegate())
        watcher->mapViewRegionWillChangeAnimated(*this, animated);
    region_ = region;
    // Only latitude is clamped; longitude may run past ±180, and drawTiles wraps it.
    region_.center.latitude = std::clamp(region_.center.latitude, -90.0, 90.0);
    setNeedsDisplay();
    setNeedsLayout();
    reportFinishedLoading();
}

void MapView::reportFinishedLoading()
{
    std::weak_ptr<View> weak = weak_from_this();
    // Posted to the run loop, so the delegate hears after the current call returns. The weak
    // pointer means a map torn down in the meantime is not reached.
    RunLoop::current().post([weak] {
        auto map = std::static_pointer_cast<MapView>(weak.lock());
        auto watcher = map ? map->delegate() : nullptr;
        if (watcher)
            watcher->mapViewDidFinishLoadingMap(*map);
    });
}

void MapView::addAnnotation(const std::shared_ptr<MapAnnotation>& annotation)
{
    if (!annotation)
        return;
    auto watcher = delegate();
    // The delegate may supply its own pin view; when it gives none, or there is no delegate, a
    // default pin is made.
    auto pin = watcher ? watcher->mapViewViewForAnnotation(*this, annotation) : nullptr;
    if (!pin)
        pin = PinAnnotationView::create(annotation, {});
    annotations_.push_back(annotation);
    pins_.push_back(pin);
    addSubview(pin);
    setNeedsLayout();
    if (watcher)
        watcher->mapViewDidAddAnnotationViews(*this, { pin });
}

void MapView::removeAnnotation(const std::shared_ptr<MapAnnotation>& annotation)
{
    auto found = std::find(annotations_.begin(), annotations_.end(), annotation);
    if (found == annotations_.end())
        return;
    // pins_ and annotations_ share indices, so one offset finds the pin and erases the entry from
    // both.
    auto pin = pins_[found - annotations_.begin()];
    // Deselecting first closes the callout while the pin is still in place.
    if (pin == selectedPin_)
        deselectAnnotation(annotation, false);
    pin->removeFromSuperview();
    pins_.erase(pins_.begin() + (found - annotations_.begin()));
    annotations_.erase(found);
}

std::shared_ptr<PinAnnotationView> MapView::viewForAnnotation(const std::shared_ptr<MapAnnotation>& annotation) const
{
    for (const auto& pin : pins_)
        if (pin->annotation() == annotation)
            return pin;
    return nullptr;
}

std::vector<std::shared_ptr<MapAnnotation>> MapView::selectedAnnotations() const
{
    if (!selectedPin_)
        return {};
    return { selectedPin_->annotation() };
}

void MapView::selectAnnotation(const std::shared_ptr<MapAnnotation>& annotation, bool)
{
    auto pin = viewForAnnotation(annotation);
    // Selecting the pin that is already selected does nothing. Selecting another first deselects
    // the current one, so at most one pin is selected.
    if (!pin || pin == selectedPin_)
        return;
    if (selectedPin_)
        deselectAnnotation(selectedPin_->annotation(), false);
    selectedPin_ = pin;
    pin->setSelected(true);
    openCallout(pin);
}

void MapView::deselectAnnotation(const std::shared_ptr<MapAnnotation>& annotation, bool)
{
    if (!selectedPin_ || selectedPin_->annotation() != annotation)
        return;
    selectedPin_->setSelected(false);
    selectedPin_.reset();
    closeCallout();
}

void MapView::openCallout(const std::shared_ptr<PinAnnotationView>& pin)
{
    closeCallout();
    // As on the handset, a pin without a title has nothing to say.
    if (!pin->canShowCallout() || pin->annotation()->title().empty())
        return;
    callout_ = MapCalloutView::create(
        pin->annotation()->title(), pin->annotation()->subtitle(), pin->rightCalloutAccessoryView());
    // The 16 points leave the 8-point margin that placeCallout keeps on each side.
    callout_->fitWithin(bounds().width() - 16);
    addSubview(callout_);
    placeCallout();
}

void MapView::closeCallout()
{
    if (callout_)
        callout_->removeFromSuperview();
    callout_.reset();
}

void MapView::placeCallout()
{
    if (!callout_ || !selectedPin_)
        return;
    Point tip = pointForCoordinate(selectedPin_->annotation()->coordinate());
    double width = callout_->bounds().width();
    // Centred over the pin but held 8 points inside each edge. A callout wider than the room sits
    // at x 8.
    double x = std::clamp(tip.x - width / 2, 8.0, std::max(8.0, bounds().width() - 8 - width));
    // The bubble's bottom sits above the pin's full height, overlapping it by 4 points.
    callout_->setFrame(
        { x, tip.y - PinAnnotationView::height - MapCalloutView::height + 4, width, MapCalloutView::height });
}

double MapView::degreesPerPoint() const
{
    double width = std::max(1.0, bounds().width());
    double height = std::max(1.0, bounds().height());
    const double latitude = region_.center.latitude;
    const double half = region_.span.latitudeDelta / 2;
    const double mercatorSpan = mercator(latitude + half) - mercator(latitude - half);
    // The latitude span is turned into Mercator degrees so both axes share a unit. The larger
    // ratio makes the whole span fit both the width and the height, and each side counts as at
    // least 1 point so there is no division by zero.
    return std::max(mercatorSpan / height, region_.span.longitudeDelta / width);
}

Point MapView::pointForCoordinate(MapCoordinate coordinate) const
{
    double scale = degreesPerPoint();
    // Screen y grows downward, so the northward offset is subtracted.
    return { bounds().width() / 2 + (coordinate.longitude - region_.center.longitude) / scale,
        bounds().height() / 2 - (mercator(coordinate.latitude) - mercator(region_.center.latitude)) / scale };
}

MapCoordinate MapView::coordinateForPoint(Point point) const
{
    double scale = degreesPerPoint();
    // Mercator distance is linear on screen, so the offset is applied in Mercator units and then
    // turned back into latitude.
    return { latitudeOfMercator(mercator(region_.center.latitude) - (point.y - bounds().height() / 2) * scale),
        region_.center.longitude + (point.x - bounds().width() / 2) * scale };
}

void MapView::layoutSubviews()
{
    for (const auto& pin : pins_) {
        Point tip = pointForCoordinate(pin->annotation()->coordinate());
        // The frame is shifted by where the tip sits in the pin's bounds, so the tip lands on the
        // coordinate.
        Point offset = PinAnnotationView::tipInBounds();
        pin->setFrame({ tip.x - offset.x, tip.y - offset.y, PinAnnotationView::width, PinAnnotationView::height });
    }
    if (callout_)
        bringSubviewToFront(callout_);
    placeCallout();
}

void MapView::drawRect(BitmapContext& context, const Rect&)
{
    context.setFillColor(ground);
    context.fillRect(bounds());
    // Until every tile has come (or when the server cannot be reached) the grid shows where
    // things are.
    if (!drawTiles(context))
        drawGraticule(context);
    drawCentre(context);
    drawScaleBar(context);
    drawAttribution(context);
}

int MapView::tileZoom() const
{
    // The zoom whose tile pixels come closest to the screen's pixels.
    const double pixelsPerDegree = contentScaleFactor() / degreesPerPoint();
    // At zoom z the world's 360 degrees span 256 × 2^z pixels. Example: 0.01 degrees per point at
    // scale 2 is 200 pixels a degree; 200 × 360 / 256 = 281.25, log2 is about 8.1, so zoom 8.
    const double zoom = std::round(std::log2(pixelsPerDegree * 360 / MapTiles::tileSize));
    return static_cast<int>(std::clamp(zoom, 0.0, double(MapTiles::maximumZoom)));
}

bool MapView::drawTiles(BitmapContext& context)
{
    const int zoom = tileZoom();
    const double count = std::ldexp(1.0, zoom);
    const MapCoordinate topLeft = coordinateForPoint({ 0, 0 });
    const MapCoordinate bottomRight = coordinateForPoint({ bounds().width(), bounds().height() });
    // Columns are not clamped here, since ones past ±180 are wrapped when the key is built. Rows
    // are clamped to the grid, because the square has no tiles north or south of it.
    auto column = [&](double longitude) { return static_cast<int>(std::floor((longitude + 180) / 360 * count)); };
    auto row = [&](double latitude) {
        // Example at zoom 1 (count 2): the equator gives y = 1, the top of the southern row.
        const double y = (1 - mercator(latitude) / 180) / 2 * count;
        return static_cast<int>(std::clamp(std::floor(y), 0.0, count - 1));
    };
    std::weak_ptr<View> weak = weak_from_this();
    // Holds the map weakly, so a tile that arrives after the map is gone does nothing.
    auto redraw = [weak] {
        if (auto map = weak.lock())
            map->setNeedsDisplay();
    };
    bool complete = true;
    const int side = static_cast<int>(count);
    for (int y = row(topLeft.latitude); y <= row(bottomRight.latitude); ++y) {
        // Row y's edges turned back into latitude: y = 0 starts at Mercator 180, the square's
        // northern edge.
        const double north = latitudeOfMercator(180 * (1 - 2 * y / count));
        const double south = latitudeOfMercator(180 * (1 - 2 * (y + 1) / count));
        for (int x = column(topLeft.longitude); x <= column(bottomRight.longitude); ++x) {
            // Past the date line the map goes on with the same tiles.
            const MapTiles::Key key { zoom, ((x % side) + side) % side, y };
            auto tile = MapTiles::shared().tile(key, redraw);
            if (!tile) {
                complete = false;
                continue;
            }
            // The unwrapped x draws a wrapped tile where it repeats beyond the date line.
            const Point corner = pointForCoordinate({ north, x / count * 360 - 180 });
            const Point opposite = pointForCoordinate({ south, (x + 1) / count * 360 - 180 });
            context.drawImageInRect(*tile, { corner.x, corner.y, opposite.x - corner.x, opposite.y - corner.y });
        }
    }
    // False when any visible tile is missing, which includes the case where no tile server is set.
    return complete;
}

void MapView::drawAttribution(BitmapContext& context) const
{
    const std::string text = MapTiles::attribution();
    const Font font = Font::systemFont(9);
    const double width = font.widthOfText(text) + 6;
    // Bottom-right corner, 16 points up, clear of the centre readout at the bottom left.
    const Rect box { bounds().width() - width - 4, bounds().height() - 16, width, 12 };
    context.setFillColor({ 1, 1, 1, 0.8 });
    context.fillRect(box);
    context.setFillColor(ink);
    context.drawTextAtPoint(text, { box.minX() + 3, box.minY() }, font);
}

void MapView::drawGraticule(BitmapContext& context) const
{
    const double step = gridStep(degreesPerPoint());
    const MapCoordinate topLeft = coordinateForPoint({ 0, 0 });
    const MapCoordinate bottomRight = coordinateForPoint({ bounds().width(), bounds().height() });
    const int decimals = step < 1 ? 1 : 0;
    const Font font = Font::systemFont(9);
    context.setLineWidth(1);
    // The visible latitudes, kept within the poles. The first line is the first multiple of step
    // at or north of the southern edge.
    const double south = std::max(-90.0, bottomRight.latitude);
    const double north = std::min(90.0, topLeft.latitude);
    for (double lat = std::ceil(south / step) * step; lat <= north; lat += step) {
        // Rounded and offset by half a point, so at scale 1 a 1-point line covers one row of
        // pixels instead of blurring over two.
        double y = std::round(pointForCoordinate({ lat, 0 }).y) + 0.5;
        Path line;
        line.moveToPoint({ 0, y });
        line.addLineToPoint({ bounds().width(), y });
        context.setStrokeColor(gridLine);
        context.strokePath(line);
        context.setFillColor(ink);
        // A label whose top would fall inside the longitude row at the top is left out.
        if (y - 11 > longitudeRowHeight)
            context.drawTextAtPoint(degrees(lat, 'N', 'S', decimals), { 3, y - 11 }, font);
    }
    const double west = std::max(-180.0, topLeft.longitude);
    const double east = std::min(180.0, bottomRight.longitude);
    for (double lon = std::ceil(west / step) * step; lon <= east; lon += step) {
        double x = std::round(pointForCoordinate({ 0, lon }).x) + 0.5;
        Path line;
        line.moveToPoint({ x, 0 });
        line.addLineToPoint({ x, bounds().height() });
        context.setStrokeColor(gridLine);
        context.strokePath(line);
        context.setFillColor(ink);
        // A label left of latitudeColumnWidth would run into the latitude labels, so it is left
        // out.
        if (x > latitudeColumnWidth)
            context.drawTextAtPoint(degrees(lon, 'E', 'W', decimals), { x + 3, 2 }, font);
    }
}

void MapView::drawCentre(BitmapContext& context) const
{
    const Point middle { bounds().width() / 2, bounds().height() / 2 };
    context.setStrokeColor(ink);
    context.setLineWidth(1);
    Path cross;
    cross.moveToPoint({ middle.x - 6, middle.y });
    cross.addLineToPoint({ middle.x + 6, middle.y });
    cross.moveToPoint({ middle.x, middle.y - 6 });
    cross.addLineToPoint({ middle.x, middle.y + 6 });
    context.strokePath(cross);
    // Five decimals is about a metre of latitude.
    const std::string text = degrees(region_.center.latitude, 'N', 'S', 5) + "  "
        + degrees(region_.center.longitude, 'E', 'W', 5);
    const Font font = Font::systemFont(11);
    const Rect box { 4, bounds().height() - 20, font.widthOfText(text) + 8, 16 };
    context.setFillColor({ 1, 1, 1, 0.8 });
    context.fillRect(box);
    context.setFillColor(ink);
    context.drawTextAtPoint(text, { box.minX() + 4, box.minY() + 1 }, font);
}

void MapView::drawScaleBar(BitmapContext& context) const
{
    // degreesPerPoint is in degrees of longitude, whose length shrinks with the cosine of
    // latitude. Example: 0.001 degrees per point at the equator is about 111 m a point.
    const double metresPerPoint = degreesPerPoint() * metresPerDegree * std::cos(region_.center.latitude * pi / 180);
    // The bar is at most 100 points long. At 111.32 m a point, 11132 m rounds down to 10000, which
    // gives a bar about 90 points long labelled "10 km".
    const double metres = roundLength(metresPerPoint * 100);
    const double length = metres / metresPerPoint;
    const double right = bounds().width() - 10;
    const double y = bounds().height() - 40;
    context.setFillColor(ink);
    context.fillRect({ right - length, y, length, 3 });
    context.fillRect({ right - length, y - 4, 1.5, 7 });
    context.fillRect({ right - 1.5, y - 4, 1.5, 7 });
    const std::string text = distanceText(metres);
    const Font font = Font::systemFont(10);
    context.drawTextAtPoint(text, { right - length / 2 - font.widthOfText(text) / 2, y + 5 }, font);
}

void MapView::touchesMoved(const Touches& touches, const Event&)
{
    if (touches.size() != 1)
        return;
    Point now = touches.front()->locationInView(this);
    Point before = touches.front()->previousLocationInView(this);
    double scale = degreesPerPoint();
    // Dragging down moves the centre north, so the map follows the finger. The move is made in
    // Mercator units, as on screen.
    region_.center.latitude = latitudeOfMercator(mercator(region_.center.latitude) + (now.y - before.y) * scale);
    region_.center.longitude -= (now.x - before.x) * scale;
    // Marks a drag so that touchesEnded does not treat it as a tap.
    dragged_ = true;
    setNeedsDisplay();
    setNeedsLayout();
}

void MapView::touchesEnded(const Touches&, const Event&)
{
    // The end of a drag reports the new region to the delegate and keeps the selection.
    if (dragged_) {
        dragged_ = false;
        reportFinishedLoading();
        return;
    }
    // A touch that ends without a drag clears the selection.
    if (selectedPin_)
        deselectAnnotation(selectedPin_->annotation(), true);
}

}
