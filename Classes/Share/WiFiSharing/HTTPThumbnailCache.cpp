#include "Classes/Share/WiFiSharing/HTTPThumbnailCache.h"

#include "Classes/Share/WiFiSharing/HTTPFileResponse.h"
#include "Platform/Foundation/Singleton.h"

#include <fcntl.h>
#include <string>
#include <sys/stat.h>

std::shared_ptr<HTTPThumbnailCache> HTTPThumbnailCache::shared()
{
    static platform::Singleton<HTTPThumbnailCache> instance;
    return instance.get([] { return std::make_shared<HTTPThumbnailCache>(); });
}

HTTPThumbnailCache::Key HTTPThumbnailCache::keyOf(const struct stat& info)
{
    return { static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino), info.st_size,
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec };
}

std::optional<clients::Bytes> HTTPThumbnailCache::find(const Key& key)
{
    std::lock_guard guard(lock_);
    auto found = index_.find(key);
    if (found == index_.end())
        return std::nullopt;
    entries_.splice(entries_.begin(), entries_, found->second);
    return found->second->second;
}

std::optional<clients::Bytes> HTTPThumbnailCache::keptBmpAt(const std::string& path)
{
    // An image is kept only for a file that was opened safely; whatever way leads to that very
    // file now, its image holds the same bytes.
    struct stat info { };
    if (::fstatat(AT_FDCWD, path.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return find(keyOf(info));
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
}
