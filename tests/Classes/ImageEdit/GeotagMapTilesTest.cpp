#include "App/StandInService.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Services/Device.h"
#include "Platform/UI/Compositor.h"
#include "Platform/UI/MapTiles.h"
#include "Platform/UI/MapView.h"
#include "Support/ExternalTools.h"
#include "Support/MainLoop.h"
#include "Support/TestHome.h"

#include "Platform/UI/UIFixture.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace platform;
using pelmo::test::runMainUntil;

namespace {

using RGB = std::array<int, 3>;

// What the stand-in paints on tile Z/X/Y (scripts/tile-standin.py).
RGB tileColour(int zoom, int column, int row)
{
    // Each channel is taken mod 256. For example, zoom 10, column 5, row 7 gives (225, 411 % 256 =
    // 155, 260 % 256 = 4).
    return { (column * 37 + 40) % 256, (row * 53 + 40) % 256, (zoom * 20 + 60) % 256 };
}

// The slippy-map tile a place lies on at a zoom.
std::array<int, 2> tileOf(MapCoordinate place, int zoom)
{
    // A zoom has 2^zoom tiles along each side.
    const double count = std::ldexp(1.0, zoom);
    const double latitude = place.latitude * M_PI / 180;
    // The column is linear in longitude. The row uses the Mercator y, asinh(tan latitude). At zoom
    // 1, longitude 0 gives (180 / 360) * 2 = 1 and latitude 0 gives (1 - 0) / 2 * 2 = 1, so the
    // result is tile 1/1.
    return { int(std::floor((place.longitude + 180) / 360 * count)),
        int(std::floor((1 - std::asinh(std::tan(latitude)) / M_PI) / 2 * count)) };
}

RGB pixelAt(const Image& image, Point point)
{
    // The point is in points, so it is scaled to pixels. Rows hold 4 bytes per pixel, and the
    // first three are read as the colour.
    const std::uint8_t* p = image.pixels().row(int(point.y * image.scale())) + int(point.x * image.scale()) * 4;
    return { p[0], p[1], p[2] };
}

// A map of the whole screen in a fresh home, its tiles from the stand-in tile server.
class GeotagMapTilesTest : public UIFixture {
protected:
    static void SetUpTestSuite()
    {
        folder = std::make_unique<pelmo::test::ScratchFolder>();
        // The server's script and log paths lie inside the scratch folder, so the folder is
        // created first.
        server = StandInService::start("tile-standin.py",
            { "--script", (*folder / "script.json").string(), "--log", (*folder / "requests.log").string() });
        ASSERT_TRUE(server);
    }

    static void TearDownTestSuite()
    {
        // The server is released before the folder that its script and log live in.
        server.reset();
        folder.reset();
    }

    GeotagMapTilesTest()
    {
        window->makeKeyAndVisible(); // again: the fresh home began with fresh singletons
        MapTiles::reset();
        // Each test starts from an empty script.
        script("{}");
        // Truncating the log keeps requests() to this test's own requests.
        std::ofstream(*folder / "requests.log", std::ios::trunc);
        // The server address is followed by a z/x/y template that MapTiles fills in for each tile.
        UserDefaults::standard().setObjectForKey(Value(server->address() + "/{z}/{x}/{y}.png"), MapTiles::ServerURLKey);
    }

    ~GeotagMapTilesTest() override
    {
        MapTiles::reset();
        // Some tests change the screen scale, so it is restored for later tests.
        Device::current().setScreenScale(1.0);
    }

    // Each call replaces the whole script file.
    static void script(const std::string& json) { std::ofstream(*folder / "script.json") << json; }

