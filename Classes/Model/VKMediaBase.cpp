/*
 * Holds what every stored medium shares: the id, lock flag, size and state slots under one field
 * lock; the folder and file paths; thumbnail and medium image writes; and the forwarding of
 * changes to a row writer held weakly. A state change is stored under the lock and reported after
 * it is released. The saved slot goes straight to the row writer, and other slots are written as a
 * whole blob on the main thread. Every row write passes through writeRow, which repeats it when
 * the generation moved during the write. File work is serialised by a second lock, and the photo
 * and video base folders are process-wide.
 */
#include "Classes/Model/VKMediaBase.h"

#include "Classes/Model/ImageResize.h"
#include "Classes/Model/VKDeviceHelpers.h"
#include "Classes/Model/VKMediaRowWriter.h"
#include "Classes/Model/VKPhotoOperations.h"
#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Singletons.h"
#include "Platform/Graphics/JpegCodec.h"

#include <algorithm>

using platform::FileManager;
using platform::Image;
using platform::Size;

namespace {

// Guards both base folders. Readers get copies, so a reset cannot change a path a caller already
// holds.
std::mutex baseFoldersMutex;
std::filesystem::path photosFolder;
std::filesystem::path videosFolder;

bool hasZeroSide(Size size)
{
    return size.width == 0 || size.height == 0;
}

}

VKMediaBase::VKMediaBase() = default;

