#pragma once

#include "Platform/Graphics/Image.h"

#include <compare>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class URLConnection;

// The map's raster tiles, in the slippy-map scheme: 256-pixel PNG tiles addressed zoom/column/row
// over the Web Mercator square. They come from the tile server the setting "MapTileServerURL"
// names (a template with {z}, {x} and {y}), requested as a public tile server's usage policy asks:
// a User-Agent naming the application, at most two requests at a time, and every tile kept under
// Library/Caches/MapTiles for as long as the server's Cache-Control or Expires allows, so that a
// map seen again is drawn without asking. A tile that failed is not asked for again for a minute.
// Without the setting, the environment variable PELMO_MAP_TILE_SERVER gives the template when set
// (empty: no tile server, as in the tests, which never reach the public one), else the public one.
// Main thread only.
class MapTiles {
public:
    static constexpr std::string_view ServerURLKey = "MapTileServerURL";
    static constexpr std::string_view DefaultServerURL = "https://tile.openstreetmap.org/{z}/{x}/{y}.png";
    // What the map writes in its corner for the tiles' source, as that server asks.
    static constexpr std::string_view AttributionKey = "MapTileAttribution";
    static constexpr std::string_view DefaultAttribution = "© OpenStreetMap contributors";
    static constexpr int tileSize = 256;
    static constexpr int maximumZoom = 19;

    struct Key {
        int zoom = 0;
        int column = 0;
        int row = 0;
        auto operator<=>(const Key&) const = default;
    };

    static MapTiles& shared();
    static void reset();
    static std::string attribution();

    // The tile when it is at hand (memory or a fresh cached copy); otherwise it is asked for, and
    // `arrived` runs on the main loop when it has come. Empty for a key outside the grid.
    std::optional<Image> tile(Key key, std::function<void()> arrived);
    // Requests sent to the server so far (tests and the simulator's report).
    int requestCount() const { return requests_; }
    // Tiles asked for that have not come yet (tests).
    std::size_t waitingCount() const { return waiting_.size(); }

private:
    struct Pending;
    class Download;

    std::optional<Image> cached(Key key);
    void startDownloads();
    void finish(Key key, std::optional<std::string> png, double lifetime);

    static constexpr std::size_t maximumConnections = 2;
    static constexpr std::size_t maximumQueued = 64;
    static constexpr std::size_t maximumInMemory = 128;

    std::map<Key, Image> memory_;
    std::map<Key, std::vector<std::function<void()>>> waiting_;
    // Newest first, so that the tiles of where the map is now come before those it has left.
    std::deque<Key> queue_;
    std::map<Key, std::shared_ptr<Download>> running_;
    std::map<Key, double> failedUntil_;
    int requests_ = 0;
};

}
