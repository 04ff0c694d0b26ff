#pragma once

#include <cstdint>
#include <mutex>

class VKDataSource;

// Hands out media ids: each one more than the last, never reused on this device, and never one
// whose media folder already exists. The last id
// handed out is written to DocumentKey and the settings file at once, so an id survives a crash
// right after it was given. Safe from any thread.
class VKKeyGenerator {
public:
    // Starts above DocumentKey and above the highest id in the store's database (which may hold
    // more after a restore that came without the settings).
    explicit VKKeyGenerator(VKDataSource& store);
    VKKeyGenerator(const VKKeyGenerator&) = delete;
    VKKeyGenerator& operator=(const VKKeyGenerator&) = delete;

    std::int64_t getUniqueID();

private:
    std::mutex mutex_;
    std::int64_t mUniqueID_ = 0;
};
