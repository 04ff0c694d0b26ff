#pragma once

#include "Classes/ImageEdit/BorrowedEditView.h"
#include "Classes/ImageEdit/EffectsInfo.h"
#include "Platform/UI/ViewController.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {
class Bundle;
class Control;
class Image;
class ScrollView;
class Slider;
}

class EAGLEditView;
class VKAdjustButton;
class VKImageManager;
class VKPhoto;

// The adjust tool: seven adjustments (brightness, saturation, hue, sharpness, contrast, tint,
// temperature), one of which at a time a slider from 0.0 to 2.0 sets. An adjustment the photo has
// wears a delete badge that takes it off again. Every change goes straight into the photo's effect
// set and shows at once in the editor's GL view, which the tool borrows while it is on screen.
// Main thread only.
class VKAdjustController : public platform::ViewController {
public:
    // The layout is built in code; the nib name is kept for the opener's call.
    static std::shared_ptr<VKAdjustController> initWithNibNameBundleAndPhoto(
        const std::string& nibName, const platform::Bundle& bundle, std::shared_ptr<VKPhoto> photo);
    explicit VKAdjustController(std::shared_ptr<VKPhoto> photo);

    void setMImageManager(std::shared_ptr<VKImageManager> manager) { mEditView_.setManager(std::move(manager)); }
    void setMGLEditView(std::shared_ptr<EAGLEditView> view) { mEditView_.setView(std::move(view)); }
    const std::shared_ptr<VKImageManager>& mImageManager() const { return mEditView_.manager(); }
    const std::shared_ptr<EAGLEditView>& mGLEditView() const { return mEditView_.view(); }

    // Actions: an adjust button, the slider, a delete badge, and Done.
    void applyAdjustEffect(platform::Control& sender);
    void sliderAction(platform::Control& sender);
    void removeAdjustEffect(platform::Control& sender);
    void done();

    // The button whose tag is the effect id, or none.
    std::shared_ptr<VKAdjustButton> getAdjustButtonForType(int effect) const;
    int mActiveEffect() const { return mActiveEffect_; }
    const std::vector<std::shared_ptr<VKAdjustButton>>& mOptionList() const { return mOptionList_; }
    const std::shared_ptr<platform::Slider>& mAdjustSlider() const { return mAdjustSlider_; }
    const std::shared_ptr<platform::ScrollView>& mScrollView() const { return mScrollView_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    std::weak_ptr<VKAdjustController> weakSelf();
    void setupDoneButton();
    void setupAdjustOptions();
    void setupAdjustSlider();
    void setupAdjustOptionsState();
    std::shared_ptr<VKAdjustButton> createButtonWithImageSelectorTag(const std::string& image, int tag);
    void addDeleteButton(VKAdjustButton& button);
    void changeToPreviouslyAppliedAdjustImage(VKAdjustButton& button);
    void changeToNoSelectedImageAndState(VKAdjustButton& button);
    void applyFilter();

    std::vector<std::shared_ptr<VKAdjustButton>> mOptionList_;
    std::shared_ptr<VKPhoto> mPhoto_;
    EffectsInfo mEffectsList_;
    bool mIsApplyingEffect_ = false;
    int mActiveEffect_ = -1;
    // The editor's image manager and GL view.
    BorrowedEditView mEditView_;
    std::shared_ptr<platform::Slider> mAdjustSlider_;
    std::shared_ptr<platform::ScrollView> mScrollView_;
};
