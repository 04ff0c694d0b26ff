/*
 * Shows one medium of the list full screen and lets the finger pan it, pinch or double-tap to
 * zoom, flick it, bounce it back from an edge and slide it to a neighbour. relaodData places the
 * current medium from the data source. The touch handlers and rotation set an animation type, and
 * drawSelf steps that animation once a frame before drawing the medium and any neighbour dragged
 * into view; each step function returns to Idle when it is done. The full picture is decoded off
 * the main thread into a square texture while the thumbnail stands in, and the decode shares only
 * shared_ with the viewer. Full pictures and noted thumbnails are kept in oldest-first lists
 * trimmed to their budgets.
 */
#include "Classes/MediaBrowser/NXMediaViewer.h"

#include "Classes/MediaBrowser/NXMediaViewerEvents.h"
#include "Classes/MediaBrowser/ViewerGeometry.h"
#include "Classes/Model/VKMediaBase.h"
#include "Classes/OpenGL/CTextureManager.h"
#include "Classes/OpenGL/NXMediaData.h"
#include "Classes/OpenGL/NXMediaDataSource.h"
#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Thread.h"
#include "Platform/Graphics/BitmapContext.h"
#include "Platform/UI/Touch.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* lockImage = "BigLock.png";
constexpr const char* playImage = "PlayCircle.png";
// A locked medium shows the lock picture instead, placed at this size without fitting it to the
// view.
const platform::Size lockSize { 105, 127 };
const platform::Rect wholeTexture { 0, 0, 1, 1 };

// Per frame a flick covers a tenth of what is left and stops under 3 points; a bounce a fifth,
// ending under 0.2; a zoom a fifth, taking the rest whole under a point; a slide a fifth, ending
// under 2.
constexpr float flickShare = 0.1f;
constexpr float flickStop = 3.0f;
constexpr float bounceShare = 0.2f;
constexpr float bounceStop = 0.2f;
constexpr float zoomShare = 0.2f;
constexpr float zoomWhole = 1.0f;
constexpr float slideShare = 0.2f;
constexpr float slideStop = 2.0f;
// A release's speed is taken over its last 0.07 s and becomes eight times that much travel.
constexpr double flickWindow = 0.07;
constexpr float flickGain = 8.0f;
// A pinch may take the medium this far below its fitted width and above three times it.
constexpr double pinchMargin = 70.0;
// A lone tap is reported this long after it ends so that a second tap can cancel it. A touch
// counts as a tap only if it recorded at most tapSamples positions.
constexpr double tapReportDelay = 0.25;
constexpr unsigned tapSamples = 2;
// How far a rotation first throws the medium before it glides into place.
constexpr double rotationThrow = 80.0;

// Straight-line length between two points, used for the spread of a pinch.
double distance(const platform::Point& a, const platform::Point& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// A square of the given side sharing the rect's centre; it is both the drawn play button and its
// tap area.
platform::Rect centredSquare(const platform::Rect& rect, double side)
{
    return { rect.midX() - side / 2, rect.midY() - side / 2, side, side };
}

// The picture stretched over a 512 x 512 square of RGBA bytes on white; empty when unreadable.
std::shared_ptr<platform::Data> decodeSquare(const std::string& path)
{
    const int side = NXMediaViewer::fullTextureSide;
    // Every byte starts at 0xFF, so any pixel the image leaves uncovered stays opaque white.
    auto pixels = std::make_shared<platform::Data>(static_cast<std::size_t>(side) * side * 4, 0xFF);
    auto context = platform::BitmapContext::wrap(
        pixels->data(), side, side, static_cast<std::size_t>(side) * 4, platform::BitmapLayout::RGBAPremultipliedLast);
    auto image = VKMediaBase::readImage(path, { static_cast<double>(side), static_cast<double>(side) });
    // If either the context or the image fails, nothing is returned and the thumbnail stays on
    // show.
    if (!context || !image)
        return nullptr;
    context->drawImage({ 0, 0, static_cast<double>(side), static_cast<double>(side) }, *image);
    return pixels;
}

}

// Display rects start empty. The button renderer gets the play picture once, while drawMedium
// names the other renderers' pictures every frame.
NXMediaViewer::NXMediaViewer()
{
    mRenderer_.setMDisaplayRect({});
    mAdjacentRenderer_.setMDisaplayRect({});
    mButttonRenderer_.setMDisaplayRect({});
    mButttonRenderer_.setMGraphicID(std::string(playImage));
}

