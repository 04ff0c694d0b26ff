/*
 * Keeps a video record's length and orientation under the record's mutex and writes each change to
 * the video's database row. Each setter changes the field and calls rowFieldChanged while holding
 * the lock. It releases the lock before writeRow, whose callback reads the value back through the
 * getter, and the getter takes the same lock.
 */
#include "Classes/Model/VKVideo.h"

#include "Classes/Model/VKMediaRowWriter.h"

VKVideo::VKVideo(double duration)
    : mDuration_(duration)
{
}

std::shared_ptr<VKVideo> VKVideo::initFromDataBaseWithDuration(double duration)
{
    return std::shared_ptr<VKVideo>(new VKVideo(duration));
}

std::shared_ptr<VKVideo> VKVideo::initWithDuration(double duration)
{
    auto video = std::shared_ptr<VKVideo>(new VKVideo(duration));
    video->mDirectoryCreated_ = false;
    video->mResIndex_ = 0;
    // A value-initialised set, not resetSet(): values 0.0 and active and deleted effect 0, rather
    // than 1.0 and -1.
    video->mEffectSet_ = _Effects();
    return video;
}

double VKVideo::getDuration() const
{
    std::lock_guard lock(mutex_);
    return mDuration_;
}

void VKVideo::setDuration(double duration)
{
    {
        std::lock_guard lock(mutex_);
        mDuration_ = duration;
        rowFieldChanged();
    }
    writeRow([this](VKMediaRowWriter& writer) { writer.setDurationForVideo(getDuration(), mPrimaryId()); });
}

int VKVideo::getOrientation() const
{
    std::lock_guard lock(mutex_);
    return mVideoOrientation_;
}

void VKVideo::setOrientation(int orientation)
{
    // The field and its change mark go through the same path as the field-only setter; only the
    // row write is added here.
    setMVideoOrientation(orientation);
    writeRow([this](VKMediaRowWriter& writer) { writer.setOrientationForVideo(getOrientation(), mPrimaryId()); });
}

void VKVideo::setMVideoOrientation(int orientation)
{
    std::lock_guard lock(mutex_);
    mVideoOrientation_ = orientation;
    rowFieldChanged();
}

void VKVideo::saveMedia()
{
    // Marks the saved-state slot done.
    upDateStateTypeWithState(VKMediaStateSlotSaved, VKMediaStateDone);
}

platform::Size VKVideo::measureSize()
{
    // The size is that of the first-frame picture; one that cannot be read gives a default, empty
    // size.
    return readImageSize(getMediumImagePath()).value_or(platform::Size {});
}
