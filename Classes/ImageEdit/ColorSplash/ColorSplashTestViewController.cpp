/*
 * Runs the colour-splash screen. It draws the photo at canvas size and makes a grey copy. It hands
 * both to a GL renderer, draws strokes painted with a colour or grey brush as the finger moves,
 * and pans or pinches the view. The flow is: viewWillAppear defers performLoading, which builds
 * the pictures and GL targets, then starts the GL view's beat, which calls render. Touches from
 * CSTouchView become ColorSplashHelper strokes, and undoing one brings updateColorSplash, which
 * redraws all remaining strokes. Done renders the strokes at the photo's full size and writes its
 * edited files. A photo and an image manager are needed, or the screen alerts and leaves.
 */
#include "Classes/ImageEdit/ColorSplash/ColorSplashTestViewController.h"

#include "Classes/ImageEdit/ColorSplash/CSOpenGLView.h"
#include "Classes/ImageEdit/ColorSplash/CSPath.h"
#include "Classes/ImageEdit/ColorSplash/CSTouchView.h"
#include "Classes/ImageEdit/ColorSplash/ColorSplashHelper.h"
#include "Classes/ImageEdit/ColorSplash/ColorSplashView.h"
#include "Classes/ImageEdit/ColorSplash/FullSizeSplash.h"
#include "Classes/ImageEdit/ColorSplash/SplashControls.h"
#include "Classes/ImageEdit/EditedPhotoFiles.h"
#include "Classes/ImageEdit/EditedPictures.h"
#include "Classes/ImageEdit/VKImageManager.h"
#include "Classes/Model/LineSliderImages.h"
#include "Classes/Model/VKBitmapHelpers.h"
#include "Classes/Model/VKDeviceHelpers.h"
#include "Classes/Model/VKPhoto.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/GL/GLContext.h"
#include "Platform/GL/GLLayer.h"
#include "Platform/Graphics/BitmapContext.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/BundleImages.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Slider.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

// Loading waits this many seconds, so it runs after viewWillAppear has returned instead of inside
// it.
constexpr double kLoadingDelay = 0.001;
// Undo and save are deferred in the same way, after startActivity has added the spinner.
constexpr double kBusyDelay = 0.00001;
// The frame-rate label changes every this many frames and shows the average over them.
constexpr int kFrameRateEvery = 10;
// The GL view, the splash view and the touch view share this frame, so touch locations are already
// in canvas view coordinates.
const platform::Rect kCanvasFrame { 0, 0, 320, 436 };
const platform::Rect kSliderFrame { 75, 105, 160, 30 };
const platform::Rect kFrameRateFrame { 0, 160, 33, 20 };

double distance(platform::Point a, platform::Point b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// "dumpImage.png" is a diagnostic copy of the whole photo, so it is made only when asked for.
void dumpIfAsked(const std::uint8_t* pixels, int width, int height)
{
    if (!std::getenv("PELMO_DUMP_IMAGES"))
        return;
    // If the image cannot be made or the write fails, nothing further happens.
    if (auto image = imageFromRGBABuffer(pixels, width, height))
        (void)platform::FileManager::writeAtomically(
            platform::Paths::temporaryDirectory() / "dumpImage.png", platform::Data(image->pngData()));
}

}

std::shared_ptr<ColorSplashTestViewController> ColorSplashTestViewController::initWithPhoto(
    std::shared_ptr<VKPhoto> photo)
{
    return std::make_shared<ColorSplashTestViewController>(std::move(photo));
}

ColorSplashTestViewController::ColorSplashTestViewController(std::shared_ptr<VKPhoto> photo)
    : mPhoto_(std::move(photo))
{
}

// Does nothing more when the GL context was never made or is already torn down.
ColorSplashTestViewController::~ColorSplashTestViewController()
{
    destroyGLComponents();
}

// Requires shared ownership, which initWithPhoto provides.
std::shared_ptr<ColorSplashTestViewController> ColorSplashTestViewController::self()
{
    return std::static_pointer_cast<ColorSplashTestViewController>(shared_from_this());
}

// The views.

