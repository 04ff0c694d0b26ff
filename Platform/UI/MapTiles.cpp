/*
 * Fetches, caches and hands out map tiles through one shared MapTiles. tile answers from the
 * in-memory map first, then from a disk copy whose expiry file is still in the future, and
 * otherwise queues the key. startDownloads turns queued keys into Download objects, with at most
 * maximumConnections running at once, and each Download hands its bytes to finish. finish decodes
 * them, stores good tiles on disk and in memory, and marks failures for failurePause seconds. It
 * then starts the next downloads and runs the callbacks waiting for that key, but only when the
 * tile came.
 */
#include "Platform/UI/MapTiles.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/Singletons.h"
#include "Platform/Foundation/URL.h"
#include "Platform/Foundation/URLConnection.h"
#include "Platform/Foundation/URLConnectionDelegate.h"
#include "Platform/Foundation/URLResponse.h"
#include "Platform/Foundation/UserDefaults.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <system_error>

namespace platform {

namespace {

// shared creates it on first use and reset deletes it.
MapTiles* instance = nullptr;

// A tile larger than this is not a tile.
constexpr std::size_t maximumTileBytes = 1 << 20;
// How long a tile keeps without a word from the server, and how long a failed one is left alone.
constexpr double defaultLifetime = 24 * 60 * 60;
constexpr double failurePause = 60;

double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::filesystem::path tileFile(const MapTiles::Key& key)
{
    // Example: zoom 3, column 4, row 2 gives …/MapTiles/3/4/2.png.
    return Paths::libraryDirectory() / "Caches" / "MapTiles" / std::to_string(key.zoom) / std::to_string(key.column)
        / (std::to_string(key.row) + ".png");
}

std::filesystem::path expiryFile(const MapTiles::Key& key)
{
    auto path = tileFile(key);
    // The expiry file sits beside its tile and holds an absolute wall-clock time in seconds.
    path += ".expires";
    return path;
}

std::string setting(std::string_view key, std::string_view fallback)
{
    auto value = UserDefaults::standard().stringForKey(key);
    // An empty stored value counts as unset.
    return value && !value->empty() ? *value : std::string(fallback);
}

// The setting, or else the environment's default (empty: no tile server at all), or else the
// public server.
std::string serverTemplate()
{
    if (auto value = UserDefaults::standard().stringForKey(MapTiles::ServerURLKey); value && !value->empty())
        return *value;
    if (const char* fallback = std::getenv("PELMO_MAP_TILE_SERVER"))
        return fallback;
    return std::string(MapTiles::DefaultServerURL);
}

std::string addressFor(const MapTiles::Key& key)
{
    std::string address = serverTemplate();
    // Only the first occurrence of each field is replaced. Example: "{z}/{x}/{y}.png" with zoom 3,
    // column 4, row 2 becomes "3/4/2.png".
    const std::pair<std::string_view, int> fields[] { { "{z}", key.zoom }, { "{x}", key.column }, { "{y}", key.row } };
    for (const auto& [field, value] : fields) {
        if (auto at = address.find(field); at != std::string::npos)
            address.replace(at, field.size(), std::to_string(value));
    }
    return address;
}

// Seconds the server lets the tile be used without asking again: Cache-Control's max-age (no-store
// and no-cache: none), or else Expires, or else a day.
double lifetimeOf(const URLResponse& response)
{
    if (auto control = response.headerField("Cache-Control")) {
        if (control->find("no-store") != std::string::npos || control->find("no-cache") != std::string::npos)
            return 0;
        if (auto at = control->find("max-age="); at != std::string::npos)
            return std::strtod(control->c_str() + at + 8, nullptr);
    }
    if (auto expires = response.headerField("Expires")) {
        std::tm parsed {};
        if (strptime(expires->c_str(), "%a, %d %b %Y %H:%M:%S GMT", &parsed))
            return static_cast<double>(timegm(&parsed)) - wallSeconds();
    }
    return defaultLifetime;
}

// Written aside and renamed, so that a tile is whole or absent.
bool writeAtomically(const std::filesystem::path& path, std::string_view bytes)
{
    // A failure to make the directory is left for the write or the rename to report.
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    auto partial = path;
    partial += ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            return false;
    }
    // The rename swaps the whole file in one step, so a reader sees either the old tile or the new
    // one.
    std::filesystem::rename(partial, path, error);
    return !error;
}

}

// One tile's request, answered to the tiles of the moment (a tile set torn down drops it).
class MapTiles::Download : public URLConnectionDelegate, public std::enable_shared_from_this<Download> {
public:
    explicit Download(Key key)
        : key_(key)
    {
    }
    // Dropping a Download from running_ therefore stops its request.
    ~Download() override
    {
        if (connection_)
            connection_->cancel();
    }

    // Returns false only when the template does not give a parsable URL; the caller then finishes
    // the key as failed.
    bool start()
    {
        auto url = URL::parse(addressFor(key_));
        if (!url)
            return false;
        URLRequest request(*url);
        request.headerFields.emplace_back("User-Agent", "Pelmo/" + Bundle::main().version() + " (geotag map)");
        request.timeoutInterval = 20;
        request.shouldHandleCookies = false;
        // The connection holds the download weakly, so running_ alone keeps it alive. This needs
        // the Download to be owned by a shared_ptr, as startDownloads makes it.
        connection_ = URLConnection::create(std::move(request), weak_from_this());
        connection_->start();
        return true;
    }

