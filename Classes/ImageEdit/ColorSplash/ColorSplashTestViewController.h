#pragma once

#include "Classes/ImageEdit/ColorSplash/CSTouchDelegate.h"
#include "Classes/ImageEdit/ColorSplash/ESRenderer.h"
#include "Classes/ImageEdit/ColorSplash/SplashRenderer.h"
#include "Classes/ImageEdit/ColorSplash/TileInfo.h"
#include "Classes/ImageEdit/ColorSplash/UpdateCSDisplayDelegate.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/DelayedCalls.h"
#include "Platform/GL/GLObject.h"
#include "Platform/Graphics/AffineTransform.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/ViewController.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace platform {
class Button;
class Control;
class GLContext;
class Label;
class Slider;
class View;
}

class ColorSplashHelper;
class ColorSplashView;
class CSOpenGLView;
class CSTouchView;
class VKImageManager;
class VKPhoto;

// The colour-splash tool: the photo (with the editor's effects) in grey, painted back into colour
// with a finger (or grey again with the grey brush), panned and pinch-zoomed, undone stroke by
// stroke, shown in the photo's colours or one of five tints. Confirming replays the strokes on
// the full-size photo and stores it with its medium picture and thumbnail. Pushed by the editor,
// which then hands it its image manager. Draws in a GL context of its own; main thread only.
class ColorSplashTestViewController : public platform::ViewController,
                                      public CSTouchDelegate,
                                      public ESRenderer,
                                      public UpdateCSDisplayDelegate {
public:
    enum Mode : std::int32_t { ColourBrush = 1, GreyBrush = 2, PanAndZoom = 3 };
    static constexpr int kActivityIndicatorTag = 111;

    static std::shared_ptr<ColorSplashTestViewController> initWithPhoto(std::shared_ptr<VKPhoto> photo);
    explicit ColorSplashTestViewController(std::shared_ptr<VKPhoto> photo);
    ~ColorSplashTestViewController() override;

    std::shared_ptr<VKImageManager> mImageManager() const { return mImageManager_; }
    void setMImageManager(std::shared_ptr<VKImageManager> manager) { mImageManager_ = std::move(manager); }

    // Screen life.
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void performLoading();

    // Actions.
    void done(platform::Control* sender);
    void performUndo(platform::Control* sender);
    void selectColorBrush(platform::Control* sender);
    void selectGreyBrush(platform::Control* sender);
    void selectPanPinch(platform::Control* sender);
    void displayBrushSettings(platform::Control* sender);
    void dismissSettings(platform::Control* sender);
    void selectBrushColor(platform::Control* sender);
    void setMultipleColorBrushMode(platform::Control* sender);
    void setOriginalColorBrushMode(platform::Control* sender);
    void sliderAction(platform::Control* sender);

    // CSTouchDelegate
    void tBeganWithEvent(const platform::Touches& touches, const platform::Event& event) override;
    void tMovedWithEvent(const platform::Touches& touches, const platform::Event& event) override;
    void tEndedWithEvent(const platform::Touches& touches, const platform::Event& event) override;
    void tCancelledWithEvent(const platform::Touches& touches, const platform::Event& event) override;

    // ESRenderer
    void render() override;
    bool resizeFromLayer(const std::shared_ptr<platform::GLLayer>& layer) override;

    // UpdateCSDisplayDelegate: every stroke stamped again in the brush colour in force now.
    void updateColorSplash() override;
    int pathType() const override { return mCSMode_ == GreyBrush ? 1 : 0; }

    // The strokes replayed on the full-size photo, which is stored; the screen then closes.
    void applyColorSplash();
    bool isDirty() const;
    void checkPointNotification();

    // The grey copy of a picture, opaque.
    static std::optional<platform::Image> getBlackWhiteImage(const platform::Image& image);
    void startActivity();
    void stopActivity();

    // State and views, for the editor's tests and the simulator.
    std::int32_t mCSMode() const { return mCSMode_; }
    std::int32_t mBrushColor() const { return mBrushColor_; }
    float mSliderValue() const { return mSliderValue_; }
    const platform::AffineTransform& mAffineTransformation() const { return mAffineTransformation_; }
    const ColorSplashHelper& helper() const { return *mCSHelper_; }
    const std::shared_ptr<CSOpenGLView>& mGLView() const { return mGLView_; }
    const std::shared_ptr<CSTouchView>& mTouchView() const { return mTouchView_; }
    const std::shared_ptr<platform::Button>& mUndoButton() const { return mUndoButton_; }
    const std::shared_ptr<platform::View>& mSettingsView() const { return mSettingsView_; }
    const std::shared_ptr<platform::Label>& frameRateLabel() const { return frameRateLabel_; }
    // Where the picture lies on the canvas, in points from the canvas's top left.
    const platform::Rect& shownRect() const { return shownRect_; }

private:
    std::shared_ptr<ColorSplashTestViewController> self();
    void setStateSelected(int selected);
    void setupBrushThicknessSlider();
    [[nodiscard]] bool setUpOpenGLContext();
    void destroyGLComponents();
    bool activate();
    void failAndLeave();
    void pop();
    void redraw();
    void countFrame();
    void undoSelector();
    void storeFailed();

    // Touches.
    platform::Touches touchesOnCanvas(const platform::Event& event) const;
    platform::Point convertToGLPoint(platform::Point point) const;
    platform::Point canvasPoint(platform::Point viewPoint) const;
    TileInfo getTileInfoForPoint(platform::Point canvas) const;
    void startOrExtendStroke(const platform::Touches& touches);
    void moveView(const platform::Touches& touches);
    void endStrokeAt(platform::Point canvas);
    void clearStrokeFlags();
    SplashMapping screenMapping() const;

    std::shared_ptr<VKPhoto> mPhoto_;
    std::shared_ptr<VKImageManager> mImageManager_;
    std::unique_ptr<ColorSplashHelper> mCSHelper_;
    std::optional<platform::Image> mOriginalImage_;
    std::optional<platform::Image> mGreyImage_;
    std::shared_ptr<platform::View> mBottomStripView_;
    std::int32_t mCSMode_ = ColourBrush;
    std::shared_ptr<ColorSplashView> mCSView_;
    std::shared_ptr<CSTouchView> mTouchView_;
    std::shared_ptr<platform::Button> mSettingsButton_;
    std::shared_ptr<platform::Button> mColorBrushButton_;
    std::shared_ptr<platform::Button> mGreyBrushButton_;
    std::shared_ptr<platform::Button> mPanButton_;
    std::shared_ptr<platform::Button> mUndoButton_;
    std::shared_ptr<platform::Button> mColorButton_;
    std::shared_ptr<platform::Button> mOriginalColorButton_;
    std::shared_ptr<platform::View> mSettingsView_;
    std::shared_ptr<platform::View> mTintButtons_;
    float mSliderValue_ = SplashRenderer::kDefaultLineWidth;
    platform::AffineTransform mAffineTransformation_;
    bool mIsPathCreated_ = false;
    bool mIsPathAdded_ = false;
    bool mIsMultiTouch_ = false;
    std::shared_ptr<CSOpenGLView> mGLView_;
    std::shared_ptr<platform::GLContext> context_;
    // The editor's context, current when the screen came: its image manager's work runs in it.
    std::shared_ptr<platform::GLContext> editorContext_;
    platform::GLFramebuffer defaultFramebuffer_;
    platform::GLRenderbuffer colorRenderbuffer_;
    int backingWidth_ = 0;
    int backingHeight_ = 0;
    SplashRenderer renderer_;
    std::int32_t mBrushColor_ = SplashRenderer::originalColours;
    std::int32_t mSettingsBrushColor_ = 0;
    platform::Point previousLocation_;
    bool firstTouch_ = false;
    platform::Size mOriginalImageSize_;
    std::int32_t mViewWidth_ = 0;
    std::int32_t mViewHeight_ = 0;
    double canvasScale_ = 1.0;
    platform::Rect shownRect_;
    // While set, the per-frame render composes nothing: drawing happens when something changed.
    bool frameGate_ = false;
    std::shared_ptr<platform::Label> frameRateLabel_;
    int frames_ = 0;
    std::optional<platform::Clock::TimePoint> tenthFrame_;
    platform::DelayedCalls delayed_;
};