void ColorSplashTestViewController::loadView()
{
    ViewController::loadView();
    view()->setBackgroundColor(platform::Color { 0, 0, 0, 1 });
    // Made as if loaded from an interface file, so its beat is always the timer.
    mGLView_ = CSOpenGLView::initWithCoder(kCanvasFrame);
    mGLView_->setAccessibilityLabel("Canvas");
    view()->addSubview(mGLView_);
    mCSView_ = ColorSplashView::initWithFrame(kCanvasFrame);
    view()->addSubview(mCSView_);
    mTouchView_ = CSTouchView::initWithFrame(kCanvasFrame);
    // Added last, so it lies on top of the canvas and receives the touches.
    view()->addSubview(mTouchView_);
    using Method = void (ColorSplashTestViewController::*)(platform::Control*);
    using Self = ColorSplashTestViewController;
    // Every label that SplashControls::build asks for must be a key here, since at() throws for an
    // unknown one. All five colour names share selectBrushColor, which tells them apart by the
    // sender's tag.
    const std::map<std::string, Method> actions { { "Brush", &Self::displayBrushSettings },
        { "Paint", &Self::selectColorBrush }, { "Grey", &Self::selectGreyBrush }, { "Move", &Self::selectPanPinch },
        { "Undo", &Self::performUndo }, { "Done", &Self::done }, { "Tint", &Self::setMultipleColorBrushMode },
        { "Original colours", &Self::setOriginalColorBrushMode }, { "Close", &Self::dismissSettings },
        { "Red", &Self::selectBrushColor }, { "Yellow", &Self::selectBrushColor }, { "Green", &Self::selectBrushColor },
        { "Blue", &Self::selectBrushColor }, { "Pink", &Self::selectBrushColor } };
    const auto controls = SplashControls::build(*view(), [&](const std::string& label) -> SplashControls::Action {
        // Each action holds the controller weakly and keeps its own copy of the method pointer, so
        // the map is needed only while build runs.
        return [weak = std::weak_ptr<Self>(self()), method = actions.at(label)](platform::Control* sender) {
            if (auto strong = weak.lock())
                ((*strong).*method)(sender);
        };
    });
    mBottomStripView_ = controls.strip;
    mSettingsButton_ = controls.settingsButton;
    mColorBrushButton_ = controls.colorBrushButton;
    mGreyBrushButton_ = controls.greyBrushButton;
    mPanButton_ = controls.panButton;
    mUndoButton_ = controls.undoButton;
    mSettingsView_ = controls.settings;
    mTintButtons_ = controls.tintButtons;
    mColorButton_ = controls.colorButton;
    mOriginalColorButton_ = controls.originalColorButton;
}

void ColorSplashTestViewController::viewDidLoad()
{
    // The helper reports undo redraws to this controller through a weak pointer.
    mCSHelper_ = std::make_unique<ColorSplashHelper>();
    mCSHelper_->setDelegate(std::weak_ptr<UpdateCSDisplayDelegate>(self()));
    mCSView_->setBackgroundColor(std::nullopt);
    mCSView_->setMultipleTouchEnabled(false);
    // The splash view is hidden and takes no touches; every touch goes to the touch view.
    mCSView_->setUserInteractionEnabled(false);
    mCSView_->setHidden(true);
    mTouchView_->setMDeleagte(std::weak_ptr<CSTouchDelegate>(self()));
    mTouchView_->setBackgroundColor(std::nullopt);
    mTouchView_->setUserInteractionEnabled(true);
    // Multi-touch is on so that a pinch arrives as two touches in one event.
    mTouchView_->setMultipleTouchEnabled(true);
    mTouchView_->setExclusiveTouch(true);
    mAffineTransformation_ = {};
    mCSMode_ = ColourBrush;
    mUndoButton_->setEnabled(false);
    clearStrokeFlags();
    mBrushColor_ = SplashRenderer::originalColours;
    mSettingsBrushColor_ = 0;
    // The spinner and the block on interaction stay up until performLoading succeeds or fails.
    startActivity();
    if (auto full = mPhoto_ ? mPhoto_->generateImage() : std::nullopt)
        mOriginalImageSize_ = full->size();
}

void ColorSplashTestViewController::viewWillAppear(bool)
{
    // The context that was current before this screen. It is restored when the GL parts are
    // destroyed and is used for the image manager's work.
    editorContext_ = platform::GLContext::currentContext();
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(true, false);
    setStateSelected(mCSMode_);
    delayed_.after(kLoadingDelay, [this] { performLoading(); });
}

void ColorSplashTestViewController::viewWillDisappear(bool)
{
    if (mGLView_)
        mGLView_->stopAnimation();
}