    void connectionDidReceiveResponse(URLConnection&, const URLResponse& response) override
    {
        status_ = response.statusCode;
        // Read from the headers now, so the lifetime is known once the body is done.
        lifetime_ = lifetimeOf(response);
    }

    void connectionDidReceiveData(URLConnection& connection, std::string_view data) override
    {
        // A body that would pass 1 MiB is cut off and the key finished as failed.
        if (body_.size() + data.size() > maximumTileBytes) {
            connection.cancel();
            end(std::nullopt);
            return;
        }
        body_.append(data);
    }

    void connectionDidFinishLoading(URLConnection&) override
    {
        // Any other status, or none received, counts as a failure and pauses the key.
        if (status_ == 200)
            end(std::move(body_));
        else
            end(std::nullopt);
    }

    void connectionDidFailWithError(URLConnection&, const URLError&) override { end(std::nullopt); }

private:
    void end(std::optional<std::string> png)
    {
        auto self = shared_from_this(); // finishing lets go of this download
        MapTiles::shared().finish(key_, std::move(png), lifetime_);
    }

    Key key_;
    std::shared_ptr<URLConnection> connection_;
    int status_ = 0;
    double lifetime_ = defaultLifetime;
    std::string body_;
};

MapTiles& MapTiles::shared()
{
    // Registers reset with Singletons once, on the first call, so a reset clears the instance and
    // the next call builds a fresh one.
    static const bool registered = [] {
        Singletons::registerReset(&MapTiles::reset);
        return true;
    }();
    (void)registered;
    if (!instance)
        instance = new MapTiles();
    return *instance;
}

void MapTiles::reset()
{
    delete instance;
    instance = nullptr;
}

std::string MapTiles::attribution()
{
    return setting(AttributionKey, DefaultAttribution);
}

std::optional<Image> MapTiles::tile(Key key, std::function<void()> arrived)
{
    // Example: zoom 2 gives a 4 by 4 grid with columns and rows 0 to 3. Clamping first keeps the
    // shift in range for a bad zoom, which the test below then rejects.
    const int side = 1 << std::clamp(key.zoom, 0, maximumZoom);
    if (key.zoom < 0 || key.zoom > maximumZoom || key.column < 0 || key.column >= side || key.row < 0
        || key.row >= side)
        return std::nullopt;
    if (auto found = memory_.find(key); found != memory_.end())
        return found->second;
    if (auto image = cached(key))
        return image;
    if (auto failed = failedUntil_.find(key); failed != failedUntil_.end() && failed->second > wallSeconds())
        return std::nullopt;
    if (serverTemplate().empty())
        return std::nullopt;
    // The callback is recorded even when its key is already queued or running, so each caller is
    // told.
    if (arrived)
        waiting_[key].push_back(std::move(arrived));
    // A key already queued keeps its place, and a new one goes to the front. Past 64 queued keys,
    // the oldest at the back are dropped along with their callbacks, and a later call asks for
    // them again.
    if (!running_.contains(key) && std::find(queue_.begin(), queue_.end(), key) == queue_.end()) {
        queue_.push_front(key);
        while (queue_.size() > maximumQueued) {
            waiting_.erase(queue_.back());
            queue_.pop_back();
        }
    }
    startDownloads();
    return std::nullopt;
}

std::optional<Image> MapTiles::cached(Key key)
{
    std::ifstream expiry(expiryFile(key));
    double expires = 0;
    // A missing expiry file, an unreadable one or a time already past makes the disk copy count as
    // absent, and the tile is fetched again.
    if (!(expiry >> expires) || expires <= wallSeconds())
        return std::nullopt;
    auto image = Image::fromFile(tileFile(key));
    if (image) {
        // When the map holds 128 tiles, the entry with the lowest key (zoom, then column, then
        // row) makes room.
        if (memory_.size() >= maximumInMemory)
            memory_.erase(memory_.begin());
        memory_.emplace(key, *image);
    }
    return image;
}

void MapTiles::startDownloads()
{
    while (running_.size() < maximumConnections && !queue_.empty()) {
        const Key key = queue_.front();
        queue_.pop_front();
        auto download = std::make_shared<Download>(key);
        running_[key] = download;
        // Counted even when start fails at once.
        ++requests_;
        if (!download->start()) {
            log("map tiles: the setting %s is not a usable address", std::string(ServerURLKey).c_str());
            // A lifetime of 0 keeps nothing on disk, and the key is paused like any other failure.
            finish(key, std::nullopt, 0);
        }
    }
}

void MapTiles::finish(Key key, std::optional<std::string> png, double lifetime)
{
    running_.erase(key);
    std::optional<Image> image;
    if (png)
        image = Image::fromData({ reinterpret_cast<const std::uint8_t*>(png->data()), png->size() });
    if (image) {
        // Bytes that do not decode count as a failure. A lifetime of 0 or less keeps the tile in
        // memory only, and the expiry file is written only when the tile file was.
        if (lifetime > 0 && writeAtomically(tileFile(key), *png))
            (void)writeAtomically(expiryFile(key), std::to_string(wallSeconds() + lifetime));
        if (memory_.size() >= maximumInMemory)
            memory_.erase(memory_.begin());
        memory_.emplace(key, *image);
    } else {
        failedUntil_[key] = wallSeconds() + failurePause;
    }
    // Callbacks are taken out before startDownloads and before they run, so a callback that asks
    // for the same key again starts a fresh wait. On failure they are dropped without being
    // called.
    auto callbacks = std::move(waiting_[key]);
    waiting_.erase(key);
    startDownloads();
    if (image) {
        for (auto& callback : callbacks)
            callback();
    }
}

}
