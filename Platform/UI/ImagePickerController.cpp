/*
 * Builds the picker's screen as either a live camera preview with a bottom control strip, or a
 * column of album buttons, depending on sourceType_ when the view loads. While a camera picker is
 * visible, a repeating timer refreshes the preview from CameraFeed. Taking a picture, picking a
 * file and cancelling all end in a post to the current run loop, so the delegate hears the result
 * on a later turn. The delegate is looked up only at that time.
 */
#include "Platform/UI/ImagePickerController.h"

#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Timer.h"
#include "Platform/Media/CameraFeed.h"
#include "Platform/Services/Device.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/PhotoAlbum.h"

#include <algorithm>

namespace platform {

namespace {

constexpr double FramesPerSecond = 15.0;
// Height of the bottom strip; the camera preview takes the rest of the screen.
constexpr double ControlsHeight = 53.0;
// Row pitch of the album list; each button is 4 points shorter, leaving a gap between rows.
constexpr double AlbumRowHeight = 40.0;
constexpr double AlbumTop = 20.0;

}

std::shared_ptr<ImagePickerController> ImagePickerController::create()
{
    return std::make_shared<ImagePickerController>();
}

ImagePickerController::~ImagePickerController() = default;

bool ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType type)
{
    // Only the camera can be unavailable; the album sources always report true.
    return type != ImagePickerSourceType::Camera || Device::current().isCameraAvailable();
}

void ImagePickerController::setShowsCameraControls(bool shows)
{
    showsCameraControls_ = shows;
    // controls_ exists only after loadCameraView, so before loading the flag is just stored.
    if (controls_)
        controls_->setHidden(!shows);
}

void ImagePickerController::setCameraViewTransform(const AffineTransform& transform)
{
    cameraViewTransform_ = transform;
    if (cameraView_)
        cameraView_->setTransform(transform);
}

void ImagePickerController::loadView()
{
    const Size screen = Device::current().screenSize();
    auto root = View::create({ { 0, 0 }, screen });
    root->setBackgroundColor(Color { 0, 0, 0, 1 });
    // PhotoLibrary and SavedPhotosAlbum both get the same album list.
    if (sourceType_ == ImagePickerSourceType::Camera)
        loadCameraView(*root);
    else
        loadAlbumView(*root);
    setView(root);
}

void ImagePickerController::loadCameraView(View& root)
{
    const Size screen = root.bounds().size;
    // On a 320x480 screen the preview is 320x427 and the strip starts at y 427.
    cameraView_ = ImageView::create({ { 0, 0 }, { screen.width, screen.height - ControlsHeight } });
    cameraView_->setContentMode(ContentMode::ScaleAspectFill);
    cameraView_->setClipsToBounds(true);
    cameraView_->setAccessibilityLabel("Camera Preview");
    cameraView_->setTransform(cameraViewTransform_);
    root.addSubview(cameraView_);

    controls_ = View::create({ { 0, screen.height - ControlsHeight }, { screen.width, ControlsHeight } });
    controls_->setBackgroundColor(Color { 0.15, 0.15, 0.15, 1 });
    controls_->setHidden(!showsCameraControls_);
    auto cancelButton = Button::create(ButtonType::RoundedRect, { { 10, 8 }, { 80, 37 } });
    cancelButton->setTitle("Cancel", ControlState::Normal);
    cancelButton->addAction([this](Control&) { cancel(); }, ControlEvents::TouchUpInside);
    // Centred by its 120-point width: on a 320-point screen it starts at x 100.
    auto shutter = Button::create(ButtonType::RoundedRect, { { screen.width / 2 - 60, 8 }, { 120, 37 } });
    shutter->setTitle("Take Picture", ControlState::Normal);
    shutter->addAction([this](Control&) { takePicture(); }, ControlEvents::TouchUpInside);
    controls_->addSubview(cancelButton);
    controls_->addSubview(shutter);
    root.addSubview(controls_);
}