void VKMediaBase::setBaseFoldersUnderDocuments(const std::filesystem::path& documents)
{
    static std::once_flag registered;
    // However many times the folders are set, forgetBaseFolders is registered with the singleton
    // reset only once.
    std::call_once(registered, [] { platform::Singletons::registerReset(forgetBaseFolders); });
    std::lock_guard lock(baseFoldersMutex);
    // Only an empty folder is set. A second call with another documents path changes nothing until
    // a reset clears both.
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

void VKMediaBase::setRowWriter(std::weak_ptr<VKMediaRowWriter> writer)
{
    std::lock_guard lock(mutex_);
    mRowWriter_ = std::move(writer);
}

std::shared_ptr<VKMediaRowWriter> VKMediaBase::rowWriter() const
{
    std::lock_guard lock(mutex_);
    return mRowWriter_.lock();
}

void VKMediaBase::writeRow(const std::function<void(VKMediaRowWriter&)>& write)
{
    // The writer and the generation are taken under the lock, but the write runs outside it,
    // because the write lambdas call getters that lock mutex_ themselves. If the generation
    // differs afterwards, a field changed during the write, so it runs again with the fresh
    // values. Without a writer nothing is written.
    for (;;) {
        std::shared_ptr<VKMediaRowWriter> writer;
        std::uint64_t generation = 0;
        {
            std::lock_guard lock(mutex_);
            writer = mRowWriter_.lock();
            generation = mRowGeneration_;
        }
        if (!writer)
            return;
        write(*writer);
        std::lock_guard lock(mutex_);
        if (generation == mRowGeneration_)
            return;
    }
}

void VKMediaBase::setID(std::int64_t mediaId)
{
    std::lock_guard lock(mutex_);
    mPrimaryId_ = mediaId;
    rowFieldChanged();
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
    rowFieldChanged();
}

bool VKMediaBase::mLocked() const
{
    std::lock_guard lock(mutex_);
    return mLocked_;
}

void VKMediaBase::setLockedState(bool locked)
{
    // The field is set before the row write so that the writer reads the new flag from the record.
    constexpr int lockFlagCode = 2;
    setLocked(locked);
    writeRow([this](VKMediaRowWriter& writer) { writer.updateInfoForMedia(lockFlagCode, *this); });
}

bool VKMediaBase::isVideo() const
{
    // Without a row writer the answer is false.
    auto writer = rowWriter();
    return writer && writer->isVideo(mPrimaryId());
}

void VKMediaBase::setStates(const platform::Data* blob)
{
    if (!blob)
        return;
    std::lock_guard lock(mutex_);
    // Byte i fills slot i/2: even bytes the low half, odd bytes the high half. Bytes 0x02, 0x01
    // make slot 0 equal 0x0102. A short blob leaves later slots, and the high half of a lone last
    // byte's slot, as they were.
    std::size_t count = std::min(blob->size(), statesBlobSize);
    for (std::size_t i = 0; i < count; ++i) {
        auto& slot = mImageState_[i / 2];
        auto bits = static_cast<std::uint16_t>(slot);
        bits = i % 2 == 0 ? static_cast<std::uint16_t>((bits & 0xFF00) | (*blob)[i])
                          : static_cast<std::uint16_t>((bits & 0x00FF) | (*blob)[i] << 8);
        slot = static_cast<std::int16_t>(bits);
    }
    rowFieldChanged();
}

platform::Data VKMediaBase::statesBlob() const
{
    std::lock_guard lock(mutex_);
    platform::Data blob(statesBlobSize);
    // This is the inverse of setStates: slot value 0x0102 becomes bytes 0x02, 0x01.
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
    rowFieldChanged();
}

std::int16_t VKMediaBase::getMediaState(int slot) const
{
    std::lock_guard lock(mutex_);
    // A slot out of range reads as 0.
    return isSlot(slot) ? mImageState_[static_cast<std::size_t>(slot)] : 0;
}

void VKMediaBase::upDateStateTypeWithState(int slot, std::int16_t value)
{
    // A slot out of range is ignored without any row write.
    if (!isSlot(slot))
        return;
    {
        std::lock_guard lock(mutex_);
        storeState(slot, value);
    }
    reportState(slot, value);
}

bool VKMediaBase::upDateStateTypeFromState(int slot, std::int16_t expected, std::int16_t value)
{
    if (!isSlot(slot))
        return false;
    {
        std::lock_guard lock(mutex_);
        // The compare and the store share one lock hold, so of two callers expecting the same
        // value only the first changes the slot and reports it.
        if (mImageState_[static_cast<std::size_t>(slot)] != expected)
            return false;
        storeState(slot, value);
    }
    reportState(slot, value);
    return true;
}

void VKMediaBase::storeState(int slot, std::int16_t value)
{
    // The hook runs with mutex_ held, while the old value is still in the slot.
    stateSlotWillChange(slot, value);
    mImageState_[static_cast<std::size_t>(slot)] = value;
    rowFieldChanged();
}

void VKMediaBase::reportState(int slot, std::int16_t value)
{
    // The saved slot is written at once on the calling thread, and its value is read again inside
    // the write.
    if (slot == VKMediaStateSlotSaved) {
        writeRow([this](VKMediaRowWriter& writer) {
            writer.updateSaveStateForMediaWithState(mPrimaryId(), getMediaState(VKMediaStateSlotSaved));
        });
        return;
    }
    // Other slots go to the main thread, and the captured shared pointer keeps the record alive
    // until then.
    platform::performOnMainThread(
        [self = shared_from_this(), slot, value] { self->updateDataBaseInMainThreadWithData(slot, value); });
}

// The blob is read when it is written, so that changes handed over from several threads leave the
// row with the latest slots whatever order they arrive in. The value travels with the call, so two
// quick changes of slot 2 announce the thumbnail once.
void VKMediaBase::updateDataBaseInMainThreadWithData(int slot, std::int16_t value)
{
    writeRow([this](VKMediaRowWriter& writer) { writer.upDateStateForMediaWithState(mPrimaryId(), statesBlob()); });
    if (slot == VKMediaStateSlotThumbnail && value == VKMediaStateDone)
        platform::NotificationCenter::defaultCenter().post(ThumbnailCreatedNotif, this);
}

bool VKMediaBase::isSynched() const
{
    return getMediaState(VKMediaStateSlotSynched) == VKMediaStateDone;
}

bool VKMediaBase::isThumnailGenerated() const
{
    return getMediaState(VKMediaStateSlotThumbnail) == VKMediaStateDone;
}

bool VKMediaBase::isImageGenerated() const
{
    return getMediaState(VKMediaStateSlotSaved) == VKMediaStateDone;
}

void VKMediaBase::setSize(Size size)
{
    std::lock_guard lock(mutex_);
    mSize_ = size;
    rowFieldChanged();
}

Size VKMediaBase::mSize() const
{
    std::lock_guard lock(mutex_);
    return mSize_;
}

Size VKMediaBase::getSize()
{
    // The files are measured only when a side is zero, and the lock is not held while they are
    // read.
    if (auto known = mSize(); !hasZeroSide(known))
        return known;
    auto measured = measureSize();
    {
        std::lock_guard lock(mutex_);
        // A size set by a save meanwhile is newer than what the files told.
        if (hasZeroSide(mSize_)) {
            mSize_ = measured;
            rowFieldChanged();
        }
    }
    // A measured size with a zero side is not written to the row; writeSizeToDatabase only logs
    // it.
    writeSizeToDatabase();
    return mSize();
}

void VKMediaBase::setImageSize(Size size)
{
    setSize(size);
    writeRow([this](VKMediaRowWriter& writer) { writer.setSizeForPhotoWithIDAndSize(mPrimaryId(), mSize()); });
}

void VKMediaBase::writeSizeToDatabase()
{
    if (hasZeroSide(mSize())) {
        platform::log(
            "This error message is intended. It is assumed that the height or width of an image is cannot be zero");
        return;
    }
    writeRow([this](VKMediaRowWriter& writer) { writer.setSizeForPhotoWithIDAndSize(mPrimaryId(), mSize()); });
}

Size VKMediaBase::generateSizeBounds(Size imageSize, Size bounds)
{
    // The smaller ratio fits both sides and may enlarge. 800x600 in 400x400 gives ratios 0.5 and
    // 0.667, so 400x300; 100x50 in 400x400 gives ratio 4, so 400x200.
    double ratio = std::min(bounds.width / imageSize.width, bounds.height / imageSize.height);
    return { imageSize.width * ratio, imageSize.height * ratio };
}

std::filesystem::path VKMediaBase::folderPath() const
{
    return baseFolder() / std::to_string(mPrimaryId());
}

std::filesystem::path VKMediaBase::getMediumImagePath() const
{
    return folderPath() / "medium.jpg";
}

std::filesystem::path VKMediaBase::getAbsouluteThumbnailPath()
{
    std::lock_guard lock(mutex_);
    // The path is built once per record, so an id set afterwards leaves the cached path as it was.
    if (!mThumbnailPath_)
        mThumbnailPath_ = folderPath() / "thumbnail.raw";
    return *mThumbnailPath_;
}

std::filesystem::path VKMediaBase::getAbsouluteMediaPath()
{
    std::lock_guard lock(mutex_);
    if (!mMediaPath_)
        mMediaPath_ = folderPath() / mediaFileName();
    return *mMediaPath_;
}

void VKMediaBase::createDirectoryForMedia()
{
    std::lock_guard lock(filesMutex_);
    // The flag is set even when creation failed, so later calls do not retry.
    if (mDirectoryCreated_)
        return;
    auto folder = folderPath();
    if (!FileManager::isDirectory(folder))
        (void)FileManager::createDirectory(folder); // A folder that could not be made fails the first write in it.
    mDirectoryCreated_ = true;
}

void VKMediaBase::removeDirectoryForMedia()
{
    std::lock_guard lock(filesMutex_);
    auto folder = folderPath();
    // The folder is removed only when this record has run createDirectoryForMedia and the folder
    // exists.
    if (!mDirectoryCreated_ || !FileManager::fileExists(folder))
        return;
    FileManager::removeItem(folder);
    mDirectoryCreated_ = false;
}

bool VKMediaBase::saveDataAtPath(std::span<const std::uint8_t> data, const std::filesystem::path& path)
{
    std::lock_guard lock(filesMutex_);
    // Empty data is refused, so no empty file ever replaces an earlier one.
    if (data.empty()) {
        platform::log("nil data, this should have never excecuted");
        return false;
    }
    return FileManager::writeAtomically(
        path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

bool VKMediaBase::saveThumbImageAtPath(const Image& image, const std::filesystem::path& path)
{
    auto thumbnail = resizedImageDataInterpolationQuality(
        image, { VKRawThumbnailSide, VKRawThumbnailSide }, platform::InterpolationQuality::High);
    return saveDataAtPath(thumbnail, path);
}

bool VKMediaBase::saveMediumImageAtPath(const Image& image, const std::filesystem::path& path)
{
    Size size = image.size();
    double scale = screenScale();
    // Landscape images fit 427x320 and portrait or square ones 320x427, times the screen scale: at
    // scale 2 a landscape photo fits 854x640. High-quality interpolation is used only above scale
    // 1.
    Size bounds = size.width > size.height ? Size { 427, 320 } : Size { 320, 427 };
    bounds = { bounds.width * scale, bounds.height * scale };
    auto quality = scale > 1.0 ? platform::InterpolationQuality::High : platform::InterpolationQuality::Low;
    // When the stored size already equals the image's size, the image is saved without resizing.
    auto medium = mSize() == size ? std::optional(image)
                                  : resizedImageWithAspectRatioBoundsInterpolationQuality(image, bounds, quality);
    if (!medium || !saveDataAtPath(medium->jpegData(1.0), path))
        return false;
    // The written medium's size becomes the record's size and goes to the row.
    setImageSize(medium->size());
    return true;
}

bool VKMediaBase::saveThumbImage(const Image& image)
{
    // The earlier state is remembered so that a failed write restores it instead of leaving the
    // slot in progress.
    auto previous = getMediaState(VKMediaStateSlotThumbnail);
    upDateStateTypeWithState(VKMediaStateSlotThumbnail, VKMediaStateInProgress);
    createDirectoryForMedia();
    bool saved = saveThumbImageAtPath(image, getAbsouluteThumbnailPath());
    // A failed write left the previous file, if any, in place.
    upDateStateTypeWithState(VKMediaStateSlotThumbnail, saved ? std::int16_t(VKMediaStateDone) : previous);
    return saved;
}

bool VKMediaBase::saveMediumImage(const Image& image)
{
    createDirectoryForMedia();
    return saveMediumImageAtPath(image, getMediumImagePath());
}

bool VKMediaBase::saveOriginalImage(const Image&)
{
    // The base record writes no original and reports false.
    return false;
}

std::optional<Image> VKMediaBase::generateImageOfAtLeastSize(Size) const
{
    // The base record ignores the requested size and returns the full image.
    return generateImage();
}

void VKMediaBase::generateThumbnail()
{
    // The queued operation moves the slot from 0 itself, so a second request made meanwhile does
    // nothing.
    if (getMediaState(VKMediaStateSlotThumbnail) == VKMediaStateNone)
        VKPhotoOperations::sharedPhotoOperations()->createThumbNailForPhoto(shared_from_this());
}

std::optional<Image> VKMediaBase::readImage(const std::filesystem::path& path, Size minimumSize)
{
    auto bytes = FileManager::readFile(path);
    if (!bytes)
        return std::nullopt;
    // JPEG bytes are decoded with the minimum size passed on; other formats are decoded whole.
    if (platform::JpegCodec::isJPEG(*bytes))
        return Image::fromJPEG(*bytes, minimumSize);
    return Image::fromData(*bytes);
}

std::optional<Size> VKMediaBase::readImageSize(const std::filesystem::path& path)
{
    auto bytes = FileManager::readFile(path);
    if (!bytes)
        return std::nullopt;
    if (platform::JpegCodec::isJPEG(*bytes))
        return platform::JpegCodec::uprightSize(*bytes);
    // For formats other than JPEG the image is decoded to learn its size, and an undecodable file
    // gives none.
    auto image = Image::fromData(*bytes);
    return image ? std::optional(image->size()) : std::nullopt;
}
