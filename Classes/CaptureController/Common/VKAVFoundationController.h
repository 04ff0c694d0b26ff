#pragma once

#include "Classes/CaptureController/Common/MediaCaptureDeviceProtocol.h"
#include "Classes/CaptureController/Common/OwnVideoRecorder.h"
#include "Platform/Foundation/NotificationToken.h"
#include "Platform/Media/CaptureMovieFileOutput.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

namespace platform {
class CaptureDevice;
class CaptureSession;
class CaptureStillImageOutput;
class Timer;
class ViewController;
struct Notification;
}

// The capture device of system version 4 on: one capture session with the back camera, the
// microphone, a still output, a movie output and the live preview, built on the first
// preparation and kept behind every screen until a runtime error drops it.
//
// One instance serves the process (sharedAVController); Singletons::resetAll drops it so that each
// test starts afresh. Main thread only, except that a still capture completes on the capture
// framework's thread and is handed to the delegate on the main thread.
class VKAVFoundationController final : public MediaCaptureDeviceProtocol,
                                       public platform::CaptureFileOutputRecordingDelegate,
                                       public std::enable_shared_from_this<VKAVFoundationController> {
public:
    // The preview's size at set-up, in points, at the container's origin.
    static constexpr double PreviewWidth = 320.0;
    static constexpr double PreviewHeight = 427.0;
    // The system camera's movie, in the application's own temporary folder.
    static constexpr const char* MovieFileName = "video.mov";

    static std::shared_ptr<VKAVFoundationController> sharedAVController();

    // The screen that a runtime error takes through disappear and appear (the application
    // delegate's camera screen); the application shell installs it at start.
    using CameraScreenProvider = std::function<std::shared_ptr<platform::ViewController>()>;
    static void setCameraScreenProvider(CameraScreenProvider provider);

    // MediaCaptureDeviceProtocol
    void createImagePickerWithViewType(
        const std::shared_ptr<platform::View>& view, std::string_view mediaType) override;
    void captureMediaWithStateInfo(VKCaptureState state, const MediaCaptureInfo* info) override;
    void tearDown() override { }
    void zoomMedia(const platform::AffineTransform& transform) override;
    std::shared_ptr<MediaCaptureCallBackDelegate> mMediaDelegate() const override { return mMediaDelegate_.lock(); }
    void setMMediaDelegate(std::weak_ptr<MediaCaptureCallBackDelegate> delegate) override;
    void createVideoRecorderController() override;
    void removeVideoRecorderController() override;
    void startRunning() override;
    void stopRunning() override;
    std::optional<platform::Image> firstFrameImage() override;
    bool isAdjustingFocus() override;
    bool isTapToFocusSupported() override;
    void didReceiveAudioSessionInterruptionBegin() override;
    void didReceiveAudioSessionInterruptionEnd() override;
    bool cameraToggle() override;
    bool hasFlash() override;
    void setFlashMode(platform::CaptureFlashMode mode) override;
    bool hasTorch() override;
    void setTorchMode(platform::CaptureTorchMode mode) override;
    platform::CaptureDevicePosition cameraPosition() override;
    bool hasMultipleCameras() override;
    std::shared_ptr<platform::CaptureDeviceInput> videoInput() override { return mVideoCaptureDeviceInput_; }
    std::shared_ptr<platform::CaptureVideoPreviewLayer> previewLayer() override { return mCaptureVideoPreviewLayer_; }
    void focusAtPoint(platform::Point point) override;
    void exposureAtPoint(platform::Point point) override;
    void setFocusMode(platform::CaptureFocusMode mode) override;

    // platform::CaptureFileOutputRecordingDelegate
    void captureOutputDidStartRecordingToOutputFileAtURL(
        platform::CaptureMovieFileOutput& output, const std::filesystem::path& url) override;
    void captureOutputDidFinishRecordingToOutputFileAtURL(platform::CaptureMovieFileOutput& output,
        const std::filesystem::path& url, const std::optional<platform::CaptureError>& error) override;

    void avFoundationAVCaptureSessionRuntimeErrorNotification(const platform::Notification& notification);
    // A camera came or went: a session left without a camera it can use (built while none was
    // there, or holding one that is gone) takes the back camera once the handset has it.
    void captureDeviceConnectionDidChange();

    // What the session holds, for the camera screen's tests and the simulator.
    const std::shared_ptr<platform::CaptureSession>& mCaptureSession() const { return mCaptureSession_; }
    const std::shared_ptr<platform::CaptureStillImageOutput>& mCaptureStillImageOutput() const
    {
        return mCaptureStillImageOutput_;
    }
    const std::shared_ptr<platform::CaptureMovieFileOutput>& mCaptureMovieFileOutput() const
    {
        return mCaptureMovieFileOutput_;
    }
    const std::shared_ptr<VKVideoRecorderController>& mVideoRecorderController() const
    {
        return mVideoRecorderController_.recorder();
    }
    std::uint32_t mVideoDurationCount() const { return mVideoDurationCount_; }
    // Where the system camera records: "video.mov" in the application's temporary folder.
    static std::filesystem::path movieFilePath();

    VKAVFoundationController();
    ~VKAVFoundationController() override;

private:
    void setupCaptureSession();
    // Makes the session's camera input on `camera` and keeps both; an input that cannot be made
    // or added leaves the session without a camera.
    void attachCamera(const std::shared_ptr<platform::CaptureDevice>& camera);
    void captureStillImage();
    void startDefaultCameraRecording();
    void defaultVideoDurationTimerFired();
    std::shared_ptr<platform::CaptureDevice> currentCamera() const;
    // Locks the current camera, runs `change` and unlocks; a failed lock goes to the delegate.
    void configureCurrentCamera(const std::function<void(platform::CaptureDevice&)>& change);
    void reportDeviceLockFailure(const platform::CaptureError& error);
    void rebuildAfterRuntimeError();

    std::shared_ptr<platform::CaptureSession> mCaptureSession_;
    std::shared_ptr<platform::CaptureDeviceInput> mVideoCaptureDeviceInput_;
    std::shared_ptr<platform::CaptureVideoPreviewLayer> mCaptureVideoPreviewLayer_;
    std::shared_ptr<platform::CaptureDevice> mCaptureDevice_;
    std::shared_ptr<platform::CaptureStillImageOutput> mCaptureStillImageOutput_;
    std::shared_ptr<platform::CaptureDeviceInput> mAudioCaptureDeviceInput_;
    std::shared_ptr<platform::CaptureMovieFileOutput> mCaptureMovieFileOutput_;
    std::weak_ptr<MediaCaptureCallBackDelegate> mMediaDelegate_;
    OwnVideoRecorder mVideoRecorderController_;
    std::uint32_t mVideoDurationCount_ = 0;
    std::unique_ptr<platform::Timer> mDefaultVideoDurationTimer_;
    std::uint32_t mBackgroundRecordingID_ = 0;
    std::weak_ptr<platform::View> mContainerView_;

    platform::NotificationToken runtimeErrorObserver_;
    platform::NotificationToken cameraConnectedObserver_;
    platform::NotificationToken cameraDisconnectedObserver_;
};