void ColorSplashTestViewController::performLoading()
{
    // Canvas size in points; canvasScale_ converts it to pixels.
    mViewWidth_ = static_cast<std::int32_t>(mGLView_->frame().size.width);
    mViewHeight_ = static_cast<std::int32_t>(mGLView_->frame().size.height);
    canvasScale_ = mGLView_->contentScaleFactor();
    std::optional<platform::Image> picture;
    if (mPhoto_ && mImageManager_) {
        auto work = [&] { picture = renderedScreenPicture(*mPhoto_, *mImageManager_); };
        // The image manager's rendering runs with the editor's context current, or with whatever
        // is current if none was recorded.
        if (editorContext_)
            editorContext_->runWhileCurrent(work);
        else
            work();
    }
    const platform::Rect canvas { 0, 0, static_cast<double>(mViewWidth_), static_cast<double>(mViewHeight_) };
    if (picture) {
        // Where the picture lies within the canvas. It is also passed to FullSizeSplash, so the
        // strokes land on the same part of the full photo.
        shownRect_ = aspectFitRect(picture->size().width, picture->size().height, canvas);
        // A view-sized canvas, transparent around the picture, at the screen's pixels.
        if (auto context = platform::BitmapContext::createImageContext(canvas.size, false, canvasScale_)) {
            context->drawImageInRect(*picture, shownRect_);
            mOriginalImage_ = context->makeImage();
        }
    }
    if (mOriginalImage_)
        mGreyImage_ = getBlackWhiteImage(*mOriginalImage_);
    // The slider goes into the settings view before the GL check, so it exists even on failure.
    setupBrushThicknessSlider();
    // Without a grey picture or complete GL set-up there is nothing to paint on, so the screen
    // alerts and leaves.
    if (!mGreyImage_ || !setUpOpenGLContext()) {
        failAndLeave();
        return;
    }
    stopActivity();
    mGLView_->setRenderer(std::weak_ptr<ESRenderer>(self()));
    // Allocates the renderbuffer storage through resizeFromLayer and draws the first frame before
    // the beat starts.
    mGLView_->layoutSubviews();
    mGLView_->startAnimation();
}

void ColorSplashTestViewController::setupBrushThicknessSlider()
{
    // The slider's value is the width of each stroke started afterwards; finished strokes keep
    // their own width.
    mSliderValue_ = SplashRenderer::kDefaultLineWidth;
    auto slider = platform::Slider::create(kSliderFrame);
    slider->setMinimumValue(40.0f);
    slider->setMaximumValue(80.0f);
    slider->setValue(mSliderValue_);
    slider->setAccessibilityLabel("Thickness");
    slider->setBackgroundColor(std::nullopt);
    // The handset draws its own track under a slider without track images; ours draws none, so
    // the brush's square thumb gets the application's track lines.
    applyLineSliderImages(*slider);
    slider->setThumbImage(platform::BundleImages::named("SquareSliderButton.png"));
    slider->setContinuous(true);
    slider->addAction(
        [weak = std::weak_ptr<ColorSplashTestViewController>(self())](platform::Control& sender) {
            if (auto strong = weak.lock())
                strong->sliderAction(&sender);
        },
        platform::ControlEvents::ValueChanged);
    mSettingsView_->addSubview(slider);
}

// GL.

bool ColorSplashTestViewController::setUpOpenGLContext()
{
    // Makes a new context current and attaches a colour renderbuffer to the framebuffer. That
    // buffer gets storage only later, from the layer, in resizeFromLayer.
    context_ = platform::GLContext::create();
    if (!activate())
        return false;
    frameRateLabel_ = platform::Label::create(kFrameRateFrame);
    frameRateLabel_->setFont(platform::Font::systemFont(12));
    frameRateLabel_->setText("0");
    frameRateLabel_->setAccessibilityLabel("Frame rate");
    mGLView_->addSubview(frameRateLabel_);
    defaultFramebuffer_ = platform::GLFramebuffer::generate();
    colorRenderbuffer_ = platform::GLRenderbuffer::generate();
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, defaultFramebuffer_.name());
    glBindRenderbufferOES(GL_RENDERBUFFER_OES, colorRenderbuffer_.name());
    glFramebufferRenderbufferOES(
        GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, colorRenderbuffer_.name());
    auto brush = platform::BundleImages::named("Particle.png");
    glDisable(GL_DITHER);
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    renderer_.setBrushColor(mBrushColor_);
    // Stops at the first failure: a missing brush image, then the pictures, then the brush, then
    // targets sized to the canvas picture in pixels.
    return brush && renderer_.setPictures(*mOriginalImage_, *mGreyImage_) && renderer_.setBrush(*brush)
        && renderer_.createTargets(
            mOriginalImage_->pixelWidth(), mOriginalImage_->pixelHeight(), Texture2D::kTexture2DPixelFormat_RGB565);
}

