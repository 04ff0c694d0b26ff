/*
 * The body source behind every request: each read is cut to the throttle's allowance and counted
 * against it, then served from the file or the in-memory data. One process-wide lock makes all
 * streams read one at a time, so the throttle's accounting sees one read at a time.
 */
#include "KLQInputStream.h"

#include "KLQBandwidthThrottle.h"

#include <algorithm>
#include <mutex>

namespace {

std::mutex& readLock()
{
    static std::mutex lock;
    return lock;
}

}

std::shared_ptr<KLQInputStream> KLQInputStream::inputStreamWithData(std::string data)
{
    // Built with new because the constructor is private, which make_shared cannot reach.
    return std::shared_ptr<KLQInputStream>(new KLQInputStream(std::move(data), nullptr));
}

std::shared_ptr<KLQInputStream> KLQInputStream::inputStreamWithFileAtPath(const std::filesystem::path& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return nullptr;
    return std::shared_ptr<KLQInputStream>(new KLQInputStream({}, file));
}

KLQInputStream::KLQInputStream(std::string data, std::FILE* file)
    : data_(std::move(data))
    , file_(file)
{
}

KLQInputStream::~KLQInputStream()
{
    if (file_)
        std::fclose(file_);
}

// With throttling, a capacity of 16384 and an allowance of 1000 read 1000 bytes; an allowance of 0
// still reads 1, so the upload keeps moving.
std::optional<std::size_t> KLQInputStream::read(char* buffer, std::size_t capacity)
{
    std::lock_guard lock(readLock());
    auto& throttle = KLQBandwidthThrottle::shared();
    std::size_t length = capacity;
    if (throttle.isBandwidthThrottled()) {
        length = std::clamp<std::size_t>(
            std::min<std::uint64_t>(capacity, throttle.maxUploadReadLength()), 1, capacity);
        throttle.performThrottling();
    }
    // The requested length is counted, not the bytes actually read.
    throttle.incrementBandwidthUsedInLastSecond(length);
    return readWrapped(buffer, length);
}

std::optional<std::size_t> KLQInputStream::readWrapped(char* buffer, std::size_t length)
{
    if (file_) {
        std::size_t count = std::fread(buffer, 1, length, file_);
        // fread answers 0 at the end of the file too; only a read error gives an empty result, and
        // the end answers 0.
        if (count == 0 && std::ferror(file_))
            return std::nullopt;
        return count;
    }
    // Once the offset reaches the data's end, the count is 0, which marks the end of the body.
    std::size_t count = std::min(length, data_.size() - offset_);
    std::copy_n(data_.data() + offset_, count, buffer);
    offset_ += count;
    return count;
}

bool KLQInputStream::rewind()
{
    offset_ = 0;
    // Fails only when the file cannot be sought back to its start; the memory offset is reset
    // either way.
    return !file_ || std::fseek(file_, 0, SEEK_SET) == 0;
}
