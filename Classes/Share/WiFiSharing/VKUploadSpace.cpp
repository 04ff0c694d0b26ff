/*
 * Tracks the bytes that uploads have claimed against the disk's free space; a Claim adds its
 * length when made and subtracts it when destroyed.
 */
#include "Classes/Share/WiFiSharing/VKUploadSpace.h"

#include <sys/statvfs.h>

VKUploadSpace::Claim::Claim(std::shared_ptr<VKUploadSpace> space, std::uint64_t length)
    : space_(std::move(space))
    , length_(length)
{
    space_->claimed_ += length_;
}

VKUploadSpace::Claim::~Claim()
{
    space_->claimed_ -= length_;
}

std::optional<std::uint64_t> VKUploadSpace::diskFreeSpace(const std::filesystem::path& folder)
{
    struct statvfs disk { };
    if (::statvfs(folder.c_str(), &disk) != 0)
        return std::nullopt;
    // This is the blocks free to ordinary users times the fragment size.
    return static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize;
}

VKUploadSpace::VKUploadSpace(FreeSpaceQuery freeSpace)
    : freeSpace_(std::move(freeSpace))
{
}

std::unique_ptr<VKUploadSpace::Claim> VKUploadSpace::claim(const std::filesystem::path& folder, std::uint64_t length)
{
    auto available = freeSpace_(folder);
    std::uint64_t needed = freeSpaceReserve + claimed_;
    // The checks run in this order so nothing underflows. For example, with 1000 MB free and 200
    // MB claimed, up to 736 MB passes.
    if (!available || *available < needed || length > *available - needed)
        return nullptr;
    return std::make_unique<Claim>(shared_from_this(), length);
}
