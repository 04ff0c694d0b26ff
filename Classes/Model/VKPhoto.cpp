/*
 * Implements the stored photo: its factories, the held full-size picture and resolution index, its
 * file writers and readers, size measurement and the editor's effect set. Every field access takes
 * the record's re-entrant mutex_, while decoding and file writes happen with it released.
 * saveOriginalImage moves slot 4 to done only after original.jpg is in place. The
 * stateSlotWillChange hook drops the held picture in that same locked step, so a reader that no
 * longer finds the picture finds the saved state with it.
 */
#include "Classes/Model/VKPhoto.h"

using platform::Image;
using platform::Size;

namespace {

// What the size of a photo without a medium image is taken as: its picture fitted to the screen.
constexpr Size screenBounds { 320, 480 };

}

std::shared_ptr<VKPhoto> VKPhoto::initWithDataBase()
{
    // Uses new directly because the constructor is private, which std::make_shared could not
    // reach.
    return std::shared_ptr<VKPhoto>(new VKPhoto());
}

std::shared_ptr<VKPhoto> VKPhoto::initWithUIImage(Image image)
{
    auto photo = initWithDataBase();
    // Clearing the flag makes the first createDirectoryForMedia really create the folder before
    // any file is written.
    photo->mDirectoryCreated_ = false;
    photo->mOriginialImage_ = std::move(image);
    return photo;
}

std::optional<Image> VKPhoto::mOriginialImage() const
{
    std::lock_guard lock(mutex_);
    return mOriginialImage_;
}

void VKPhoto::setMOriginialImage(std::optional<Image> image)
{
    std::lock_guard lock(mutex_);
    mOriginialImage_ = std::move(image);
}

std::int16_t VKPhoto::getResolutionIndex() const
{
    std::lock_guard lock(mutex_);
    return mResIndex_;
}

void VKPhoto::setResolutionIndex(std::int16_t index)
{
    std::lock_guard lock(mutex_);
    mResIndex_ = index;
}

bool VKPhoto::saveOrgImage(const Image& image)
{
    // The encoded bytes take the same path as the camera's own data, including the resolution
    // update.
    return saveOriginalImageDataInBG(image.jpegData(1.0));
}

bool VKPhoto::saveOriginalImage(const Image& image)
{
    // The slot returns to this value if the write fails, for example 0 for a photo never saved,
    // rather than always to 0.
    auto previous = getMediaState(VKMediaStateSlotSaved);
    upDateStateTypeWithState(VKMediaStateSlotSaved, VKMediaStateInProgress);
    bool saved = saveOrgImage(image);
    // After a failed write the previous file, if any, is still whole, and so is the held picture.
    upDateStateTypeWithState(VKMediaStateSlotSaved, saved ? std::int16_t(VKMediaStateDone) : previous);
    return saved;
}

bool VKPhoto::saveOriginalImageInBG(const Image& image)
{
    // Unlike saveOriginalImage, slot 4 is left alone here, so the held picture stays in memory.
    return saveOrgImage(image);
}

bool VKPhoto::saveOriginalImageDataInBG(std::span<const std::uint8_t> jpeg)
{
    // The folder must exist before a file can be written into it.
    createDirectoryForMedia();
    if (!saveDataAtPath(jpeg, getAbsouluteMediaPath()))
        return false;
    // Index 2 means full resolution, as the base constructor sets it; it is recorded only once the
    // file is in place.
    setResolutionIndex(2);
    return true;
}

bool VKPhoto::saveThumbImageInBG(const Image& image)
{
    createDirectoryForMedia();
    return saveThumbImageAtPath(image, getAbsouluteThumbnailPath());
}

std::optional<Image> VKPhoto::generateImage() const
{
    return generateImageOfAtLeastSize({});
}

std::optional<Image> VKPhoto::generateImageOfAtLeastSize(Size minimumSize) const
{
    // The path is built under the lock, but the file is read after the lock is released, so a slow
    // decode never holds mutex_.
    std::filesystem::path path;
    {
        std::lock_guard lock(mutex_);
        if (mOriginialImage_)
            return mOriginialImage_;
        path = folderPath() / mediaFileName();
    }
    // A held picture is returned at full size whatever minimumSize is; only a read from file may
    // be reduced.
    return readImage(path, minimumSize);
}

// In the same step as the slot, so that nobody sees the picture gone before the photo is saved.
void VKPhoto::stateSlotWillChange(int slot, std::int16_t value)
{
    // Runs with mutex_ held, inside the same step that stores the slot.
    if (slot == VKMediaStateSlotSaved && value == VKMediaStateDone)
        mOriginialImage_.reset();
}

Size VKPhoto::measureSize()
{
    // The held picture comes first, then the medium image's own size, then original.jpg fitted the
    // same way, and (0, 0) when none is readable. Example: a held 3000 by 4000 picture gives
    // ratios 320/3000 ≈ 0.107 and 480/4000 = 0.12; the smaller yields about 320 by 427.
    if (auto held = mOriginialImage())
        return generateSizeBounds(held->size(), screenBounds);
    if (auto medium = readImageSize(getMediumImagePath()))
        return *medium;
    if (auto original = readImageSize(getAbsouluteMediaPath()))
        return generateSizeBounds(*original, screenBounds);
    return {};
}

void VKPhoto::resetAllEffects()
{
    std::lock_guard lock(mutex_);
    mEffectSet_ = _Effects::resetSet();
}

void VKPhoto::removeAllEffects()
{
    // Removing all effects is the same full reset that resetAllEffects performs.
    resetAllEffects();
}

void VKPhoto::resetDeletedEffect()
{
    std::lock_guard lock(mutex_);
    // -1 marks that no effect is deleted, since real ids run from 0 to 13.
    mEffectSet_.eDeletedEffect = -1;
}

_Effects VKPhoto::effectSet() const
{
    std::lock_guard lock(mutex_);
    return mEffectSet_;
}

void VKPhoto::setActiveEffect(int effect)
{
    std::lock_guard lock(mutex_);
    mEffectSet_.eActiveEffect = effect;
}

std::int16_t VKPhoto::effectCount() const
{
    std::lock_guard lock(mutex_);
    return static_cast<std::int16_t>(mEffectSet_.appliedCount());
}

bool VKPhoto::effectExists(int effect) const
{
    std::lock_guard lock(mutex_);
    // The id is checked first, so an out-of-range id never indexes the arrays.
    return _Effects::isEffectID(effect) && mEffectSet_.bEffectsList[static_cast<std::size_t>(effect)];
}

void VKPhoto::removeEffect(int effect)
{
    if (!_Effects::isEffectID(effect))
        return;
    std::lock_guard lock(mutex_);
    mEffectSet_.bEffectsList[static_cast<std::size_t>(effect)] = false;
    mEffectSet_.fEffectsValue[static_cast<std::size_t>(effect)] = 1.0f;
    mEffectSet_.eDeletedEffect = effect;
}

float VKPhoto::getValueForEffect(int effect) const
{
    std::lock_guard lock(mutex_);
    // 1.0 is both the neutral value that removeEffect restores and the answer for an unknown id.
    return _Effects::isEffectID(effect) ? mEffectSet_.fEffectsValue[static_cast<std::size_t>(effect)] : 1.0f;
}

void VKPhoto::addEffectWithValues(int effect, float value)
{
    if (!_Effects::isEffectID(effect))
        return;
    std::lock_guard lock(mutex_);
    // Adding an effect that is already on only replaces its value.
    mEffectSet_.bEffectsList[static_cast<std::size_t>(effect)] = true;
    mEffectSet_.fEffectsValue[static_cast<std::size_t>(effect)] = value;
}
