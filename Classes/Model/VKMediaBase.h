#pragma once

#include "Classes/Model/VKMedia.h"
#include "Classes/Model/_Effects.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>

class VKMediaRowWriter;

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

// Posted on the main thread, with the record as the object, once a raw thumbnail is written
// and the row's blob says so.
inline constexpr std::string_view ThumbnailCreatedNotif = "ThumbnailCreatedNotif";

// One stored medium in memory: id, lock flag, size of its medium image, state slots and effect
// set, with the operations that write and read the files of its folder.
//
// Any thread may use a record. Its fields are guarded by its own (re-entrant) lock and its files
// by a second one; both are held only while the record reads or changes what they guard, never
// while it calls out. Row updates go through the writer the store handed over (VKMediaRowWriter)
// after the locks are released, so a caller that holds a lock of the store or the database may
// touch a record freely. A record that outlives its store drops its row updates.
class VKMediaBase : public VKMedia, public std::enable_shared_from_this<VKMediaBase> {
public:
    static constexpr int stateSlotCount = 5;
    static constexpr std::size_t statesBlobSize = 8;

    ~VKMediaBase() override = default;
    VKMediaBase(const VKMediaBase&) = delete;
    VKMediaBase& operator=(const VKMediaBase&) = delete;

    // The two base folders are process-wide and fixed once at launch, under Documents, when
    // they are not yet set. Empty until then.
    static void setBaseFoldersUnderDocuments(const std::filesystem::path& documents);
    static std::filesystem::path photoBaseFolder();
    static std::filesystem::path videoBaseFolder();
    // Registered with the singleton resets, so each test fixture starts without them.
    static void forgetBaseFolders();

    // Where row updates go; the store sets it when it makes or first lists the record.
    void setRowWriter(std::weak_ptr<VKMediaRowWriter> writer);

    // Identity and lock flag.
    void setID(std::int64_t mediaId) override;
    std::int64_t mPrimaryId() const;
    std::int64_t getPrimaryID() const override { return mPrimaryId(); }
    void setLocked(bool locked) override;
    bool mLocked() const;
    bool getLockedState() const override { return mLocked(); }
    void setLockedState(bool locked) override;
    bool isVideo() const override;

    // State slots. Copies the blob's bytes over slots 0 to 3 (little-endian 16-bit values), at
    // most 8 of them; a missing or short blob leaves the rest as they are.
    void setStates(const platform::Data* blob) override;
    void setSavedState(std::int16_t state) override;
    std::int16_t getMediaState(int slot) const override;
    // Slot 4 reaches the row at once on this thread; the others reach it as the `States` blob
    // on the main thread, which then posts ThumbnailCreatedNotif when slot 2 became 2.
    void upDateStateTypeWithState(int slot, std::int16_t value) override;
    // Moves the slot from `expected` to `value` in one step; false when it held something else.
    bool upDateStateTypeFromState(int slot, std::int16_t expected, std::int16_t value);
    bool isSynched() const override;
    bool isThumnailGenerated() const override;
    bool isImageGenerated() const override;
    // Slots 0 to 3 as they are stored in the row.
    platform::Data statesBlob() const;

    // The medium image's size: (0, 0) until known.
    void setSize(platform::Size size) override;
    platform::Size mSize() const;
    // Measures an unknown size from the record or its files and offers it to the row.
    platform::Size getSize() override;
    // Sets the size and writes it to the row.
    void setImageSize(platform::Size size);
    // Declines (with a console message) a size with a zero side.
    void writeSizeToDatabase();
    // The size scaled by the smaller of the two ratios to the bounds: an aspect fit that may grow.
    static platform::Size generateSizeBounds(platform::Size imageSize, platform::Size bounds);