void ImagePickerController::loadAlbumView(View& root)
{
    const Size screen = root.bounds().size;
    double y = AlbumTop;
    for (const auto& item : PhotoAlbum::items()) {
        const auto type = item.kind == PhotoAlbum::Kind::Picture ? ImageMediaType : MovieMediaType;
        // Items of a media type not asked for are skipped; with the default list (images only),
        // movies never appear.
        if (std::find(mediaTypes_.begin(), mediaTypes_.end(), type) == mediaTypes_.end())
            continue;
        // Rows start at y 20 and step by 40, so the third row sits at y 100.
        auto row = Button::create(ButtonType::RoundedRect, { { 10, y }, { screen.width - 20, AlbumRowHeight - 4 } });
        row->setTitle(item.path.filename().string(), ControlState::Normal);
        row->setAccessibilityLabel(item.path.filename().string());
        row->addAction([this, path = item.path](Control&) { pickMediaAtPath(path); }, ControlEvents::TouchUpInside);
        root.addSubview(row);
        y += AlbumRowHeight;
    }
    auto cancelButton = Button::create(
        ButtonType::RoundedRect, { { 10, screen.height - ControlsHeight + 8 }, { 80, 37 } });
    cancelButton->setTitle("Cancel", ControlState::Normal);
    cancelButton->addAction([this](Control&) { cancel(); }, ControlEvents::TouchUpInside);
    root.addSubview(cancelButton);
}

void ImagePickerController::viewWillAppear(bool /*animated*/)
{
    if (sourceType_ != ImagePickerSourceType::Camera)
        return;
    // The result is unused; the call comes before showNextFrame, which does nothing while
    // cameraView_ is unset.
    view();
    showNextFrame();
    // Only one timer runs however often the view appears.
    if (!frameTimer_)
        frameTimer_ = Timer::schedule(1.0 / FramesPerSecond, Timer::Repeats::Yes, [this] { showNextFrame(); });
}

void ImagePickerController::viewDidDisappear(bool /*animated*/)
{
    // Releasing the timer empties frameTimer_, so the next viewWillAppear schedules a fresh one.
    frameTimer_.reset();
}

void ImagePickerController::showNextFrame()
{
    if (!cameraView_)
        return;
    const Rect bounds = cameraView_->bounds();
    const double scale = cameraView_->contentScaleFactor();
    // The frame is asked for in pixels: a 320x427 preview at scale 2 asks for 640x854.
    cameraView_->setImage(
        CameraFeed::shared().nextFrameCovering({ bounds.size.width * scale, bounds.size.height * scale }).image);
}

void ImagePickerController::takePicture()
{
    // Does nothing for an album picker or when the camera has gone.
    if (sourceType_ != ImagePickerSourceType::Camera || !isSourceTypeAvailable(sourceType_))
        return;
    MediaInfo info;
    info[std::string(ImagePickerMediaTypeKey)] = std::string(ImageMediaType);
    // The picture is the feed's next frame, not the one on the preview.
    info[std::string(ImagePickerOriginalImageKey)] = CameraFeed::shared().nextFrame().image;
    deliver(std::move(info));
}

void ImagePickerController::pickMediaAtPath(const std::filesystem::path& file)
{
    const auto kind = PhotoAlbum::kindOfFile(file);
    // A file the album cannot classify gives no delegate call at all.
    if (!kind)
        return;
    MediaInfo info;
    if (*kind == PhotoAlbum::Kind::Picture) {
        info[std::string(ImagePickerMediaTypeKey)] = std::string(ImageMediaType);
        // When decoding fails, the media type is still set but the picture key is absent.
        if (auto picture = Image::fromFile(file))
            info[std::string(ImagePickerOriginalImageKey)] = std::move(*picture);
    } else {
        info[std::string(ImagePickerMediaTypeKey)] = std::string(MovieMediaType);
        info[std::string(ImagePickerMediaURLKey)] = file;
    }
    deliver(std::move(info));
}

void ImagePickerController::cancel()
{
    // The picker is held weakly: one destroyed before the post runs reports nothing.
    RunLoop::current().post([weak = weak_from_this()] {
        auto self = std::static_pointer_cast<ImagePickerController>(weak.lock());
        if (auto listener = self ? self->delegate() : nullptr)
            listener->imagePickerControllerDidCancel(*self);
    });
}

void ImagePickerController::deliver(MediaInfo info)
{
    RunLoop::current().post([weak = weak_from_this(), info = std::move(info)] {
        auto self = std::static_pointer_cast<ImagePickerController>(weak.lock());
        if (auto listener = self ? self->delegate() : nullptr)
            listener->imagePickerControllerDidFinishPickingMediaWithInfo(*self, info);
    });
}

}
