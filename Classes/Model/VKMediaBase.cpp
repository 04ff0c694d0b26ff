#include "Classes/Model/VKMediaBase.h"

#include "Platform/Foundation/Singletons.h"

#include <algorithm>

namespace {

std::mutex baseFoldersMutex;
std::filesystem::path photosFolder;
std::filesystem::path videosFolder;

}

void VKMediaBase::setBaseFoldersUnderDocuments(const std::filesystem::path& documents)
{
    static std::once_flag registered;
    std::call_once(registered, [] { platform::Singletons::registerReset(forgetBaseFolders); });
    std::lock_guard lock(baseFoldersMutex);
    if (photosFolder.empty())
        photosFolder = documents / "Photos";
    if (videosFolder.empty())
        videosFolder = documents / "Videos";
}

std::filesystem::path VKMediaBase::photoBaseFolder()
{
    std::lock_guard lock(baseFoldersMutex);
    return photosFolder;
}

std::filesystem::path VKMediaBase::videoBaseFolder()
{
    std::lock_guard lock(baseFoldersMutex);
    return videosFolder;
}

void VKMediaBase::forgetBaseFolders()
{
    std::lock_guard lock(baseFoldersMutex);
    photosFolder.clear();
    videosFolder.clear();
}

void VKMediaBase::setID(std::int64_t mediaId)
{
    std::lock_guard lock(mutex_);
    mPrimaryId_ = mediaId;
}

std::int64_t VKMediaBase::mPrimaryId() const
{
    std::lock_guard lock(mutex_);
    return mPrimaryId_;
}

void VKMediaBase::setLocked(bool locked)
{
    std::lock_guard lock(mutex_);
    mLocked_ = locked;
}

bool VKMediaBase::mLocked() const
{
    std::lock_guard lock(mutex_);
    return mLocked_;
}

void VKMediaBase::setStates(const platform::Data* blob)
{
    if (!blob)
        return;
    std::lock_guard lock(mutex_);
    std::size_t count = std::min(blob->size(), statesBlobSize);
    for (std::size_t i = 0; i < count; ++i) {
        auto& slot = mImageState_[i / 2];
        auto bits = static_cast<std::uint16_t>(slot);
        bits = i % 2 == 0 ? static_cast<std::uint16_t>((bits & 0xFF00) | (*blob)[i])
                          : static_cast<std::uint16_t>((bits & 0x00FF) | (*blob)[i] << 8);
        slot = static_cast<std::int16_t>(bits);
    }
}

platform::Data VKMediaBase::statesBlob() const
{
    std::lock_guard lock(mutex_);
    platform::Data blob(statesBlobSize);
    for (std::size_t slot = 0; slot < statesBlobSize / 2; ++slot) {
        auto bits = static_cast<std::uint16_t>(mImageState_[slot]);
        blob[slot * 2] = static_cast<std::uint8_t>(bits & 0xFF);
        blob[slot * 2 + 1] = static_cast<std::uint8_t>(bits >> 8);
    }
    return blob;
}

void VKMediaBase::setSavedState(std::int16_t state)
{
    std::lock_guard lock(mutex_);
    mImageState_[VKMediaStateSlotSaved] = state;
}

std::int16_t VKMediaBase::getMediaState(int slot) const
{
    std::lock_guard lock(mutex_);
    return slot >= 0 && slot < stateSlotCount ? mImageState_[static_cast<std::size_t>(slot)] : 0;
}

void VKMediaBase::setSize(platform::Size size)
{
    std::lock_guard lock(mutex_);
    mSize_ = size;
}

platform::Size VKMediaBase::mSize() const
{
    std::lock_guard lock(mutex_);
    return mSize_;
}

std::filesystem::path VKMediaBase::folderPath() const
{
    return baseFolder() / std::to_string(mPrimaryId());
}
