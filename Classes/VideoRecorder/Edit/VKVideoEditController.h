#pragma once

#include "Classes/ImageEdit/VKTagUpdateProtocol.h"
#include "Classes/Model/VKProcessPhoto.h"
#include "Platform/Foundation/DelayedCalls.h"
#include "Platform/Foundation/NotificationToken.h"
#include "Platform/UI/ViewController.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

namespace platform {
class Button;
class ImageView;
class MoviePlayerController;
class View;
}

// The video screen: one stored video's medium image with a play button, and an option strip
// behind the options button with the tags editor, the geotag screen, the share screen and the way
// back to the camera. The camera opens it after a recording (mRootNavigator 0) and the media
// browser opens it with "Done" at the top (mRootNavigator 1), each inside a navigation controller
// of its own, presented modally. Main thread only.
class VKVideoEditController : public platform::ViewController, public VKTagUpdateProtocol, public VKProcessPhoto {
public:
    static std::shared_ptr<VKVideoEditController> create();
    ~VKVideoEditController() override;

    // The media id of the video shown.
    std::int64_t mActiveVideoId() const { return mActiveVideoId_; }
    void setMActiveVideoId(std::int64_t mediaId) { mActiveVideoId_ = mediaId; }
    // 1 when the media browser opened it, 0 when the camera did.
    std::int32_t mRootNavigator() const { return mRootNavigator_; }
    void setMRootNavigator(std::int32_t root) { mRootNavigator_ = root; }
    const std::shared_ptr<platform::ImageView>& mDisplayImage() const { return mDisplayImage_; }
    void setMDisplayImage(std::shared_ptr<platform::ImageView> view) { mDisplayImage_ = std::move(view); }
    const std::shared_ptr<platform::View>& mOptionStrip() const { return mOptionStrip_; }
    void setMOptionStrip(std::shared_ptr<platform::View> view) { mOptionStrip_ = std::move(view); }
    const std::shared_ptr<platform::Button>& mOptionsButton() const { return mOptionsButton_; }
    void setMOptionsButton(std::shared_ptr<platform::Button> button) { mOptionsButton_ = std::move(button); }
    const std::shared_ptr<platform::Button>& mPlayButton() const { return mPlayButton_; }
    void setMPlayButton(std::shared_ptr<platform::Button> button) { mPlayButton_ = std::move(button); }

    // VKProcessPhoto: the video to show.
    void preProcessPhoto(std::int64_t mediaId) override;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void setupNavigationBarItems();

    void goBack();
    // The options button: tag 0 opens the strip, tag 1 closes it.
    void showOptions();
    void playVideo();
    void playMovieAtURL(const std::filesystem::path& movie);
    void myMovieFinishedCallback();
    void myMovieFinishedCallbackIn3GiOS4();
    void showTag();
    void showGeoTag();
    void showVideoShare();
    void showVideoCamera();
    void showCamera();

    // VKTagUpdateProtocol: the tags editor's changes go straight to the video.
    void addNewTag(const std::string& tag) override;
    void selectTag(const std::string& tag) override;
    void deSelectTag(const std::string& tag) override;
    void removeSelectedTag(const std::string& tag) override;

private:
    // The method on this screen, called only while the screen lives.
    std::function<void()> call(void (VKVideoEditController::*method)());
    std::filesystem::path moviePath() const;
    void closeOptions();
    void presentFlipped(const std::shared_ptr<platform::ViewController>& screen);
    // Opened by the camera, or by the browser that the camera opened: the camera screen is the
    // screen at the root of the presentations.
    std::shared_ptr<platform::ViewController> cameraScreen();
    void buildOptionStrip();

    std::shared_ptr<platform::ImageView> mDisplayImage_;
    std::shared_ptr<platform::View> mOptionStrip_;
    std::shared_ptr<platform::Button> mOptionsButton_;
    std::int64_t mActiveVideoId_ = 0;
    std::int32_t mRootNavigator_ = 0;
    std::shared_ptr<platform::Button> mPlayButton_;
    std::shared_ptr<platform::MoviePlayerController> moviePlayer_;
    platform::NotificationToken movieFinishedObserver_;
    platform::DelayedCalls delayedCalls_;
};