bool ColorSplashTestViewController::activate()
{
    return context_ && platform::GLContext::setCurrentContext(context_);
}

// Stops the beat and detaches the renderer before freeing GL objects, so no frame uses them
// afterwards. The objects are freed with this context current. The editor's context is restored
// only if this one is still current. Clearing context_ makes any later call do nothing.
void ColorSplashTestViewController::destroyGLComponents()
{
    if (!context_)
        return;
    if (mGLView_) {
        mGLView_->stopAnimation();
        mGLView_->setRenderer({});
    }
    context_->runWhileCurrent([this] {
        renderer_ = SplashRenderer();
        defaultFramebuffer_.reset();
        colorRenderbuffer_.reset();
    });
    if (platform::GLContext::currentContext() == context_)
        (void)platform::GLContext::setCurrentContext(editorContext_);
    context_.reset();
}

// An incomplete target leaves nothing to paint on: the screen goes without storing anything.
void ColorSplashTestViewController::failAndLeave()
{
    destroyGLComponents();
    stopActivity();
    // Shows the alert, then leaves without writing anything.
    platform::AlertView::create(
        "", platform::localizedString("SPLASH_FAILED_ALERT_BODY"), {}, platform::localizedString("OK"))
        ->show();
    pop();
}

void ColorSplashTestViewController::pop()
{
    if (auto navigation = navigationController())
        navigation->popViewController(true);
}

// Called from the GL view's layout. It gives the renderbuffer storage from the layer and records
// the pixel size. If the framebuffer is incomplete it returns false and keeps the old viewport.
bool ColorSplashTestViewController::resizeFromLayer(const std::shared_ptr<platform::GLLayer>& layer)
{
    if (!activate())
        return false;
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, defaultFramebuffer_.name());
    glBindRenderbufferOES(GL_RENDERBUFFER_OES, colorRenderbuffer_.name());
    (void)context_->renderbufferStorageFromLayer(GL_RENDERBUFFER_OES, layer);
    glFramebufferRenderbufferOES(
        GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, colorRenderbuffer_.name());
    backingWidth_ = layer->drawableWidth();
    backingHeight_ = layer->drawableHeight();
    const GLenum status = glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES);
    if (status != GL_FRAMEBUFFER_COMPLETE_OES) {
        platform::log("Failed to make complete framebuffer object %x", status);
        return false;
    }
    glViewport(0, 0, backingWidth_, backingHeight_);
    return true;
}

// Frames are counted on every call, even skipped ones. While frameGate_ is set, or before any
// storage exists (zero width), nothing is drawn. Otherwise strokes are drawn into the buffer,
// shown through the pan/zoom transform onto the framebuffer, and presented.
void ColorSplashTestViewController::render()
{
    countFrame();
    if (frameGate_ || !activate() || backingWidth_ == 0)
        return;
    renderer_.drawIntoBuffer();
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, defaultFramebuffer_.name());
    const platform::Size canvas { static_cast<double>(mViewWidth_), static_cast<double>(mViewHeight_) };
    renderer_.present({ { 0, 0 }, canvas }, mAffineTransformation_, canvas, backingWidth_, backingHeight_);
    glBindRenderbufferOES(GL_RENDERBUFFER_OES, colorRenderbuffer_.name());
    (void)context_->presentRenderbuffer(GL_RENDERBUFFER_OES);
}

void ColorSplashTestViewController::redraw()
{
    // Lets exactly one frame through and then closes the gate, so the beat draws nothing more
    // until moveView opens it again.
    frameGate_ = false;
    render();
    frameGate_ = true;
}

