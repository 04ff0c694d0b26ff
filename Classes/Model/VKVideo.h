#pragma once

#include "Classes/Model/VKMediaBase.h"

#include <memory>

// A stored video: Documents/Videos/<id>/ with original.mov, medium.jpg and thumbnail.raw, its
// length in seconds and the orientation it was recorded in (kept as the capture side gives it).
class VKVideo : public VKMediaBase {
public:
    // A record for an existing row, with the row's duration.
    static std::shared_ptr<VKVideo> initFromDataBaseWithDuration(double duration);
    // A new video: no folder yet, orientation 1.
    static std::shared_ptr<VKVideo> initWithDuration(double duration);

    double getDuration() const;
    int getOrientation() const;
    int mVideoOrientation() const { return getOrientation(); }
    // The field only; nothing is written to the database.
    void setMVideoOrientation(int orientation);

protected:
    std::filesystem::path baseFolder() const override { return videoBaseFolder(); }

private:
    explicit VKVideo(double duration);

    double mDuration_ = 0;
    int mVideoOrientation_ = 1;
};
