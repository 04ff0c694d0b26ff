#pragma once

#include "Classes/Model/VKProcessPhoto.h"
#include "Platform/UI/ViewController.h"

#include <cstdint>
#include <memory>

namespace platform {
class ImageView;
}

// A stand-in for the video screen until the video screen is built: it takes the video's id,
// shows the video's medium image under the screen's title, and goes back with its "Done" button
// (to the browser when the browser opened it, else to the camera, which presented it). The video
// screen issue replaces it.
class VKVideoEditController : public platform::ViewController, public VKProcessPhoto {
public:
    static std::shared_ptr<VKVideoEditController> create();

    // The media id of the video shown.
    std::int64_t mActiveVideoId() const { return mActiveVideoId_; }
    void setMActiveVideoId(std::int64_t mediaId) { mActiveVideoId_ = mediaId; }
    // 1 when the media browser opened it, 0 when the camera did.
    std::int32_t mRootNavigator() const { return mRootNavigator_; }
    void setMRootNavigator(std::int32_t root) { mRootNavigator_ = root; }
    const std::shared_ptr<platform::ImageView>& mDisplayImage() const { return mDisplayImage_; }

    void preProcessPhoto(std::int64_t mediaId) override;
    void goBack();

    void loadView() override;
    void viewDidLoad() override;
    // The camera presents it with its bar hidden; the bar holds the way back.
    void viewWillAppear(bool animated) override;

private:
    std::shared_ptr<platform::ImageView> mDisplayImage_;
    std::int64_t mActiveVideoId_ = 0;
    std::int32_t mRootNavigator_ = 0;
};
