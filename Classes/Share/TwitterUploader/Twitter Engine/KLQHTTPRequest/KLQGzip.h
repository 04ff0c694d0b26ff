#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// gzip bodies with zlib: requests compress what they send, responses that say "gzip" are
// inflated. Inflating stops at a cap, so that a small hostile answer cannot fill memory or disk.
class KLQGzip {
public:
    // zlib's own status codes, as the file forms answer them (0 is success).
    static constexpr int ok = 0;
    static constexpr int tooLarge = -5; // Z_BUF_ERROR: the output would pass the cap

    // Empty input comes back as it is; nullopt when zlib fails.
    static std::optional<std::string> compressData(std::string_view bytes);
    static int compressDataFromFile(const std::filesystem::path& source, const std::filesystem::path& destination);
    // gzip or zlib wrappers alike; nullopt for a corrupt stream or output above `cap` bytes, with
    // zlib's status (tooLarge for the cap) in `status` when given.
    static std::optional<std::string> uncompressZippedData(
        std::string_view bytes, std::uint64_t cap, int* status = nullptr);
    static int uncompressZippedDataFromFile(
        const std::filesystem::path& source, const std::filesystem::path& destination, std::uint64_t cap);
};
