#include "Classes/Model/VKVideo.h"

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
    return video;
}

double VKVideo::getDuration() const
{
    std::lock_guard lock(mutex_);
    return mDuration_;
}

int VKVideo::getOrientation() const
{
    std::lock_guard lock(mutex_);
    return mVideoOrientation_;
}

void VKVideo::setMVideoOrientation(int orientation)
{
    std::lock_guard lock(mutex_);
    mVideoOrientation_ = orientation;
}
