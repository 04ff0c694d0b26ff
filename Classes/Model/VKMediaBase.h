#pragma once

#include "Platform/Foundation/Data.h"
#include "Platform/Graphics/Geometry.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <mutex>

// State slots of a medium: 0 exported to the photo album, 2 thumbnail written, 4 saved;
// 1 and 3 carry no meaning. Slots 0 to 3 are stored as the row's 8-byte `States` blob, slot 4
// as its `SaveState`.
enum VKMediaStateSlot : int {
    VKMediaStateSlotSynched = 0,
    VKMediaStateSlotUnused1 = 1,
    VKMediaStateSlotThumbnail = 2,
    VKMediaStateSlotUnused3 = 3,
    VKMediaStateSlotSaved = 4,
};

enum VKMediaStateValue : std::int16_t {
    VKMediaStateNone = 0,
    VKMediaStateInProgress = 1,
    VKMediaStateDone = 2,
};

// One stored medium in memory: id, lock flag, size of its medium image and state slots, plus
// where its folder lives. Subclasses add what a photo or a video carries.
class VKMediaBase {
public:
    static constexpr int stateSlotCount = 5;
    static constexpr std::size_t statesBlobSize = 8;

    virtual ~VKMediaBase() = default;
    VKMediaBase(const VKMediaBase&) = delete;
    VKMediaBase& operator=(const VKMediaBase&) = delete;

    // The two base folders are process-wide and fixed once at launch, under Documents, when
    // they are not yet set. Empty until then.
    static void setBaseFoldersUnderDocuments(const std::filesystem::path& documents);
    static std::filesystem::path photoBaseFolder();
    static std::filesystem::path videoBaseFolder();
    // Registered with the singleton resets, so each test fixture starts without them.
    static void forgetBaseFolders();

    void setID(std::int64_t mediaId);
    std::int64_t mPrimaryId() const;
    std::int64_t getPrimaryID() const { return mPrimaryId(); }

    void setLocked(bool locked);
    bool mLocked() const;
    bool getLockedState() const { return mLocked(); }

    // Copies the blob's bytes over slots 0 to 3 (little-endian 16-bit values), at most 8 of
    // them; a missing or short blob leaves the rest as they are.
    void setStates(const platform::Data* blob);
    void setSavedState(std::int16_t state);
    std::int16_t getMediaState(int slot) const;
    // Slots 0 to 3 as they are stored in the row.
    platform::Data statesBlob() const;

    // The medium image's size; (0, 0) until known.
    void setSize(platform::Size size);
    platform::Size mSize() const;

    // The medium's own folder: its base folder and the id in decimal.
    std::filesystem::path folderPath() const;

protected:
    // As made for an existing row: unlocked, folder known to exist, size unknown,
    // full resolution.
    VKMediaBase() = default;
    virtual std::filesystem::path baseFolder() const = 0;

    mutable std::recursive_mutex mutex_;
    std::int64_t mPrimaryId_ = 0;
    bool mLocked_ = false;
    platform::Size mSize_;
    std::array<std::int16_t, stateSlotCount> mImageState_ {};
    std::int16_t mResIndex_ = 2;
    bool mDirectoryCreated_ = true;
};
