#pragma once

#include "Clients/Bytes.h"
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
// The images are kept in memory, where a reply sends its head and the image in one write. An
// image handed out is never changed: a reply under way keeps it after the cache lets it go.
class HTTPThumbnailCache {
public:
    static constexpr std::size_t capacity = 256; // about 12 MB of images

    static std::shared_ptr<HTTPThumbnailCache> shared();

    // The BMP image of an open raw thumbnail; none when it cannot be read whole.
    std::optional<clients::Bytes> bmpFor(const clients::FileDescriptor& file);
    // The BMP image of the raw thumbnail at `path` when it is kept already: asking costs one look
    // at the file's attributes instead of opening it. None when no image of the file as it is now
    // is kept, or when `path` names a link.
    std::optional<clients::Bytes> keptBmpAt(const std::string& path);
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
    using Entries = std::list<std::pair<Key, clients::Bytes>>;

    static Key keyOf(const struct stat& info);
    std::optional<clients::Bytes> find(const Key& key);
    clients::Bytes store(const Key& key, clients::Bytes image);

    std::mutex lock_;
    Entries entries_; // most recently used first
    std::unordered_map<Key, Entries::iterator, KeyHash> index_;
};
