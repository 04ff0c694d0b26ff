#pragma once

#include "Clients/Bytes.h"
#include "Clients/FileDescriptor.h"

#include <asio/posix/stream_descriptor.hpp>

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

// The BMP forms of the raw thumbnails served last, so that a page shown again, or to a second
// browser, costs no reading and turning. An entry is keyed by the file's identity, size and
// modification time, so a rewritten thumbnail is never answered from an old entry.
//
// The images are kept in memory, where a reply sends its head and the image in one write. An
// image handed out is never changed: a reply under way keeps it after the cache lets it go.
//
// A path asked for again is answered without looking at the file: the system reports every change
// to the file and to the folders from it up to the served root to the run loop that asked, and any
// change at all makes every path be looked at afresh. Only a path whose watches are all in place is
// answered that way; a request that comes in the same turn as a change may still get the image
// from before it.
class HTTPThumbnailCache {
public:
    static constexpr std::size_t capacity = 256; // about 12 MB of images

    static std::shared_ptr<HTTPThumbnailCache> shared();

    HTTPThumbnailCache();
    ~HTTPThumbnailCache();
    HTTPThumbnailCache(const HTTPThumbnailCache&) = delete;
    HTTPThumbnailCache& operator=(const HTTPThumbnailCache&) = delete;

    // Starts listening for changes on the current run loop, so that the watcher is there before
    // the first reply; the cache starts it by itself otherwise.
    void prepare();
    // The BMP image of an open raw thumbnail; none when it cannot be read whole.
    std::optional<clients::Bytes> bmpFor(const clients::FileDescriptor& file);
    // The BMP image of the raw thumbnail at `path`, inside the folder `root`, when it is kept
    // already: asking costs at most one look at the file's attributes instead of opening it. None
    // when no image of the file as it is now is kept, or when a link is on the way.
    std::optional<clients::Bytes> keptBmpAt(const std::string& root, const std::string& path);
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
    static std::optional<Key> keyAt(const std::string& path);
    std::optional<clients::Bytes> find(const Key& key);
    std::optional<clients::Bytes> findLocked(const Key& key);
    clients::Bytes store(const Key& key, clients::Bytes image);
    bool watch(const std::string& root, const std::string& path);
    void listenForChanges();
    void awaitChanges();
    void changesDidCome();
    void forgetPaths();

    std::mutex lock_;
    Entries entries_; // most recently used first
    std::unordered_map<Key, Entries::iterator, KeyHash> index_;
    // Paths known to hold a kept image's file since their watches were set.
    std::unordered_map<std::string, Key> paths_;
    // Reports the changes under the watched paths, on the run loop of the first path watched;
    // none when the system cannot.
    std::unique_ptr<asio::posix::stream_descriptor> changes_;
    std::vector<int> watches_;
};