NXMediaViewer::~NXMediaViewer()
{
    // A decode still under way finds the medium changed and drops its work.
    shared_->imageIndex = -1;
    unloadTextures();
}

// Places a medium of `size` in the current view through ViewerGeometry, fitted when `fit` is set.
// It hands the chosen texture coordinates to the renderer if one is given and returns the rect
// where the medium rests.
platform::Rect NXMediaViewer::resetDisplayRectFitScreenForRenderer(
    platform::Size size, bool fit, CRenderElement* renderer)
{
    const auto placement = ViewerGeometry::place(viewSize(), size, fit);
    if (renderer)
        renderer->setTex(placement.texture);
    return placement.rect;
}

// Without a data source nothing changes. The bounce slack becomes half the view, for example 160
// and 240 for a 320 x 480 view, and the image count is refreshed even when the index has no
// medium.
void NXMediaViewer::relaodData()
{
    auto list = mDataSource();
    if (!list)
        return;
    mBouncingWidth_ = 0.5f * mViewerWidth_;
    mBouncingHeight_ = 0.5f * mViewerHeight_;
    mNumberOfImages_ = static_cast<int>(list->numberOfPhotos());
    auto item = list->mediaAtIndex(mImageIndex());
    if (!item)
        return;
    mCurrentPhotoIsLocked_ = item->isLocked();
    mIsVideo_ = item->isVideo();
    mRenderer_.setScreenRect({ 0, 0, mViewerWidth_, mViewerHeight_ });
    mRenderer_.setMGraphicID(mCurrentPhotoIsLocked_ ? std::optional<std::string>(lockImage) : item->thumbnailPath());
    mImageSize_ = mCurrentPhotoIsLocked_ ? lockSize : item->size();
    // This rest rect becomes the fitted reference that pinch, double tap and endPinch measure
    // against.
    mDisaplayRect_ = resetDisplayRectFitScreenForRenderer(mImageSize_, !mCurrentPhotoIsLocked_, &mRenderer_);
    mOriginalDisaplayRect_ = mDisaplayRect_;
    mAdjacentImageDrawingStarted_ = false;
    // A zoom factor of zero marks the fitted state that doubleTapped zooms in from.
    mZoomFactor_ = 0;
    if (auto delegate = mEventDelegate())
        delegate->mediaChanged();
    // A locked medium loads nothing and leaves both budgets as they are.
    if (mCurrentPhotoIsLocked_)
        return;
    noteThumbnail(item);
    if (const auto path = item->imagePath()) {
        auto loaded = std::find(mLoadedTextureIDs_.begin(), mLoadedTextureIDs_.end(), *path);
        if (loaded == mLoadedTextureIDs_.end()) {
            // The load is asynchronous: until loadTexture runs, drawMedium finds no loaded path
            // and shows the thumbnail.
            loadImage(mImageIndex());
        } else {
            // Shown again: it becomes the newest, the last the budget lets go.
            mLoadedTextureIDs_.erase(loaded);
            mLoadedTextureIDs_.push_back(*path);
        }
    }
    keepFullTextureBudget();
    keepThumbnailBudget();
}

// The item's flag keeps a thumbnail from entering the list twice. keepThumbnailBudget clears that
// flag when it evicts the item, so a later showing notes it again.
void NXMediaViewer::noteThumbnail(const std::shared_ptr<NXMediaData>& item)
{
    if (item->isThumbnailLoaded())
        return;
    mLoadedThumbnailTextureIDs_.push_back(item);
    item->setIsThumbnailLoaded(true);
}

// Drops the least recently shown full pictures from the front until at most fullTextureBudget
// remain; the texture manager knows them by path.
void NXMediaViewer::keepFullTextureBudget()
{
    auto& textures = *CTextureManager::sharedManager();
    while (mLoadedTextureIDs_.size() > fullTextureBudget) {
        textures.UnloadTexture(mLoadedTextureIDs_.front());
        mLoadedTextureIDs_.erase(mLoadedTextureIDs_.begin());
    }
}

// Evicts the oldest noted thumbnails beyond thumbnailTextureBudget. Each evicted item gets its
// texture unloaded and its flag and texture ID reset, so it reads as unloaded.
void NXMediaViewer::keepThumbnailBudget()
{
    auto& textures = *CTextureManager::sharedManager();
    while (mLoadedThumbnailTextureIDs_.size() > thumbnailTextureBudget) {
        // A reference to the front element; it is used up before the erase below invalidates it.
        const auto& item = mLoadedThumbnailTextureIDs_.front();
        if (const auto path = item->thumbnailPath())
            textures.UnloadTexture(*path);
        item->setIsThumbnailLoaded(false);
        item->setThumbnailTextureID(0);
        mLoadedThumbnailTextureIDs_.erase(mLoadedThumbnailTextureIDs_.begin());
    }
}