// On every 10th frame, the time since the previous 10th frame gives the rate; 10 frames in 0.5 s
// is 0.05 s each, which shows 20. The first 10th frame shows 0 because there is no earlier
// timestamp.
void ColorSplashTestViewController::countFrame()
{
    if (++frames_ % kFrameRateEvery != 0)
        return;
    // The platform's clock, so that a held clock gives the frames drawn per second of its time.
    const auto now = platform::Clock::now();
    int rate = 0;
    if (tenthFrame_) {
        const double seconds = std::chrono::duration<double>(now - *tenthFrame_).count() / kFrameRateEvery;
        rate = seconds > 0 ? static_cast<int>(std::lround(1.0 / seconds)) : 0;
    }
    tenthFrame_ = now;
    if (frameRateLabel_)
        frameRateLabel_->setText(std::to_string(rate));
}

SplashMapping ColorSplashTestViewController::screenMapping() const
{
    // Built from the canvas size and the screen scale, so strokes are drawn at screen size rather
    // than the photo's full size.
    return { static_cast<double>(mViewHeight_),
        { 0, 0, static_cast<double>(mViewWidth_), static_cast<double>(mViewHeight_) }, canvasScale_, canvasScale_, {},
        std::nullopt };
}

// Redraws every remaining stroke after an undo or a brush-colour change, presents the result and
// removes the caller's spinner.
void ColorSplashTestViewController::updateColorSplash()
{
    if (activate())
        renderer_.drawPaths(mCSHelper_->getPathList(), screenMapping());
    redraw();
    stopActivity();
}

// Touches.

platform::Touches ColorSplashTestViewController::touchesOnCanvas(const platform::Event& event) const
{
    platform::Touches onCanvas;
    // Uses all of the event's touches, not only the ones that changed, so the count is the number
    // of fingers on the canvas.
    for (const auto& touch : event.allTouches)
        if (touch->view() == mTouchView_)
            onCanvas.push_back(touch);
    return onCanvas;
}

platform::Point ColorSplashTestViewController::convertToGLPoint(platform::Point point) const
{
    // Flips y for GL: with a view 436 high, y 100 becomes 336.
    return { point.x, mViewHeight_ - point.y };
}

platform::Point ColorSplashTestViewController::canvasPoint(platform::Point viewPoint) const
{
    // Undoes the pan and zoom; a transform that cannot be inverted counts as identity. If the view
    // is moved 20 to the right, view x 120 maps to canvas x 100.
    const auto inverse = mAffineTransformation_.inverted().value_or(platform::AffineTransform());
    return inverse.apply(convertToGLPoint(viewPoint));
}

TileInfo ColorSplashTestViewController::getTileInfoForPoint(platform::Point canvas) const
{
    if (mViewWidth_ == 0 || mViewHeight_ == 0)
        return {};
    const double side = FullSizeSplash::kTileSide;
    // Scales to the full photo, divides by the tile side and rounds up. For example, on a
    // 320-point-wide view of a 1280-pixel photo, x 100 becomes 400 photo pixels before dividing.
    // Only x 0 gives tile 0.
    return { static_cast<std::int32_t>(std::ceil(canvas.x * mOriginalImageSize_.width / mViewWidth_ / side)),
        static_cast<std::int32_t>(std::ceil(canvas.y * mOriginalImageSize_.height / mViewHeight_ / side)) };
}

void ColorSplashTestViewController::tBeganWithEvent(const platform::Touches&, const platform::Event& event)
{
    // The gate closes at once, so during a sequence the screen changes only through redraw or
    // moveView.
    frameGate_ = true;
    firstTouch_ = true;
    // Several fingers down in a brush mode turn the sequence into pan and zoom.
    if ((mCSMode_ == ColourBrush || mCSMode_ == GreyBrush) && touchesOnCanvas(event).size() > 1)
        mIsMultiTouch_ = true;
}

void ColorSplashTestViewController::tMovedWithEvent(const platform::Touches&, const platform::Event& event)
{
    const auto touches = touchesOnCanvas(event);
    if ((mCSMode_ == ColourBrush || mCSMode_ == GreyBrush) && !mIsMultiTouch_)
        startOrExtendStroke(touches);
    if (mCSMode_ == PanAndZoom || mIsMultiTouch_)
        moveView(touches);
}

