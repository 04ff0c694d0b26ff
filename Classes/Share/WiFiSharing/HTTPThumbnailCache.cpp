#include "Classes/Share/WiFiSharing/HTTPThumbnailCache.h"

#include "Classes/Share/WiFiSharing/HTTPFileResponse.h"
#include "Classes/Share/WiFiSharing/HTTPRequestPath.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Singleton.h"

#include <fcntl.h>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whatever can make a path lead to other bytes: a write, new attributes, or a name that comes,
// goes or moves, in a watched folder or of the watched file or folder itself.
constexpr std::uint32_t changeEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM
    | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_DONT_FOLLOW;

}

std::shared_ptr<HTTPThumbnailCache> HTTPThumbnailCache::shared()
{
    static platform::Singleton<HTTPThumbnailCache> instance;
    return instance.get([] { return std::make_shared<HTTPThumbnailCache>(); });
}

HTTPThumbnailCache::HTTPThumbnailCache() = default;

HTTPThumbnailCache::~HTTPThumbnailCache()
{
    std::lock_guard guard(lock_);
    changes_.reset();
}

HTTPThumbnailCache::Key HTTPThumbnailCache::keyOf(const struct stat& info)
{
    return { static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino), info.st_size,
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec };
}

// An image is kept only for a file that was opened safely. Only the file the path names without
// following a link has its image answered: a folder or a file linked to another medium's would
// give that medium's image.
std::optional<HTTPThumbnailCache::Key> HTTPThumbnailCache::keyAt(const std::string& path)
{
    auto info = HTTPRequestPath::statusWithoutLinks(path);
    if (!info || !S_ISREG(info->st_mode))
        return std::nullopt;
    return keyOf(*info);
}

std::optional<clients::Bytes> HTTPThumbnailCache::find(const Key& key)
{
    std::lock_guard guard(lock_);
    return findLocked(key);
}

std::optional<clients::Bytes> HTTPThumbnailCache::findLocked(const Key& key)
{
    auto found = index_.find(key);
    if (found == index_.end())
        return std::nullopt;
    entries_.splice(entries_.begin(), entries_, found->second);
    return found->second->second;
}

std::optional<clients::Bytes> HTTPThumbnailCache::keptBmpAt(const std::string& root, const std::string& path)
{
    std::lock_guard guard(lock_);
    if (auto known = paths_.find(path); known != paths_.end()) {
        if (auto image = findLocked(known->second))
            return image;
    }
    auto key = keyAt(path);
    auto image = key ? findLocked(*key) : std::nullopt;
    // Watched first, looked at again second: a change in between is reported.
    if (image && paths_.size() < 2 * capacity && watch(root, path) && keyAt(path) == key)
        paths_[path] = *key;
    return image;
}

// The file and every folder from its own up to the root.
bool HTTPThumbnailCache::watch(const std::string& root, const std::string& path)
{
    if (path.size() <= root.size() || path.compare(0, root.size(), root) != 0 || path[root.size()] != '/')
        return false;
    listenForChanges();
    if (!changes_)
        return false;
    std::string watched = path;
    for (;;) {
        int watch = ::inotify_add_watch(changes_->native_handle(), watched.c_str(), changeEvents);
        if (watch < 0)
            return false;
        watches_.push_back(watch);
        if (watched.size() <= root.size())
            return true;
        watched.erase(watched.rfind('/'));
    }
}

void HTTPThumbnailCache::prepare()
{
    std::lock_guard guard(lock_);
    listenForChanges();
}

void HTTPThumbnailCache::listenForChanges()
{
    if (changes_)
        return;
    int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return;
    changes_ = std::make_unique<asio::posix::stream_descriptor>(platform::RunLoop::current().context(), fd);
    awaitChanges();
}

// The wait ends as cancelled when the watcher closes, before the cache can go.
void HTTPThumbnailCache::awaitChanges()
{
    changes_->async_wait(asio::posix::stream_descriptor::wait_read, [this](std::error_code error) {
        if (!error)
            changesDidCome();
    });
}

void HTTPThumbnailCache::changesDidCome()
{
    std::lock_guard guard(lock_);
    if (!changes_)
        return;
    char events[4096];
    while (::read(changes_->native_handle(), events, sizeof events) > 0) { }
    forgetPaths();
    awaitChanges();
}

void HTTPThumbnailCache::forgetPaths()
{
    paths_.clear();
    for (int watch : watches_)
        ::inotify_rm_watch(changes_->native_handle(), watch);
    watches_.clear();
}

std::optional<clients::Bytes> HTTPThumbnailCache::bmpFor(const clients::FileDescriptor& file)
{
    const struct stat& info = file.status();
    if (static_cast<std::size_t>(info.st_size) != HTTPFileResponse::rawThumbnailSize)
        return std::nullopt;
    Key key = keyOf(info);
    if (auto kept = find(key))
        return kept;
    std::string image(HTTPFileResponse::bmpHeaderSize + HTTPFileResponse::rawThumbnailSize, '\0');
    if (file.readAt(0, image.data() + HTTPFileResponse::bmpHeaderSize, HTTPFileResponse::rawThumbnailSize)
        != HTTPFileResponse::rawThumbnailSize)
        return std::nullopt;
    HTTPFileResponse::turnRawThumbnailIntoBMP(image);
    return store(key, clients::Bytes(std::move(image)));
}

clients::Bytes HTTPThumbnailCache::store(const Key& key, clients::Bytes image)
{
    std::lock_guard guard(lock_);
    // Another thread may have turned the same file meanwhile; its image stands.
    if (auto found = index_.find(key); found != index_.end())
        return found->second->second;
    entries_.emplace_front(key, image);
    index_[key] = entries_.begin();
    if (entries_.size() > capacity) {
        index_.erase(entries_.back().first);
        entries_.pop_back();
    }
    return image;
}

void HTTPThumbnailCache::clear()
{
    std::lock_guard guard(lock_);
    index_.clear();
    entries_.clear();
    paths_.clear();
    watches_.clear();
    changes_.reset();
}