// Starts a decode for the medium at `index`; without a list, an item or an image path it does
// nothing.
void NXMediaViewer::loadImage(int index)
{
    auto list = mDataSource();
    auto item = list ? list->mediaAtIndex(index) : nullptr;
    const auto path = item ? item->imagePath() : std::nullopt;
    if (!path)
        return;
    // The thread holds the shared state, never the viewer: a viewer gone meanwhile is not touched.
    bool started = platform::Thread::detach([shared = shared_, weak = weak_from_this(), index, path = *path] {
        // Checked both before and after the slow decode, so work for a medium left behind, or
        // started during a slide, is thrown away.
        const auto stale = [&] { return shared->imageIndex != index || shared->animationType == Slide; };
        if (stale())
            return;
        auto pixels = decodeSquare(path);
        if (!pixels || stale())
            return;
        // The texture is made on the main thread, and the viewer is reached only through the weak
        // pointer.
        platform::performOnMainThread([weak, index, path, pixels] {
            if (auto viewer = weak.lock())
                viewer->loadTexture(index, path, *pixels);
        });
    });
    // The thumbnail stays on show, as it does for a picture that cannot be decoded.
    if (!started)
        platform::log("No thread to decode the full picture on: %s", path->c_str());
}

// Runs on the main thread with a decoded picture and checks again before loading. A different
// index, a slide or an inactive GL context drops the picture. A path already in the list, as when
// two decodes finish for one medium, is not loaded twice.
void NXMediaViewer::loadTexture(int index, const std::string& path, const platform::Data& pixels)
{
    auto& textures = *CTextureManager::sharedManager();
    if (mImageIndex() != index || mAnimationType() == Slide || !textures.mIsContextActive())
        return;
    if (std::find(mLoadedTextureIDs_.begin(), mLoadedTextureIDs_.end(), path) != mLoadedTextureIDs_.end())
        return;
    (void)textures.LoadTextureWidthDataWithSizeWithIDIsRGBA(pixels, fullTextureSide, path, true);
    mLoadedTextureIDs_.push_back(path);
    // The newest is the one shown; the budget holds once it has arrived too.
    keepFullTextureBudget();
}

// Releases every full picture and noted thumbnail, the videos' running-time textures, and the lock
// and play pictures. Each thumbnail's flag and ID are reset, and both lists end empty.
void NXMediaViewer::unloadTextures()
{
    auto& textures = *CTextureManager::sharedManager();
    for (const auto& path : mLoadedTextureIDs_)
        textures.UnloadTexture(path);
    mLoadedTextureIDs_.clear();
    for (const auto& item : mLoadedThumbnailTextureIDs_) {
        item->unloadVideoDurationTextureID();
        if (const auto path = item->thumbnailPath())
            textures.UnloadTexture(*path);
        item->setIsThumbnailLoaded(false);
        item->setThumbnailTextureID(0);
    }
    mLoadedThumbnailTextureIDs_.clear();
    textures.UnloadTexture(lockImage);
    textures.UnloadTexture(playImage);
}

// Used after the view turns. The target is the rect fitted to the new view size, and the medium is
// first thrown 80 points (+x and -y when the view is wider than tall, the reverse otherwise) so
// that the zoom animation carries it back.
void NXMediaViewer::doRoatateAnimation()
{
    const auto target = resetDisplayRectFitScreenForRenderer(mImageSize_, !mCurrentPhotoIsLocked_, &mRenderer_);
    const bool wide = mViewerWidth_ > mViewerHeight_;
    moveBy(wide ? rotationThrow : -rotationThrow, wide ? -rotationThrow : rotationThrow);
    mAdjacentImageDrawingStarted_ = false;
    animateTo(target, 0);
}

// The zoom stores what is left to travel in origin x, origin y, width and height. From {0, 0, 320,
// 240} to {-320, -240, 960, 720} that is {-320, -240, 640, 480}. The factor records whether the
// end state counts as zoomed in (1) or fitted (0).
void NXMediaViewer::animateTo(const platform::Rect& target, float zoomFactor)
{
    const platform::Rect& r = mDisaplayRect_;
    mDestinationRect_ = target;
    mZoomValues_ = { target.minX() - r.minX(), target.minY() - r.minY(), target.width() - r.width(),
        target.height() - r.height() };
    mZoomFactor_ = zoomFactor;
    setAnimationType(Zoom);
}

