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

void HTTPThumbnailCache::prepare()
{
    std::lock_guard guard(lock_);
    if (!images_)
        startNewFile();
}

HTTPThumbnailCache::Key HTTPThumbnailCache::keyOf(const struct stat& info)
{
    return { static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino), info.st_size,
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec };
}

std::optional<clients::FileRegion> HTTPThumbnailCache::find(const Key& key)
{
    std::lock_guard guard(lock_);
    auto found = index_.find(key);
    if (found == index_.end())
        return std::nullopt;
    entries_.splice(entries_.begin(), entries_, found->second);
    return found->second->second;
}

std::optional<clients::FileRegion> HTTPThumbnailCache::keptBmpAt(const std::string& path)
{
    // An image is kept only for a file that was opened safely; whatever way leads to that very
    // file now, its image holds the same bytes.
    struct stat info { };
    if (::fstatat(AT_FDCWD, path.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return find(keyOf(info));
}

std::optional<clients::FileRegion> HTTPThumbnailCache::bmpFor(const clients::FileDescriptor& file)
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
    std::lock_guard guard(lock_);
    if (auto found = index_.find(key); found != index_.end())
        return found->second->second;
    return store(key, image);
}

// Called with the lock held.
std::optional<clients::FileRegion> HTTPThumbnailCache::store(const Key& key, const std::string& image)
{
    if ((!images_ || imagesInFile_ == imagesPerFile) && !startNewFile())
        return std::nullopt;
    clients::FileRegion region { images_, imagesInFile_ * image.size(), image.size() };
    if (!images_->writeAt(region.offset, image))
        return std::nullopt;
    ++imagesInFile_;
    entries_.emplace_front(key, region);
    index_[key] = entries_.begin();
    if (entries_.size() > capacity) {
        index_.erase(entries_.back().first);
        entries_.pop_back();
    }
    return region;
}

// Called with the lock held. The entries pointing into the old file go with it.
bool HTTPThumbnailCache::startNewFile()
{
    index_.clear();
    entries_.clear();
    imagesInFile_ = 0;
    images_ = clients::FileDescriptor::createInMemory("thumbnails.bmp");
    return images_ != nullptr;
}

void HTTPThumbnailCache::clear()
{
    std::lock_guard guard(lock_);
    index_.clear();
    entries_.clear();
    images_.reset();
    imagesInFile_ = 0;
}