// Only single-finger moves paint. The first call opens the stroke at the finger's previous
// location. The first move of a sequence only records where drawing starts, and each later move
// draws a segment from the previous location, then presents it.
void ColorSplashTestViewController::startOrExtendStroke(const platform::Touches& touches)
{
    if (touches.size() != 1)
        return;
    const auto& touch = touches.front();
    if (!mIsPathCreated_) {
        const platform::Point start = canvasPoint(touch->previousLocationInView(mTouchView_.get()));
        mCSHelper_->startCSAtPointWithSizeTypeTileInfo(start, mSliderValue_, pathType(), getTileInfoForPoint(start));
        mIsPathCreated_ = true;
    }
    const auto& path = mCSHelper_->getCurrentCSPath();
    if (!path)
        return;
    const platform::Point location = canvasPoint(touch->locationInView(mTouchView_.get()));
    mCSHelper_->moveCSToPointTileInfo(location, getTileInfoForPoint(location));
    if (firstTouch_) {
        firstTouch_ = false;
        previousLocation_ = location;
        return;
    }
    if (activate())
        renderer_.renderLineFromPointToPoint(
            previousLocation_, location, screenMapping(), path->lineWidth(), path->pathType());
    previousLocation_ = location;
    redraw();
}

void ColorSplashTestViewController::moveView(const platform::Touches& touches)
{
    frameGate_ = false;
    if (mIsPathCreated_ && !mIsPathAdded_ && touches.size() == 2) {
        // The stroke ends under the finger that painted it, the one nearest its last point.
        const auto& points = mCSHelper_->getCurrentCSPath()->path();
        const platform::Point last = points.back().point();
        platform::Point end = canvasPoint(touches[0]->locationInView(mTouchView_.get()));
        const platform::Point other = canvasPoint(touches[1]->locationInView(mTouchView_.get()));
        if (distance(other, last) < distance(end, last))
            end = other;
        endStrokeAt(end);
    }
    const platform::View* view = mTouchView_.get();
    // One finger pans by its movement in GL coordinates.
    if (touches.size() == 1) {
        const platform::Point now = convertToGLPoint(touches[0]->locationInView(view));
        const platform::Point before = convertToGLPoint(touches[0]->previousLocationInView(view));
        mAffineTransformation_ = mAffineTransformation_.concat(
            platform::AffineTransform::translation(now.x - before.x, now.y - before.y));
    } else if (touches.size() == 2) {
        const double change = distance(touches[0]->locationInView(view), touches[1]->locationInView(view))
            - distance(touches[0]->previousLocationInView(view), touches[1]->previousLocationInView(view));
        const platform::Size frame = mCSView_->frame().size;
        // The change in the distance between the two fingers, relative to the splash view's size.
        // For 320×436 the root is about 373.5, so spreading by 37 points scales by about 1.099.
        // The scales of successive moves multiply.
        const double scale = change / std::sqrt(frame.width * frame.height) + 1;
        const platform::Point centre = convertToGLPoint(mGLView_->center());
        mAffineTransformation_ = mAffineTransformation_
                                     .concat(platform::AffineTransform::translation(-centre.x, -centre.y))
                                     .concat(platform::AffineTransform::scaling(scale, scale))
                                     .concat(platform::AffineTransform::translation(centre.x, centre.y));
    }
}

// Commits the stroke as one undo step and turns the undo button on.
void ColorSplashTestViewController::endStrokeAt(platform::Point canvas)
{
    mCSHelper_->endCSAtPointTileInfo(canvas, getTileInfoForPoint(canvas));
    mIsPathAdded_ = true;
    checkPointNotification();
}

void ColorSplashTestViewController::tEndedWithEvent(const platform::Touches& touches, const platform::Event& event)
{
    if ((mCSMode_ == ColourBrush || mCSMode_ == GreyBrush) && mIsPathCreated_ && !mIsPathAdded_
        && touches.size() == 1) {
        endStrokeAt(canvasPoint(touches.front()->locationInView(mTouchView_.get())));
        mIsMultiTouch_ = false;
    }
    // A double tap resets the pan and zoom.
    if (std::any_of(touches.begin(), touches.end(), [](const auto& touch) { return touch->tapCount() == 2; })) {
        mAffineTransformation_ = {};
        redraw();
    }
    // Once every canvas finger in the event is among those ending, the next sequence starts with
    // clear flags.
    if (touches.size() == touchesOnCanvas(event).size())
        clearStrokeFlags();
}

// A cancelled sequence keeps what was painted so far, and the next one starts afresh.
void ColorSplashTestViewController::tCancelledWithEvent(const platform::Touches& touches, const platform::Event&)
{
    if (mIsPathCreated_ && !mIsPathAdded_ && mCSHelper_->getCurrentCSPath() && !touches.empty())
        endStrokeAt(canvasPoint(touches.front()->locationInView(mTouchView_.get())));
    clearStrokeFlags();
}