void NXMediaViewer::moveBy(double dx, double dy)
{
    mDisaplayRect_ = mDisaplayRect_.offsetBy(dx, dy);
}

// Halts any animation. Because the state is now Idle, the clamp gives a view width of extra room
// toward each existing neighbour, so a medium held halfway to a neighbour is not snapped back.
void NXMediaViewer::stopMotion()
{
    mMotionX_ = mMotionY_ = 0;
    mZoomValues_ = {};
    setAnimationType(Idle);
    checkForValidityAndRestConsiderSlide(false, true);
}

void NXMediaViewer::checkForValidityAndRestConsiderSlide(bool allowOverDrag, bool considerSlide)
{
    platform::Rect& r = mDisaplayRect_;
    const double width = mViewerWidth_;
    const double height = mViewerHeight_;
    const int index = mImageIndex();
    double low;
    double high;
    // A medium narrower than the view may go right of its centred place by mBouncingWidthWithSlide
    // but not left. A wider one may pass the view's edges by a slack only when over-drag is
    // allowed: half the view for the first or last medium, mBouncingWidthWithSlide between. For
    // example, 960 wide in a 320 view without over-drag keeps x in [-640, 0].
    if (r.width() < width) {
        low = (width - r.width()) / 2;
        high = low + mBouncingWidthWithSlide;
    } else {
        const bool atEnd = index == 0 || index == mNumberOfImages_ - 1;
        const double slack = allowOverDrag ? (atEnd ? mBouncingWidth_ : mBouncingWidthWithSlide) : 0.0;
        low = -(r.width() - width + slack);
        high = slack;
    }
    // While Idle the range reaches one more view width toward each medium that exists, which
    // leaves room for a drag that shows a neighbour.
    if (considerSlide && mAnimationType() == Idle) {
        if (index > 0)
            high += width;
        if (index < mNumberOfImages_ - 1)
            low -= width;
    }
    // Clamping an axis also stops that axis's flick motion.
    if (r.origin.x < low || r.origin.x > high) {
        r.origin.x = std::clamp(r.origin.x, low, high);
        mMotionX_ = 0;
    }
    // A medium no taller than the view is simply centred, and its vertical motion is left as it
    // is.
    if (r.height() <= height) {
        r.origin.y = (height - r.height()) / 2;
        return;
    }
    const double slack = allowOverDrag ? mBouncingHeight_ : 0.0;
    if (r.origin.y < -(r.height() - height + slack) || r.origin.y > slack) {
        r.origin.y = std::clamp(r.origin.y, -(r.height() - height + slack), slack);
        mMotionY_ = 0;
    }
}

// Takes the offset ViewerGeometry gives to bring the rect to rest. It returns true if there is any
// offset, which is what starts a bounce.
bool NXMediaViewer::calculateDeAcceleratingXY()
{
    const platform::Point offset = ViewerGeometry::restOffset(mDisaplayRect_, viewSize());
    mDeAcceleratingX_ = static_cast<float>(offset.x);
    mDeAcceleratingY_ = static_cast<float>(offset.y);
    return mDeAcceleratingX_ != 0 || mDeAcceleratingY_ != 0;
}

// Called by drawSelf once a frame; Idle, or any other state, does nothing.
void NXMediaViewer::update()
{
    switch (mAnimationType()) {
    case Flick:
        stepFlick();
        break;
    case Zoom:
        stepZoom();
        break;
    case BounceBack:
        stepBounce();
        break;
    case Slide:
        stepSlide();
        break;
    default:
        break;
    }
}

// The stored motion points against the finger, so moving by its negative step carries the medium
// the finger's way. A motion of 100 moves 10 and leaves 90, and so on.
void NXMediaViewer::stepFlick()
{
    for (float* motion : { &mMotionX_, &mMotionY_ }) {
        if (*motion == 0)
            continue;
        const float step = flickShare * *motion;
        if (motion == &mMotionX_)
            moveBy(-step, 0);
        else
            moveBy(0, -step);
        *motion -= step;
        // An axis below flickStop stops. Otherwise a clamp with over-drag allowed may stop it at
        // the edge of its range.
        if (std::fabs(*motion) < flickStop)
            *motion = 0;
        else
            checkForValidityAndRestConsiderSlide(true, true);
    }
    // A glide that ends past an edge turns into a bounce back; only when both axes are still does
    // the viewer go idle.
    if (calculateDeAcceleratingXY())
        setAnimationType(BounceBack);
    else if (mMotionX_ == 0 && mMotionY_ == 0)
        setAnimationType(Idle);
}

