/*
 * Declares the picker-based capture device: the protocol's overrides, the picker's two delegate
 * callbacks, and read access to the embedded picker and the own recorder for callers and tests.
 */
#pragma once

#include "Classes/CaptureController/Common/MediaCaptureDeviceProtocol.h"
#include "Classes/CaptureController/Common/OwnVideoRecorder.h"
#include "Platform/UI/ImagePickerController.h"

#include <memory>

// The capture device of systems before version 4: the platform's image picker in camera mode,
// embedded in the capture controller's view. Video always goes to the program's own recorder.
//
// One instance serves the process (sharedPickerController); Singletons::resetAll drops it.
// Main thread only.
class VKImagePickerController final : public MediaCaptureDeviceProtocol,
                                      public platform::ImagePickerControllerDelegate,
                                      public std::enable_shared_from_this<VKImagePickerController> {
public:
    static std::shared_ptr<VKImagePickerController> sharedPickerController();

    // MediaCaptureDeviceProtocol
    void createImagePickerWithViewType(
        const std::shared_ptr<platform::View>& view, std::string_view mediaType) override;
    void captureMediaWithStateInfo(VKCaptureState state, const MediaCaptureInfo* info) override;
    void tearDown() override;
    void zoomMedia(const platform::AffineTransform& transform) override;
    // Locks the weak link, so the result is empty once the delegate is gone.
    std::shared_ptr<MediaCaptureCallBackDelegate> mMediaDelegate() const override { return mMediaDelegate_.lock(); }
    void setMMediaDelegate(std::weak_ptr<MediaCaptureCallBackDelegate> delegate) override;
    void createVideoRecorderController() override;
    void removeVideoRecorderController() override;
    std::optional<platform::Image> firstFrameImage() override;
    void didReceiveAudioSessionInterruptionBegin() override;
    void didReceiveAudioSessionInterruptionEnd() override;

    // platform::ImagePickerControllerDelegate
    void imagePickerControllerDidFinishPickingMediaWithInfo(
        platform::ImagePickerController& picker, const platform::MediaInfo& info) override;
    void imagePickerControllerDidCancel(platform::ImagePickerController& picker) override;

    // Empty before createImagePickerWithViewType and again after tearDown.
    const std::shared_ptr<platform::ImagePickerController>& mPickerController() const { return mPickerController_; }
    const std::shared_ptr<VKVideoRecorderController>& mVideoRecorderController() const
    {
        return mVideoRecorderController_.recorder();
    }

private:
    // The live embedded picker, set by createImagePickerWithViewType and moved out by tearDown.
    std::shared_ptr<platform::ImagePickerController> mPickerController_;
    // Weak, so this device never owns the delegate that receives its results.
    std::weak_ptr<MediaCaptureCallBackDelegate> mMediaDelegate_;
    // The own recorder, driven for each capture state other than photo and made and dropped by
    // create and removeVideoRecorderController.
    OwnVideoRecorder mVideoRecorderController_;
};
