#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

// The disk space uploads may take. Each upload claims its declared length when it begins and
// holds it until it ends, so uploads side by side cannot together eat into the reserve that
// every one of them leaves free. Used on the main thread only, as the web server is.
class VKUploadSpace : public std::enable_shared_from_this<VKUploadSpace> {
public:
    static constexpr std::uint64_t freeSpaceReserve = 64ull * 1024 * 1024;
    // Free bytes of the disk holding a folder; none when they cannot be read.
    using FreeSpaceQuery = std::function<std::optional<std::uint64_t>(const std::filesystem::path& folder)>;

    // Gives its length back when it goes.
    class Claim {
    public:
        Claim(std::shared_ptr<VKUploadSpace> space, std::uint64_t length);
        ~Claim();
        Claim(const Claim&) = delete;
        Claim& operator=(const Claim&) = delete;

    private:
        std::shared_ptr<VKUploadSpace> space_;
        std::uint64_t length_;
    };

    static std::optional<std::uint64_t> diskFreeSpace(const std::filesystem::path& folder);

    explicit VKUploadSpace(FreeSpaceQuery freeSpace = diskFreeSpace);

    // A claim on `length` bytes in `folder`, or none when the disk's free space, less what is
    // claimed already, would fall below the reserve.
    std::unique_ptr<Claim> claim(const std::filesystem::path& folder, std::uint64_t length);
    std::uint64_t claimed() const { return claimed_; }

private:
    FreeSpaceQuery freeSpace_;
    std::uint64_t claimed_ = 0;
};
