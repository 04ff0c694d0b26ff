#pragma once

#include "Platform/Foundation/DelayedCalls.h"
#include "Platform/UI/MailComposeViewController.h"
#include "Platform/UI/ViewController.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class ActivityIndicatorView;
class ImageView;
class Label;
class View;
}

// The video share screen: one stored video's medium image, its file size and length, and the
// ways to share it (mail, Twitter, Facebook, YouTube). Openers set the video with
// setMActivePhotoId and present it inside a navigation controller of its own. Main thread only.
class VKVideoShareController : public platform::ViewController, public platform::MailComposeViewControllerDelegate {
public:
    // Above this many bytes a handset without video capture does not mail the movie.
    static constexpr std::uint64_t mailAttachmentLimit = 5'242'880;

    static std::shared_ptr<VKVideoShareController> create();

    // The size label's text: megabytes with two decimals, empty when the size is unknown.
    static std::string sizeText(std::optional<std::uint64_t> bytes);
    // The length label's text: whole minutes and the whole seconds left over.
    static std::string durationText(double seconds);

    std::int64_t mActivePhotoId() const { return mActivePhotoId_; }
    void setMActivePhotoId(std::int64_t mediaId) { mActivePhotoId_ = mediaId; }
    const std::shared_ptr<platform::ImageView>& mDisplayView() const { return mDisplayView_; }
    void setMDisplayView(std::shared_ptr<platform::ImageView> view) { mDisplayView_ = std::move(view); }
    const std::shared_ptr<platform::View>& mMailActivityIndicator() const { return mMailActivityIndicator_; }
    void setMMailActivityIndicator(std::shared_ptr<platform::View> view) { mMailActivityIndicator_ = std::move(view); }
    const std::shared_ptr<platform::ActivityIndicatorView>& mActivityIndicator() const { return mActivityIndicator_; }
    void setMActivityIndicator(std::shared_ptr<platform::ActivityIndicatorView> view)
    {
        mActivityIndicator_ = std::move(view);
    }
    const std::shared_ptr<platform::Label>& mSize() const { return mSize_; }
    void setMSize(std::shared_ptr<platform::Label> label) { mSize_ = std::move(label); }
    const std::shared_ptr<platform::Label>& mDuration() const { return mDuration_; }
    void setMDuration(std::shared_ptr<platform::Label> label) { mDuration_ = std::move(label); }

    void loadView() override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewWillDisappear(bool animated) override;

    void goBack();
    void MailShare();
    void prepareMail();
    void TwitterShare();
    void FaceBookShare();
    void YouTubeShare();
    void VimeoShare();
    void showMailAttachmentActivity();
    void dismissMailAttachmentActivity();

    // MailComposeViewControllerDelegate.
    void mailComposeControllerDidFinishWithResultError(platform::MailComposeViewController& controller,
        platform::MailComposeResult result, const std::optional<platform::MailComposeError>& error) override;

private:
    std::function<void()> call(void (VKVideoShareController::*method)());
    std::filesystem::path moviePath() const;
    void showVideoFacts();
    void buildShareEntries(platform::View& root, double top);
    void buildMailActivity(platform::View& root);
    void showMailFailure(const std::string& message);
    void showMailActivity(bool shown);

    std::shared_ptr<platform::ImageView> mDisplayView_;
    std::int64_t mActivePhotoId_ = 0;
    std::shared_ptr<platform::View> mMailActivityIndicator_;
    std::shared_ptr<platform::ActivityIndicatorView> mActivityIndicator_;
    std::shared_ptr<platform::Label> mSize_;
    std::shared_ptr<platform::Label> mDuration_;
    platform::DelayedCalls delayedCalls_;
};
