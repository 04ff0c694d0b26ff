#include "Classes/Share/WiFiSharing/HTTPThumbnailCache.h"

#include "Classes/Share/WiFiSharing/HTTPFileResponse.h"
#include "Platform/Foundation/Singleton.h"

std::shared_ptr<HTTPThumbnailCache> HTTPThumbnailCache::shared()
{
    static platform::Singleton<HTTPThumbnailCache> instance;
    return instance.get([] { return std::make_shared<HTTPThumbnailCache>(); });
}

clients::Bytes HTTPThumbnailCache::bmpFor(const clients::FileDescriptor& file)
{
    const struct stat& info = file.status();
    if (static_cast<std::size_t>(info.st_size) != HTTPFileResponse::rawThumbnailSize)
        return {};
    Key key { static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino), info.st_size,
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec };
    {
        std::lock_guard guard(lock_);
        if (auto found = index_.find(key); found != index_.end()) {
            entries_.splice(entries_.begin(), entries_, found->second);
            return found->second->second;
        }
    }
    std::string image(HTTPFileResponse::bmpHeaderSize + HTTPFileResponse::rawThumbnailSize, '\0');
    if (file.readAt(0, image.data() + HTTPFileResponse::bmpHeaderSize, HTTPFileResponse::rawThumbnailSize)
        != HTTPFileResponse::rawThumbnailSize)
        return {};
    HTTPFileResponse::turnRawThumbnailIntoBMP(image);
    clients::Bytes bmp(std::move(image));
    std::lock_guard guard(lock_);
    if (index_.find(key) == index_.end()) {
        entries_.emplace_front(key, bmp);
        index_[key] = entries_.begin();
        if (entries_.size() > capacity) {
            index_.erase(entries_.back().first);
            entries_.pop_back();
        }
    }
    return bmp;
}

void HTTPThumbnailCache::clear()
{
    std::lock_guard guard(lock_);
    index_.clear();
    entries_.clear();
}