void NXMediaViewer::stepZoom()
{
    double* rect[] = { &mDisaplayRect_.origin.x, &mDisaplayRect_.origin.y, &mDisaplayRect_.size.width,
        &mDisaplayRect_.size.height };
    double* left[] = { &mZoomValues_.origin.x, &mZoomValues_.origin.y, &mZoomValues_.size.width,
        &mZoomValues_.size.height };
    bool done = true;
    for (std::size_t i = 0; i < 4; ++i) {
        // Taking the whole remainder when it is under a point leaves exactly zero, so `done` can
        // be reached. A remainder of 100 goes 80, 64, and so on, then ends with one small step.
        const double step = std::fabs(*left[i]) < zoomWhole ? *left[i] : zoomShare * *left[i];
        *rect[i] += step;
        *left[i] -= step;
        done = done && *left[i] == 0;
    }
    // The destination is set exactly, and the fitted reference is worked out again, since a
    // rotation has changed the view it fits.
    if (done) {
        mDisaplayRect_ = mDestinationRect_;
        mOriginalDisaplayRect_ = resetDisplayRectFitScreenForRenderer(
            mImageSize_, !mCurrentPhotoIsLocked_, &mRenderer_);
        setAnimationType(Idle);
    }
    // Clamped on every step, without over-drag or slide room.
    checkForValidityAndRestConsiderSlide(false, false);
}

void NXMediaViewer::stepBounce()
{
    for (float* left : { &mDeAcceleratingX_, &mDeAcceleratingY_ }) {
        if (*left == 0)
            continue;
        // A remainder of 10 moves 2, then 1.6, and so on. Once a step falls under 0.2, the
        // remainder (then under a point) is dropped rather than moved, and the final clamp settles
        // the medium before Idle.
        const float step = bounceShare * *left;
        *left -= step;
        if (std::fabs(step) < bounceStop) {
            *left = 0;
        } else if (left == &mDeAcceleratingX_) {
            moveBy(step, 0);
        } else {
            moveBy(0, step);
        }
    }
    if (mDeAcceleratingX_ == 0 && mDeAcceleratingY_ == 0) {
        checkForValidityAndRestConsiderSlide(false, true);
        setAnimationType(Idle);
    }
}

void NXMediaViewer::stepSlide()
{
    // mSlidingOffset_ is how far the neighbour still is from its rest place. The medium and the
    // neighbour move together by a fifth of it each frame.
    const float step = slideShare * mSlidingOffset_;
    moveBy(-step, 0);
    mAdjacentDisaplayRect_ = mAdjacentDisaplayRect_.offsetBy(-step, 0);
    mSlidingOffset_ -= step;
    if (std::fabs(mSlidingOffset_) >= slideStop)
        return;
    // Within two points the neighbour becomes the current medium. The index changes first because
    // relaodData reads it; relaodData then places the medium at rest, absorbing the last bit, and
    // hides the neighbour.
    mSlidingOffset_ = 0;
    setMImageIndex(mAdjacentImageIndex_);
    relaodData();
    setAnimationType(Idle);
}

void NXMediaViewer::drawSelf()
{
    auto list = mDataSource();
    if (!list)
        return;
    // The animation is stepped before drawing, so each frame shows that frame's position.
    update();
    auto item = list->mediaAtIndex(mImageIndex());
    if (!item)
        return;
    drawMedium(*item, mRenderer_, mDisaplayRect_, mCurrentPhotoIsLocked_);
    if (mDrawPlayButton_ && mIsVideo_ && !mCurrentPhotoIsLocked_)
        drawPlayButton(mDisaplayRect_);
    // During a slide stepSlide moves the neighbour's rect and its index must not change, so the
    // neighbour is not chosen again.
    if (mAnimationType() != Slide)
        chooseNeighbour(*list);
    if (!mAdjacentImageDrawingStarted_)
        return;
    if (auto neighbour = list->mediaAtIndex(mAdjacentImageIndex_)) {
        drawMedium(*neighbour, mAdjacentRenderer_, mAdjacentDisaplayRect_, mAdjacentIsLocked_);
        if (mAdjacentIsVideo_ && !mAdjacentIsLocked_)
            drawPlayButton(mAdjacentDisaplayRect_);
    }
}

