#pragma once

#include "Classes/MediaBrowser/TouchHistory.h"
#include "Classes/OpenGL/CRenderElement.h"
#include "Classes/OpenGL/GLUpdateProtocol.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/DelayedCalls.h"
#include "Platform/Graphics/Geometry.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class NXMediaData;
class NXMediaDataSource;
class NXMediaViewerEvents;

// One medium of the browser list full screen in the shared GL view: dragged with inertia and an
// elastic edge, zoomed by pinch or double tap, swiped to its neighbours, which slide in beside it,
// with a play button on videos. The full picture is decoded into a 512 x 512 texture on a thread
// of its own; until it is there the raw thumbnail stands in. Everything else runs on the main
// thread.
class NXMediaViewer : public GLUpdateProtocol, public std::enable_shared_from_this<NXMediaViewer> {
public:
    enum AnimationType { Idle = 0, Flick = 1, Zoom = 2, BounceBack = 3, Slide = 4 };

    static constexpr float mBouncingWidthWithSlide = 35.0f;
    static constexpr float playButtonSide = 63.0f;
    static constexpr std::size_t fullTextureBudget = 3;
    static constexpr std::size_t thumbnailTextureBudget = 10;
    static constexpr int fullTextureSide = 512;

    NXMediaViewer();
    ~NXMediaViewer() override;
    NXMediaViewer(const NXMediaViewer&) = delete;
    NXMediaViewer& operator=(const NXMediaViewer&) = delete;

    float mViewerWidth() const { return mViewerWidth_; }
    void setMViewerWidth(float width) { mViewerWidth_ = width; }
    float mViewerHeight() const { return mViewerHeight_; }
    void setMViewerHeight(float height) { mViewerHeight_ = height; }
    int mImageIndex() const { return shared_->imageIndex; }
    void setMImageIndex(int index) { shared_->imageIndex = index; }
    int mNumberOfImages() const { return mNumberOfImages_; }
    bool mDrawPlayButton() const { return mDrawPlayButton_; }
    void setMDrawPlayButton(bool draw) { mDrawPlayButton_ = draw; }
    std::shared_ptr<NXMediaDataSource> mDataSource() const { return mDataSource_.lock(); }
    void setMDataSource(const std::shared_ptr<NXMediaDataSource>& list) { mDataSource_ = list; }
    std::shared_ptr<NXMediaViewerEvents> mEventDelegate() const { return mEventDelegate_.lock(); }
    void setMEventDelegate(const std::shared_ptr<NXMediaViewerEvents>& delegate) { mEventDelegate_ = delegate; }

    // Shows the medium at mImageIndex at rest, fitted to the view.
    void relaodData();
    // After the view changed size: the medium glides into its new fitted place.
    void doRoatateAnimation();
    void stopMotion();
    // The limits of the drawn rectangle; over-drag lets it go past them a little, and with
    // neighbours considered it may go a view's width towards each neighbour there is.
    void checkForValidityAndRest(bool allowOverDrag) { checkForValidityAndRestConsiderSlide(allowOverDrag, true); }
    void checkForValidityAndRestConsiderSlide(bool allowOverDrag, bool considerSlide);
    // Whether the rectangle is away from rest, keeping the distance to it.
    bool calculateDeAcceleratingXY();
    // Decodes the full picture of the list's medium at `index` on a thread of its own.
    void loadImage(int index);
    // Fitted place of a medium of this size, setting the renderer's texture part when given.
    platform::Rect resetDisplayRectFitScreenForRenderer(platform::Size size, bool fit, CRenderElement* renderer);
    // Every full, thumbnail, running-time and button texture the viewer loaded.
    void unloadTextures();

    void drawSelf() override;
    void touchesBeganWithEventInView(
        const platform::Touches& touches, const platform::Event& event, platform::View& view) override;
    void touchesMovedWithEventInView(
        const platform::Touches& touches, const platform::Event& event, platform::View& view) override;
    void touchesEndedWithEventInView(
        const platform::Touches& touches, const platform::Event& event, platform::View& view) override;
    void touchesCancelledWithEventInView(
        const platform::Touches& touches, const platform::Event& event, platform::View& view) override;

