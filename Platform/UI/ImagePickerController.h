#pragma once

#include "Platform/Graphics/AffineTransform.h"
#include "Platform/Media/MediaInfo.h"
#include "Platform/UI/ViewController.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Button;
class ImagePickerController;
class ImageView;
class Timer;

enum class ImagePickerSourceType { PhotoLibrary, Camera, SavedPhotosAlbum };

// What hears the picker's result, on the main thread.
class ImagePickerControllerDelegate {
public:
    virtual ~ImagePickerControllerDelegate() = default;
    virtual void imagePickerControllerDidFinishPickingMediaWithInfo(
        ImagePickerController& picker, const MediaInfo& info)
        = 0;
    virtual void imagePickerControllerDidCancel(ImagePickerController& /*picker*/) { }
};

// The system's own camera screen of older systems, in camera mode for stills: the live camera
// picture (15 frames a second of the run loop's clock while the view is in a window) with the
// controls "Take Picture" and "Cancel". A picture taken is the camera's next frame, handed to the
// delegate on the next turn of the run loop.
//
// On the photo library (or saved photos) it lists the photo album's items of the media types
// asked for, one button each named by its file, with "Cancel". A picture picked is handed over
// decoded (without the picture when the file cannot be decoded), a movie by its file.
class ImagePickerController : public ViewController {
public:
    static std::shared_ptr<ImagePickerController> create();
    ~ImagePickerController() override;

    // The camera source exists only while Device says a camera is there.
    static bool isSourceTypeAvailable(ImagePickerSourceType type);

    ImagePickerSourceType sourceType() const { return sourceType_; }
    void setSourceType(ImagePickerSourceType type) { sourceType_ = type; }
    const std::vector<std::string>& mediaTypes() const { return mediaTypes_; }
    void setMediaTypes(std::vector<std::string> types) { mediaTypes_ = std::move(types); }
    bool showsCameraControls() const { return showsCameraControls_; }
    void setShowsCameraControls(bool shows);
    const AffineTransform& cameraViewTransform() const { return cameraViewTransform_; }
    void setCameraViewTransform(const AffineTransform& transform);
    std::shared_ptr<ImagePickerControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ImagePickerControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    void takePicture();
    // What tapping an album item does.
    void pickMediaAtPath(const std::filesystem::path& file);
    // What the "Cancel" control does.
    void cancel();

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    void loadCameraView(View& root);
    void loadAlbumView(View& root);
    void showNextFrame();
    void deliver(MediaInfo info);

    ImagePickerSourceType sourceType_ = ImagePickerSourceType::PhotoLibrary;
    std::vector<std::string> mediaTypes_ { std::string(ImageMediaType) };
    bool showsCameraControls_ = true;
    AffineTransform cameraViewTransform_;
    std::weak_ptr<ImagePickerControllerDelegate> delegate_;
    std::shared_ptr<ImageView> cameraView_;
    std::shared_ptr<View> controls_;
    std::unique_ptr<Timer> frameTimer_;
};

}