    // The medium's own folder: its base folder and the id in decimal.
    std::filesystem::path folderPath() const;
    std::filesystem::path getMediumImagePath() const override;
    std::filesystem::path getAbsouluteThumbnailPath() override;
    std::filesystem::path getAbsouluteMediaPath() override;
    // Creates the folder unless it is known to exist; marks it known even when that failed.
    void createDirectoryForMedia() override;
    void removeDirectoryForMedia() override;

    // Writers. Each file is replaced atomically, so a reader (or a crash) sees the old file or
    // the new one, never a part; each answers whether the new file is in place.
    bool saveDataAtPath(std::span<const std::uint8_t> data, const std::filesystem::path& path);
    bool saveThumbImageAtPath(const platform::Image& image, const std::filesystem::path& path);
    bool saveMediumImageAtPath(const platform::Image& image, const std::filesystem::path& path);
    bool saveThumbImage(const platform::Image& image) override;
    bool saveMediumImage(const platform::Image& image) override;
    void saveMedia() override { }
    // Photos write their full-size file; a video's movie comes from elsewhere, so it does nothing.
    virtual bool saveOriginalImage(const platform::Image& image);

    // Readers.
    std::optional<platform::Image> generateImage() const override { return std::nullopt; }
    // The full-size picture at no less than `minimumSize` where the decoder can reduce it on the
    // way (much cheaper for a thumbnail).
    virtual std::optional<platform::Image> generateImageOfAtLeastSize(platform::Size minimumSize) const;
    void generateThumbnail() override;

    // A picture file (JPEG decoded reduced to at least `minimumSize` where it can be), or its
    // upright size from the header alone.
    static std::optional<platform::Image> readImage(const std::filesystem::path& path, platform::Size minimumSize = {});
    static std::optional<platform::Size> readImageSize(const std::filesystem::path& path);

protected:
    // As made for an existing row: unlocked, folder known to exist, size unknown, effects
    // reset, full resolution.
    VKMediaBase();
    virtual std::filesystem::path baseFolder() const = 0;
    virtual std::string_view mediaFileName() const = 0;
    // The size when it is not known, from what the record holds or its files; (0, 0) when
    // nothing tells. Called with no lock held.
    virtual platform::Size measureSize() = 0;
    // Called with mutex_ held, just before a slot takes a new value.
    virtual void stateSlotWillChange(int /*slot*/, std::int16_t /*value*/) { }
    // Called with mutex_ held by every change of a field that a row holds.
    void rowFieldChanged() { ++mRowGeneration_; }
    // Hands `write` the writer with no lock held; `write` reads the fields it needs itself. When a
    // field changed meanwhile (another thread's write may have landed before or after this one),
    // the write is made again, so the row ends with the record's latest values.
    void writeRow(const std::function<void(VKMediaRowWriter&)>& write);

    mutable std::recursive_mutex mutex_;
    std::int64_t mPrimaryId_ = 0;
    bool mLocked_ = false;
    platform::Size mSize_;
    std::array<std::int16_t, stateSlotCount> mImageState_ {};
    _Effects mEffectSet_ = _Effects::resetSet();
    std::int16_t mResIndex_ = 2;
    bool mDirectoryCreated_ = true;
    std::optional<std::filesystem::path> mThumbnailPath_;
    std::optional<std::filesystem::path> mMediaPath_;

private:
    std::shared_ptr<VKMediaRowWriter> rowWriter() const;
    // With mutex_ held.
    void storeState(int slot, std::int16_t value);
    // With no lock held: slot 4 reaches the row at once, the others on the main thread.
    void reportState(int slot, std::int16_t value);
    void updateDataBaseInMainThreadWithData(int slot, std::int16_t value);
    static bool isSlot(int slot) { return slot >= 0 && slot < stateSlotCount; }

    std::weak_ptr<VKMediaRowWriter> mRowWriter_;
    std::uint64_t mRowGeneration_ = 0;
    // Guards the folder and the files in it, and mDirectoryCreated_ once the record is shared;
    // taken before mutex_ when both are needed.
    mutable std::mutex filesMutex_;
};