    // State, as the screen and tests read it.
    int mAnimationType() const { return shared_->animationType; }
    float mZoomFactor() const { return mZoomFactor_; }
    const platform::Rect& mDisaplayRect() const { return mDisaplayRect_; }
    const platform::Rect& mOriginalDisaplayRect() const { return mOriginalDisaplayRect_; }
    bool mAdjacentImageDrawingStarted() const { return mAdjacentImageDrawingStarted_; }
    int mAdjacentImageIndex() const { return mAdjacentImageIndex_; }
    const platform::Rect& mAdjacentDisaplayRect() const { return mAdjacentDisaplayRect_; }
    const std::vector<std::string>& mLoadedTextureIDs() const { return mLoadedTextureIDs_; }
    std::size_t loadedThumbnailCount() const { return mLoadedThumbnailTextureIDs_.size(); }

private:
    // What the decoding threads read to abandon stale work; it outlives the viewer while they run.
    struct SharedState {
        std::atomic<int> imageIndex = 0;
        std::atomic<int> animationType = Idle;
    };

    platform::Size viewSize() const { return { mViewerWidth_, mViewerHeight_ }; }
    void setAnimationType(AnimationType type) { shared_->animationType = type; }
    void animateTo(const platform::Rect& target, float zoomFactor);
    void moveBy(double dx, double dy);
    void update();
    void stepFlick();
    void stepZoom();
    void stepBounce();
    void stepSlide();
    void pinch(const platform::Touch& first, const platform::Touch& second, const platform::View& view);
    void endPinch(const platform::Touch& touch);
    void tapped(const platform::Point& point);
    void doubleTapped(const platform::Point& point);
    void released(const platform::Touch& touch, const platform::View& view);
    bool isPinchTouch(const platform::Touch& touch) const;
    bool playButtonContains(const platform::Point& point) const;
    void loadTexture(int index, const std::string& path, const platform::Data& pixels);
    void drawMedium(NXMediaData& item, CRenderElement& renderer, const platform::Rect& rect, bool locked);
    void drawPlayButton(const platform::Rect& rect);
    void chooseNeighbour(NXMediaDataSource& list);
    void noteThumbnail(const std::shared_ptr<NXMediaData>& item);
    void keepFullTextureBudget();
    void keepThumbnailBudget();

    float mViewerWidth_ = 320.0f;
    float mViewerHeight_ = 480.0f;
    int mNumberOfImages_ = 0;
    float mBouncingWidth_ = 0.0f;
    float mBouncingHeight_ = 0.0f;
    float mZoomFactor_ = 0.0f;
    platform::Size mImageSize_;
    platform::Rect mDisaplayRect_;
    platform::Rect mOriginalDisaplayRect_;
    CRenderElement mRenderer_;
    bool mCurrentPhotoIsLocked_ = false;
    bool mIsVideo_ = false;
    bool mDrawPlayButton_ = true;
    int mAdjacentImageIndex_ = 0;
    CRenderElement mAdjacentRenderer_;
    platform::Size mAdjacentImageSize_;
    platform::Rect mAdjacentDisaplayRect_;
    bool mAdjacentImageDrawingStarted_ = false;
    bool mAdjacentIsVideo_ = false;
    bool mAdjacentIsLocked_ = false;
    CRenderElement mButttonRenderer_;
    TouchHistory history_;
    float mMotionX_ = 0.0f;
    float mMotionY_ = 0.0f;
    float mDeAcceleratingX_ = 0.0f;
    float mDeAcceleratingY_ = 0.0f;
    platform::Rect mDestinationRect_;
    platform::Rect mZoomValues_;
    float mSlidingOffset_ = 0.0f;
    std::weak_ptr<NXMediaDataSource> mDataSource_;
    std::weak_ptr<NXMediaViewerEvents> mEventDelegate_;
    bool mIsSingleTapped_ = false;
    std::vector<std::string> mLoadedTextureIDs_;
    std::vector<std::shared_ptr<NXMediaData>> mLoadedThumbnailTextureIDs_;
    std::shared_ptr<platform::Touch> mTouch1_;
    std::shared_ptr<platform::Touch> mTouch2_;
    std::shared_ptr<SharedState> shared_ = std::make_shared<SharedState>();
    platform::DelayedCalls tapReports_;
};