void ColorSplashTestViewController::clearStrokeFlags()
{
    mIsPathCreated_ = mIsPathAdded_ = mIsMultiTouch_ = false;
}

// Modes, brushes and undo.

void ColorSplashTestViewController::setStateSelected(int selected)
{
    // Selects the button whose position here equals the value of selected, so a mode's value must
    // equal its button's index.
    const std::array buttons { mSettingsButton_, mColorBrushButton_, mGreyBrushButton_, mPanButton_, mUndoButton_ };
    for (std::size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->setSelected(static_cast<int>(i) == selected);
}

void ColorSplashTestViewController::selectColorBrush(platform::Control*)
{
    mCSMode_ = ColourBrush;
    setStateSelected(mCSMode_);
}

void ColorSplashTestViewController::selectGreyBrush(platform::Control*)
{
    mCSMode_ = GreyBrush;
    setStateSelected(mCSMode_);
}

void ColorSplashTestViewController::selectPanPinch(platform::Control*)
{
    mCSMode_ = PanAndZoom;
    setStateSelected(mCSMode_);
}

void ColorSplashTestViewController::displayBrushSettings(platform::Control*)
{
    mSettingsView_->setHidden(false);
}

void ColorSplashTestViewController::dismissSettings(platform::Control*)
{
    mSettingsView_->setHidden(true);
}

void ColorSplashTestViewController::sliderAction(platform::Control* sender)
{
    if (auto* slider = dynamic_cast<platform::Slider*>(sender))
        mSliderValue_ = slider->value();
}

// Only the sender is selected among the tint buttons. In original-colours mode the tint is
// remembered and applied only when Tint is chosen. In either mode, strokes already painted are not
// redrawn here.
void ColorSplashTestViewController::selectBrushColor(platform::Control* sender)
{
    for (const auto& sibling : mTintButtons_->subviews())
        if (auto* button = dynamic_cast<platform::Button*>(sibling.get()))
            button->setSelected(button == sender);
    mSettingsBrushColor_ = SplashControls::tintCode(sender->tag());
    if (mBrushColor_ != SplashRenderer::originalColours) {
        mBrushColor_ = mSettingsBrushColor_;
        renderer_.setBrushColor(mBrushColor_);
    }
    SplashControls::showTint(*mColorButton_, mSettingsBrushColor_);
}

// Does nothing when the tint is already in use. Otherwise it repaints every stroke with it, and
// updateColorSplash removes the spinner.
void ColorSplashTestViewController::setMultipleColorBrushMode(platform::Control*)
{
    if (mBrushColor_ == mSettingsBrushColor_)
        return;
    startActivity();
    mBrushColor_ = mSettingsBrushColor_;
    renderer_.setBrushColor(mBrushColor_);
    mColorButton_->setSelected(true);
    mOriginalColorButton_->setSelected(false);
    updateColorSplash();
}

void ColorSplashTestViewController::setOriginalColorBrushMode(platform::Control*)
{
    if (mBrushColor_ == SplashRenderer::originalColours)
        return;
    startActivity();
    mBrushColor_ = SplashRenderer::originalColours;
    renderer_.setBrushColor(mBrushColor_);
    mOriginalColorButton_->setSelected(true);
    mColorButton_->setSelected(false);
    updateColorSplash();
}

void ColorSplashTestViewController::performUndo(platform::Control*)
{
    startActivity();
    delayed_.after(kBusyDelay, [this] { undoSelector(); });
}

// The helper's undo calls removeCSPath, which redraws through updateColorSplash before the undo
// button is updated.
void ColorSplashTestViewController::undoSelector()
{
    mCSHelper_->undo();
    checkPointNotification();
    stopActivity();
}

void ColorSplashTestViewController::checkPointNotification()
{
    mUndoButton_->setEnabled(mCSHelper_->canUndo());
}

bool ColorSplashTestViewController::isDirty() const
{
    return mCSHelper_ && !mCSHelper_->getPathList().empty();
}

// Each call adds its own spinner and starts its own block on interaction; stopActivity removes one
// of them per call.
void ColorSplashTestViewController::startActivity()
{
    auto indicator = platform::ActivityIndicatorView::create(platform::ActivityIndicatorViewStyle::WhiteLarge);
    indicator->setTag(kActivityIndicatorTag);
    indicator->setHidesWhenStopped(true);
    indicator->setCenter(view()->center());
    view()->addSubview(indicator);
    indicator->startAnimating();
    platform::Application::shared().beginIgnoringInteractionEvents();
}

void ColorSplashTestViewController::stopActivity()
{
    auto indicator = view()->viewWithTag(kActivityIndicatorTag);
    // Nothing is showing, so the block on interaction is left alone.
    if (!indicator)
        return;
    if (auto* spinner = dynamic_cast<platform::ActivityIndicatorView*>(indicator.get()))
        spinner->stopAnimating();
    indicator->removeFromSuperview();
    platform::Application::shared().endIgnoringInteractionEvents();
}

// Pictures.

std::optional<platform::Image> ColorSplashTestViewController::getBlackWhiteImage(const platform::Image& image)
{
    // The image is made upright first, so rows are in display order. Each row is turned grey into
    // an RGBX buffer, and the scale is kept so the point size matches the original.
    auto upright = image.upright();
    if (!upright)
        return std::nullopt;
    const int width = upright->pixelWidth();
    const int height = upright->pixelHeight();
    auto grey = platform::PixelBuffer::allocate(width, height, platform::PixelFormat::RGBX);
    if (!grey)
        return std::nullopt;
    for (int y = 0; y < height; ++y)
        SplashRenderer::greyOf(upright->pixels().row(y), static_cast<std::size_t>(width), grey->row(y));
    return platform::Image(grey, upright->scale());
}

// Leaving.

void ColorSplashTestViewController::done(platform::Control*)
{
    // With no strokes there is nothing to store, so the screen just leaves.
    if (!isDirty()) {
        pop();
        return;
    }
    startActivity();
    delayed_.after(kBusyDelay, [this] { applyColorSplash(); });
}

// Draws the stored photo upright into an ARGB buffer at full size. FullSizeSplash replays the
// canvas strokes onto it through shownRect_ and the view height, writing 4 bytes per pixel
// (2048×1536 needs 12,582,912). The result is passed to the photo's files as all three images. The
// medium image is then reloaded into the image manager under the editor's context.
void ColorSplashTestViewController::applyColorSplash()
{
    const auto started = std::chrono::steady_clock::now();
    auto stored = mPhoto_ ? mPhoto_->generateImage() : std::nullopt;
    auto full = stored ? stored->upright() : std::nullopt;
    auto source = full ? createARGBBitmapContext(*full) : std::nullopt;
    auto brush = platform::BundleImages::named("Particle.png");
    // These failures keep the screen and its strokes; only a failed full-size render makes the
    // screen leave.
    if (!source || !brush || !activate()) {
        storeFailed();
        return;
    }
    const int width = source->context->width();
    const int height = source->context->height();
    source->context->drawImage({ 0, 0, static_cast<double>(width), static_cast<double>(height) }, *full);
    std::vector<std::uint8_t> output(static_cast<std::size_t>(width) * height * 4);
    if (!FullSizeSplash::render({ source->data.get(), width, height }, mCSHelper_->getPathList(), shownRect_,
            mViewHeight_, mBrushColor_, *brush, output.data())) {
        failAndLeave();
        return;
    }
    dumpIfAsked(output.data(), width, height);
    auto result = imageFromRGBABuffer(output.data(), width, height);
    // mPhoto_ exists here because source was made from its image.
    if (!result || !EditedPhotoFiles(*mPhoto_).write(*result, *result, *result)) {
        storeFailed();
        return;
    }
    if (auto medium = VKMediaBase::readImage(mPhoto_->getMediumImagePath()); medium && mImageManager_) {
        auto work = [&] { mImageManager_->setupImageManagerForImage(*medium); };
        if (editorContext_)
            editorContext_->runWhileCurrent(work);
        else
            work();
    }
    stopActivity();
    pop();
    platform::log(
        "applyColorSplash: %lf", std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
}

// The photo's files are as they were; the strokes stay, so the user may try again or leave.
void ColorSplashTestViewController::storeFailed()
{
    stopActivity();
    platform::AlertView::create(platform::localizedString("Save Failed"),
        platform::localizedString("SPLASH_SAVE_FAILED_ALERT_BODY"), {}, platform::localizedString("OK"))
        ->show();
}
