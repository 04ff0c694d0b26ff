#pragma once

#include "Clients/FileDescriptor.h"

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

// The BMP forms of the raw thumbnails served last, so that a page shown again, or to a second
// browser, costs no reading and turning. An entry is keyed by the file's identity, size and
// modification time, so a rewritten thumbnail is never answered from an old entry.
//
// The images live side by side in one anonymous in-memory file, so that replies send them with
// sendfile instead of copying them through the process. A socket may still hold the pages of an
// image after its reply is written, so nothing in the file is ever written twice: images are only
// appended, and when the file is full a new one takes over (replies under way keep the old one).
class HTTPThumbnailCache {
public:
    static constexpr std::size_t capacity = 256; // about 12 MB of images
    // Images a file takes before the next one takes over: the entries evicted meanwhile are the
    // space it wastes.
    static constexpr std::size_t imagesPerFile = capacity * 3 / 2;

    static std::shared_ptr<HTTPThumbnailCache> shared();

    // Makes the file the images go into, so that it is there before the first reply; the cache
    // makes it by itself otherwise.
    void prepare();
    // Where the BMP image of an open raw thumbnail lies; none when it cannot be read whole.
    std::optional<clients::FileRegion> bmpFor(const clients::FileDescriptor& file);
    // Where the BMP image of the raw thumbnail at `path` lies when it is kept already: asking
    // costs one look at the file's attributes instead of opening it. None when no image of the
    // file as it is now is kept, or when `path` names a link.
    std::optional<clients::FileRegion> keptBmpAt(const std::string& path);
    // Lets every image go; replies under way keep theirs.
    void clear();

private:
    struct Key {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modified = 0; // nanoseconds
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const
        {
            return std::hash<std::uint64_t>()(key.inode * 31 + key.device) ^ std::hash<std::int64_t>()(key.modified);
        }
    };
    using Entries = std::list<std::pair<Key, clients::FileRegion>>;

    static Key keyOf(const struct stat& info);
    std::optional<clients::FileRegion> find(const Key& key);
    std::optional<clients::FileRegion> store(const Key& key, const std::string& image);
    bool startNewFile();

    std::mutex lock_;
    Entries entries_; // most recently used first
    std::unordered_map<Key, Entries::iterator, KeyHash> index_;
    std::shared_ptr<clients::FileDescriptor> images_;
    std::size_t imagesInFile_ = 0;
};