// The full picture once it is loaded, the thumbnail until then; the lock picture when locked.
void NXMediaViewer::drawMedium(NXMediaData& item, CRenderElement& renderer, const platform::Rect& rect, bool locked)
{
    std::optional<std::string> name = lockImage;
    if (!locked) {
        const auto path = item.imagePath();
        // Only the main renderer may show the full picture, and only once its path is in the
        // loaded list; a neighbour always shows its thumbnail.
        const bool full = &renderer == &mRenderer_ && path
            && std::find(mLoadedTextureIDs_.begin(), mLoadedTextureIDs_.end(), *path) != mLoadedTextureIDs_.end();
        name = full ? path : item.thumbnailPath();
    }
    // With no path nothing is drawn this frame.
    if (!name)
        return;
    renderer.setMGraphicID(name);
    renderer.setMDisaplayRect(rect);
    renderer.drawSelf(0);
}

void NXMediaViewer::drawPlayButton(const platform::Rect& rect)
{
    mButttonRenderer_.setScreenRect({ 0, 0, mViewerWidth_, mViewerHeight_ });
    mButttonRenderer_.setMDisaplayRect(centredSquare(rect, playButtonSide));
    mButttonRenderer_.drawSelf(0);
}

// A neighbour shows once the medium is dragged more than the gap away from its side of the
// view; it sits beside the medium, the gap apart, each keeping its own centring.
void NXMediaViewer::chooseNeighbour(NXMediaDataSource& list)
{
    const platform::Rect& r = mDisaplayRect_;
    const double width = mViewerWidth_;
    const double gap = mBouncingWidthWithSlide;
    // centring is the margin a narrower medium has at rest. For example, with a view 320 wide and
    // a medium 200 wide at x 100, centring is 60, and the previous medium shows once 100 - 60
    // exceeds the gap.
    const double centring = r.width() < width ? (width - r.width()) / 2 : 0.0;
    const int index = mImageIndex();
    int neighbourIndex = -1;
    if (r.minX() - centring > gap && index > 0)
        neighbourIndex = index - 1;
    else if (r.maxX() + centring < width - gap && index < mNumberOfImages_ - 1)
        neighbourIndex = index + 1;
    auto neighbour = neighbourIndex >= 0 ? list.mediaAtIndex(neighbourIndex) : nullptr;
    mAdjacentImageDrawingStarted_ = static_cast<bool>(neighbour);
    if (!neighbour)
        return;
    mAdjacentImageIndex_ = neighbourIndex;
    mAdjacentIsLocked_ = neighbour->isLocked();
    mAdjacentIsVideo_ = neighbour->isVideo();
    mAdjacentImageSize_ = mAdjacentIsLocked_ ? lockSize : neighbour->size();
    // A locked neighbour shows the lock picture, so it has no thumbnail to note.
    if (!mAdjacentIsLocked_)
        noteThumbnail(neighbour);
    mAdjacentRenderer_.setScreenRect({ 0, 0, mViewerWidth_, mViewerHeight_ });
    const platform::Rect rest = resetDisplayRectFitScreenForRenderer(
        mAdjacentImageSize_, !mAdjacentIsLocked_, &mAdjacentRenderer_);
    // Each medium's centred slot sits the gap away from the other's. A previous neighbour ends gap
    // plus both centrings left of this medium's left edge, and a next one starts as far right of
    // its right edge.
    const double ownCentring = rest.width() < width ? (width - rest.width()) / 2 : 0.0;
    const double x = neighbourIndex < index ? r.minX() - gap - centring - ownCentring - rest.width()
                                            : r.maxX() + gap + centring + ownCentring;
    mAdjacentDisaplayRect_ = { x, rest.minY(), rest.width(), rest.height() };
    // The distance the neighbour must travel to its rest place, used up by stepSlide.
    mSlidingOffset_ = static_cast<float>(x - rest.minX());
}

bool NXMediaViewer::isPinchTouch(const platform::Touch& touch) const
{
    // Touches are matched by address against the two stored pinch touches.
    return mTouch1_.get() == &touch || mTouch2_.get() == &touch;
}

bool NXMediaViewer::playButtonContains(const platform::Point& point) const
{
    return centredSquare(mDisaplayRect_, playButtonSide).containsPoint(point);
}

