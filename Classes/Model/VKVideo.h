#pragma once

#include "Classes/Model/VKMediaBase.h"

#include <memory>

// A stored video: Documents/Videos/<id>/ with original.mov, medium.jpg (its first frame) and
// thumbnail.raw, its length in seconds and the orientation it was recorded in (kept as the
// capture side gives it).
class VKVideo : public VKMediaBase {
public:
    // A record for an existing row, with the row's duration.
    static std::shared_ptr<VKVideo> initFromDataBaseWithDuration(double duration);
    // A new video: every field zero or none, no folder yet, orientation 1.
    static std::shared_ptr<VKVideo> initWithDuration(double duration);

    double getDuration() const;
    // Stores the length and writes it to the row.
    void setDuration(double duration);
    int getOrientation() const;
    // Stores the orientation and writes it to the row.
    void setOrientation(int orientation);
    int mVideoOrientation() const { return getOrientation(); }
    // The field only; nothing is written to the database.
    void setMVideoOrientation(int orientation);

    // The movie is in place: slot 4 becomes 2.
    void saveMedia() override;

protected:
    std::filesystem::path baseFolder() const override { return videoBaseFolder(); }
    std::string_view mediaFileName() const override { return "original.mov"; }
    platform::Size measureSize() override;

private:
    explicit VKVideo(double duration);

    double mDuration_ = 0;
    int mVideoOrientation_ = 1;
};