    static std::vector<std::string> requests()
    {
        std::ifstream log(*folder / "requests.log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(log, line);)
            lines.push_back(line);
        return lines;
    }

    std::shared_ptr<MapView> showMap(MapCoordinate centre, double span)
    {
        auto map = MapView::create({ 0, 0, 320, 480 });
        // The same span is used in degrees both ways, without animation.
        map->setRegion({ centre, { span, span } }, false);
        window->addSubview(map);
        return map;
    }

    // Composes until every tile asked for has come (or failed) and been drawn: a composition
    // after which none is waiting drew them all.
    Image screenWhenLoaded()
    {
        // The first composition makes the map ask for tiles. The loop then keeps composing,
        // because a composition may draw tiles that have arrived and ask for others.
        Compositor::renderKeyWindow();
        EXPECT_TRUE(runMainUntil([] { return MapTiles::shared().requestCount() > 0; }, 20));
        EXPECT_TRUE(runMainUntil(
            [&] {
                Compositor::renderKeyWindow();
                return MapTiles::shared().waitingCount() == 0;
            },
            30));
        // The screen is taken from one more composition, after nothing is waiting.
        return *Compositor::renderKeyWindow();
    }

    // Static members shared by every test of the suite, set up and torn down with it.
    inline static std::unique_ptr<pelmo::test::ScratchFolder> folder;
    inline static std::unique_ptr<StandInService> server;
    TestHome home;
};

TEST_F(GeotagMapTilesTest, TilesComeFromTheServerAndLieWhereTheirPlacesAreAtEachZoomAndScale)
{
    const MapCoordinate paris { 48.8566, 2.3522 };
    // There are four runs, one for each scale and span. Tiles and log are reset for each run, so
    // the zoom and request count below belong to that run alone.
    for (double scale : { 1.0, 2.0 }) {
        for (double span : { 0.02, 2.0 }) {
            SCOPED_TRACE(std::to_string(scale) + " span " + std::to_string(span));
            Device::current().setScreenScale(scale);
            MapTiles::reset();
            std::ofstream(*folder / "requests.log", std::ios::trunc);
            auto map = showMap(paris, span);
            const Image screen = screenWhenLoaded();
            // This local folder is the screenshot directory named by the environment, not the
            // fixture's scratch folder. Only the small span is saved.
            if (const char* folder = std::getenv("PELMO_SCREENSHOTS"); folder && span < 1) {
                const auto png = screen.pngData();
                std::ofstream(std::filesystem::path(folder) / ("map-tiles@" + std::to_string(int(scale)) + "x.png"),
                    std::ios::binary)
                    .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
            }
            const auto asked = requests();
            ASSERT_FALSE(asked.empty());
            EXPECT_LE(asked.size(), 30u) << "only the tiles in view";
            int zoom = -1;
            // The zoom is read from the path of the first logged request. It stays -1 if that line
            // does not parse.
            std::sscanf(asked.front().c_str(), "GET /%d/", &zoom);
            // Places away from the centre's cross and the corners' texts, read once their tile is in.
            for (Point point : { Point { 70, 120 }, Point { 250, 300 } }) {
                const MapCoordinate place = map->coordinateForPoint(point);
                const auto [column, row] = tileOf(place, zoom);
                const RGB inside = tileColour(zoom, column, row);
                // The frame colour is half of the inside colour in each channel, so a point on a
                // tile's edge also counts.
                const RGB frame { inside[0] / 2, inside[1] / 2, inside[2] / 2 };
                RGB shown {};
                // A tile may still be arriving, so composition is retried for up to 20 before the
                // check below.
                runMainUntil(
                    [&] {
                        shown = pixelAt(*Compositor::renderKeyWindow(), point);
                        return shown == inside || shown == frame;
                    },
                    20);
                EXPECT_TRUE(shown == inside || shown == frame)
                    << point.x << "," << point.y << " zoom " << zoom << " tile " << column << "/" << row << " shows "
                    << shown[0] << "," << shown[1] << "," << shown[2];
            }
            map->removeFromSuperview();
        }
    }
}

TEST_F(GeotagMapTilesTest, ASecondVisitDrawsFromTheCacheWithoutAsking)
{
    const MapCoordinate sydney { -33.8568, 151.2153 };
    showMap(sydney, 0.05);
    const Image first = screenWhenLoaded();
    const auto asked = requests().size();
    ASSERT_GT(asked, 0u);
    // Every request was for a PNG tile.
    for (const auto& line : requests())
        EXPECT_NE(line.find(".png"), std::string::npos);

    MapTiles::reset(); // a new run of the application: nothing in memory
    window->subviews().back()->removeFromSuperview();
    auto again = showMap(sydney, 0.05);
    // With one composition and no waiting, a tile can only appear if it came from a store that
    // outlives MapTiles::reset. The request count and the log both stay unchanged.
    const Image second = *Compositor::renderKeyWindow();
    EXPECT_EQ(MapTiles::shared().requestCount(), 0);
    EXPECT_EQ(requests().size(), asked);
    // A point in the cached picture looks the same as in the first visit.
    EXPECT_EQ(pixelAt(second, { 70, 120 }), pixelAt(first, { 70, 120 }));
}

TEST_F(GeotagMapTilesTest, AFailingServerLeavesTheGraticuleAndTheAttribution)
{
    script(R"({"status": 503})");
    showMap({ 12.9716, 77.5946 }, 0.5);
    const Image screen = screenWhenLoaded();
    EXPECT_GT(MapTiles::shared().requestCount(), 0);
    const auto isGround = [](const RGB& pixel) {
        // Ground is a fixed colour, matched within 1 per channel.
        return std::abs(pixel[0] - 237) <= 1 && std::abs(pixel[1] - 232) <= 1 && std::abs(pixel[2] - 217) <= 1;
    };
    EXPECT_TRUE(isGround(pixelAt(screen, { 70, 120 })));
    // Grid lines cross the ground somewhere along a row.
    int lines = 0;
    // Pixels along the row at y = 200 that are not ground are counted as grid lines.
    for (int x = 0; x < 320; ++x)
        lines += !isGround(pixelAt(screen, { double(x), 200 }));
    EXPECT_GT(lines, 0);
    // The attribution's white box in the bottom-right corner.
    EXPECT_GT(pixelAt(screen, { 315, 466 })[0], 245);

    // A failed tile is not asked for again at once.
    const auto asked = requests().size();
    // The map is redrawn and the loop is run for half a second. The log must not grow in that
    // time.
    window->subviews().back()->setNeedsDisplay();
    Compositor::renderKeyWindow();
    runMainUntil([] { return false; }, 0.5);
    EXPECT_EQ(requests().size(), asked);
}

}