void NXMediaViewer::touchesBeganWithEventInView(
    const platform::Touches& touches, const platform::Event&, platform::View& view)
{
    // Ignored during a slide. Otherwise any animation stops, the drag history starts with this
    // touch, and no pinch is under way.
    if (touches.empty() || mAnimationType() == Slide)
        return;
    stopMotion();
    history_.clear();
    history_.record(TouchHistory::sampleOf(*touches.front(), view));
    mTouch1_.reset();
    mTouch2_.reset();
}

void NXMediaViewer::touchesMovedWithEventInView(
    const platform::Touches& touches, const platform::Event& event, platform::View& view)
{
    // Controls hide on every move, even during a slide.
    if (auto delegate = mEventDelegate())
        delegate->hideControls();
    if (touches.empty() || mAnimationType() == Slide)
        return;
    platform::Touches down;
    // Counted from every touch of the event, not only those that moved, leaving out lifted or
    // cancelled ones.
    for (const auto& touch : event.allTouches) {
        if (touch->phase() != platform::TouchPhase::Ended && touch->phase() != platform::TouchPhase::Cancelled)
            down.push_back(touch);
    }
    // Two fingers down on a still medium make a pinch. The stored touches mark the pinch, so
    // one-finger drags are ignored while either is held.
    if (down.size() == 2 && mAnimationType() == Idle) {
        mTouch1_ = down[0];
        mTouch2_ = down[1];
        pinch(*mTouch1_, *mTouch2_, view);
        return;
    }
    // There is no drag without history, for example after a cancel.
    if (mTouch1_ || mTouch2_ || history_.count() == 0)
        return;
    const TouchInfo previous = history_.latest();
    const TouchInfo sample = TouchHistory::sampleOf(*touches.front(), view);
    history_.record(sample);
    // The medium follows the finger's movement since the last sample, with over-drag and slide
    // room allowed.
    moveBy(sample.x - previous.x, sample.y - previous.y);
    checkForValidityAndRestConsiderSlide(true, true);
}

void NXMediaViewer::pinch(const platform::Touch& first, const platform::Touch& second, const platform::View& view)
{
    if (mCurrentPhotoIsLocked_)
        return;
    const platform::Rect largest = ViewerGeometry::tripled(mOriginalDisaplayRect_);
    mZoomValues_ = largest;
    // A positive change means the fingers came closer and the rect shrinks; a negative one grows
    // it.
    const double change = distance(first.previousLocationInView(&view), second.previousLocationInView(&view))
        - distance(first.locationInView(&view), second.locationInView(&view));
    // Width and height are inset in the medium's own ratio; a zero height counts as ratio 1.
    const double aspect = mImageSize_.height > 0 ? mImageSize_.width / mImageSize_.height : 1.0;
    const platform::Rect candidate = mDisaplayRect_.insetBy(change, change / aspect);
    // A step that takes the width to or below the fitted width less 70, or to or above the largest
    // width plus 70, is refused outright. Anything in between is applied and then clamped.
    if (candidate.width() <= mOriginalDisaplayRect_.width() - pinchMargin
        || candidate.width() >= largest.width() + pinchMargin)
        return;
    mDisaplayRect_ = candidate;
    checkForValidityAndRestConsiderSlide(true, false);
}

void NXMediaViewer::touchesEndedWithEventInView(
    const platform::Touches& touches, const platform::Event& event, platform::View& view)
{
    // Ignored during a slide. A lifted pinch touch ends the pinch and nothing more. Otherwise the
    // lift is a tap if it recorded at most two samples, a double tap if it is the only touch on a
    // still, unlocked medium, or else the end of a one-finger drag.
    if (touches.empty() || mAnimationType() == Slide)
        return;
    bool pinchEnded = false;
    for (const auto& lifted : touches) {
        if (isPinchTouch(*lifted)) {
            endPinch(*lifted);
            pinchEnded = true;
        }
    }
    if (pinchEnded)
        return;
    const platform::Touch& touch = *touches.front();
    const platform::Point point = touch.locationInView(&view);
    if (touch.tapCount() == 1 && history_.count() <= tapSamples) {
        tapped(point);
    } else if (touch.tapCount() == 2 && event.allTouches.size() == 1 && mAnimationType() == Idle
        && !mCurrentPhotoIsLocked_) {
        doubleTapped(point);
    } else if (touches.size() == 1 && !mTouch1_ && !mTouch2_ && history_.count() > 0) {
        released(touch, view);
    }
}

