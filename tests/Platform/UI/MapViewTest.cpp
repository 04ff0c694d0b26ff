/*
 * Tests a map view: converting between coordinates and points, finishing loading after a region
 * change or a drag, and pin selection with callouts. The fixture places a 320 by 400 map at y 40
 * on the window and sets its region in the constructor. It installs a Watcher that hands out a pin
 * view able to show a callout for each annotation and counts added views and finished loads. tapAt
 * turns a coordinate into a window point so taps land on pins.
 */
#include "UIFixture.h"

#include "Platform/UI/Label.h"
#include "Platform/UI/MapAnnotation.h"
#include "Platform/UI/MapCalloutView.h"
#include "Platform/UI/MapView.h"
#include "Platform/UI/MapViewDelegate.h"
#include "Platform/UI/PinAnnotationView.h"

namespace {

using platform::MapCoordinate;

// An annotation with a fixed coordinate and title. An empty title is what keeps the callout
// closed.
class Place : public platform::MapAnnotation {
public:
    Place(MapCoordinate where, std::string title)
        : where_(where)
        , title_(std::move(title))
    {
    }
    MapCoordinate coordinate() const override { return where_; }
    std::string title() const override { return title_; }

private:
    MapCoordinate where_;
    std::string title_;
};

class Watcher : public platform::MapViewDelegate {
public:
    std::shared_ptr<platform::PinAnnotationView> mapViewViewForAnnotation(
        platform::MapView&, const std::shared_ptr<platform::MapAnnotation>& annotation) override
    {
        auto pin = platform::PinAnnotationView::create(annotation, "pin");
        pin->setCanShowCallout(true);
        return pin;
    }
    void mapViewDidAddAnnotationViews(
        platform::MapView&, const std::vector<std::shared_ptr<platform::PinAnnotationView>>& views) override
    {
        // Counts views across calls, so two single additions give 2.
        added += static_cast<int>(views.size());
    }
    void mapViewDidFinishLoadingMap(platform::MapView&) override { ++loaded; }

    int added = 0;
    int loaded = 0;
};

class MapViewTest : public UIFixture {
protected:
    MapViewTest()
    {
        map->setDelegate(watcher);
        window->addSubview(map);
        // The region is centred on 12.5, 77.25 and spans half a degree each way.
        map->setRegion({ { 12.5, 77.25 }, { 0.5, 0.5 } }, true);
    }

    void tapAt(MapCoordinate where)
    {
        auto point = map->pointForCoordinate(where);
        window->tap(map->convertPointToView(point, nullptr));
    }

    std::shared_ptr<platform::MapView> map = platform::MapView::create({ 0, 40, 320, 400 });
    std::shared_ptr<Watcher> watcher = std::make_shared<Watcher>();
};

TEST_F(MapViewTest, FinishesLoadingARunLoopTurnAfterEachRegionChangeAndADrag)
{
    EXPECT_EQ(watcher->loaded, 0);
    // Loading finishes only after a run loop turn, not inside setRegion.
    runFor(0);
    EXPECT_EQ(watcher->loaded, 1);

    // The whole span shows: the narrower side sets the scale.
    EXPECT_DOUBLE_EQ(map->degreesPerPoint(), 0.5 / 320);
    EXPECT_EQ(map->pointForCoordinate({ 12.5, 77.25 }), (platform::Point { 160, 200 }));
    // Web Mercator: a degree of latitude here is 1 / cos(12.6°) as long as one of longitude.
    const auto corner = map->pointForCoordinate({ 12.75, 77.5 });
    EXPECT_DOUBLE_EQ(corner.x, 320);
    EXPECT_NEAR(corner.y, 36.035, 1e-3);
    EXPECT_NEAR(map->coordinateForPoint(corner).latitude, 12.75, 1e-9);

    window->touchDown({ 100, 200 });
    window->touchMove({ 132, 232 });
    window->touchUp({ 132, 232 });
    // The drag moves 32 points right and 32 down, so the centre shifts 32 × 0.5 / 320 = 0.05
    // degrees west, to 77.2. It also moves north.
    EXPECT_NEAR(map->centerCoordinate().latitude, 12.5488, 1e-4);
    EXPECT_DOUBLE_EQ(map->centerCoordinate().longitude, 77.2);
    runFor(0);
    EXPECT_EQ(watcher->loaded, 2);
}

TEST_F(MapViewTest, ASelectedPinOpensItsCalloutOnlyWithATitle)
{
    auto named = std::make_shared<Place>(MapCoordinate { 12.5, 77.25 }, "Main Street");
    auto unnamed = std::make_shared<Place>(MapCoordinate { 12.6, 77.1 }, "");
    map->addAnnotation(named);
    map->addAnnotation(unnamed);
    EXPECT_EQ(watcher->added, 2);
    // Laying out places the pin views before the taps test which pin is hit.
    window->layoutIfNeeded();

    tapAt({ 12.6, 77.1 });
    EXPECT_EQ(map->selectedAnnotations(), std::vector<std::shared_ptr<platform::MapAnnotation>> { unnamed });
    // The pin without a title becomes selected but opens no callout.
    EXPECT_FALSE(map->calloutView());

    tapAt({ 12.5, 77.25 });
    ASSERT_TRUE(map->calloutView());
    EXPECT_EQ(map->calloutView()->titleLabel()->text(), "Main Street");
    EXPECT_TRUE(map->calloutView()->subtitleLabel()->isHidden());
    // Selecting the named pin deselects the unnamed one, so only one annotation is selected at a
    // time.
    EXPECT_FALSE(map->viewForAnnotation(unnamed)->isSelected());

    map->removeAnnotation(named);
    // Removing the selected annotation also closes its callout and clears the selection.
    EXPECT_FALSE(map->calloutView());
    EXPECT_TRUE(map->selectedAnnotations().empty());
    EXPECT_EQ(map->annotations().size(), 1u);
}

}
