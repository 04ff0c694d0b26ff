#pragma once

#include "Clients/Bytes.h"
#include "Clients/FileDescriptor.h"

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>

// The BMP forms of the raw thumbnails served last, so that a page shown again, or to a second
// browser, costs no reading and turning. An entry is keyed by the file's identity, size and
// modification time, so a rewritten thumbnail is never answered from an old entry.
class HTTPThumbnailCache {
public:
    static constexpr std::size_t capacity = 256; // about 12 MB of images

    static std::shared_ptr<HTTPThumbnailCache> shared();

    // The BMP image of an open raw thumbnail; empty when it cannot be read whole.
    clients::Bytes bmpFor(const clients::FileDescriptor& file);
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

    std::mutex lock_;
    Entries entries_; // most recently used first
    std::unordered_map<Key, Entries::iterator, KeyHash> index_;
};