void NXMediaViewer::endPinch(const platform::Touch& touch)
{
    (mTouch1_.get() == &touch ? mTouch1_ : mTouch2_).reset();
    const platform::Rect largest = ViewerGeometry::tripled(mOriginalDisaplayRect_);
    // Below the fitted width the medium animates back to fitted. Above the largest it shrinks to
    // the largest, centred where it is, and counts as zoomed in. In between it is only clamped.
    if (mDisaplayRect_.width() < mOriginalDisaplayRect_.width()) {
        animateTo(mOriginalDisaplayRect_, 0);
    } else if (mDisaplayRect_.width() > largest.width()) {
        animateTo({ mDisaplayRect_.midX() - largest.width() / 2, mDisaplayRect_.midY() - largest.height() / 2,
                      largest.width(), largest.height() },
            1);
    } else {
        checkForValidityAndRestConsiderSlide(false, false);
    }
}

// Reported a moment later, and only if no second tap came meanwhile.
void NXMediaViewer::tapped(const platform::Point& point)
{
    // A double tap clears this flag, which cancels the pending report.
    mIsSingleTapped_ = true;
    const bool play = mIsVideo_ && !mCurrentPhotoIsLocked_ && playButtonContains(point);
    // A tap on the play button hides the button at once.
    if (play)
        mDrawPlayButton_ = false;
    tapReports_.after(tapReportDelay, [this, play] {
        auto delegate = mEventDelegate();
        if (!mIsSingleTapped_ || !delegate)
            return;
        if (play)
            delegate->playVideo();
        else
            delegate->singleTapped();
    });
}

void NXMediaViewer::doubleTapped(const platform::Point& point)
{
    mIsSingleTapped_ = false;
    // A double tap on a video asks to play it after the same delay. On a zoomed picture it returns
    // to fitted; otherwise it zooms in on the point.
    if (mIsVideo_) {
        mDrawPlayButton_ = false;
        tapReports_.after(tapReportDelay, [this] {
            if (auto delegate = mEventDelegate())
                delegate->playVideo();
        });
        return;
    }
    if (mZoomFactor_ != 0) {
        animateTo(mOriginalDisaplayRect_, 0);
        return;
    }
    const platform::Rect& rest = mOriginalDisaplayRect_;
    // The fitted rect is first shifted by the distance from the tap to its centre, so the tapped
    // part lands nearer the view's middle once ViewerGeometry::tripled enlarges it.
    animateTo(ViewerGeometry::tripled(rest.offsetBy(rest.midX() - point.x, rest.midY() - point.y)), 1);
}

// A drag let go: slide to the neighbour shown, bounce back from past an edge, or glide on.
void NXMediaViewer::released(const platform::Touch& touch, const platform::View& view)
{
    const TouchInfo previous = history_.latest();
    const TouchInfo sample = TouchHistory::sampleOf(touch, view);
    history_.record(sample);
    const double dx = sample.x - previous.x;
    const double dy = sample.y - previous.y;
    // The last movement is applied before the outcome is chosen.
    moveBy(dx, dy);
    // The neighbour is placed again after the last movement, so that the slide ends where it rests.
    if (auto list = mDataSource())
        chooseNeighbour(*list);
    if (mAdjacentImageDrawingStarted_) {
        setAnimationType(Slide);
    } else if (calculateDeAcceleratingXY()) {
        setAnimationType(BounceBack);
        // On an axis that needs no bounce, the final movement is taken back; the other axis is
        // left to the bounce.
        moveBy(mDeAcceleratingX_ == 0 ? -dx : 0, mDeAcceleratingY_ == 0 ? -dy : 0);
    } else {
        const TouchInfo& start = history_.oldestSince(sample.time - flickWindow);
        // A finger that moved 30 points right within the window gives a motion of -240. stepFlick
        // turns that into about 237 more points rightward.
        mMotionX_ = flickGain * static_cast<float>(start.x - sample.x);
        mMotionY_ = flickGain * static_cast<float>(start.y - sample.y);
        setAnimationType(Flick);
    }
}

void NXMediaViewer::touchesCancelledWithEventInView(
    const platform::Touches& touches, const platform::Event&, platform::View&)
{
    // Only pinch touches are handled. The drag history is cleared, so later moves are ignored
    // until a new touch begins, and the matching stored touch is dropped.
    for (const auto& touch : touches) {
        if (!isPinchTouch(*touch))
            continue;
        history_.clear();
        (mTouch1_ == touch ? mTouch1_ : mTouch2_).reset();
    }
}
