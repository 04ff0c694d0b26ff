#pragma once

#include "Platform/UI/ViewController.h"

#include <cstdint>
#include <memory>

// A stand-in for the geotag map screen until it is built: it keeps its medium and whether
// editing is allowed (the editor's case) or not (the single-medium screen's), and closes with its
// "Done" button. The geotag screen's own issue replaces it.
class VKGeoCodingViewController : public platform::ViewController {
public:
    static std::shared_ptr<VKGeoCodingViewController> initWithPhotoID(std::int64_t photoId);

    std::int64_t mPhotoID() const { return mPhotoID_; }
    bool mIsEditAllowed() const { return mIsEditAllowed_; }
    void setMIsEditAllowed(bool allowed) { mIsEditAllowed_ = allowed; }

    void loadView() override;

private:
    std::int64_t mPhotoID_ = 0;
    bool mIsEditAllowed_ = false;
};
