#pragma once

#include "Classes/ImageEdit/BorrowedEditView.h"
#include "Classes/ImageEdit/EffectsInfo.h"
#include "Classes/ImageEdit/VKThumbAnimateProtocol.h"
#include "Platform/UI/ViewController.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {
class ActivityIndicatorView;
class Bundle;
class Button;
class Control;
class ScrollView;
}

class EAGLEditView;
class VKFIlterThumbnailView;
class VKImageManager;
class VKPhoto;

// The filter tool: a strip of seven thumbnails, each the photo rendered with one filter; a tap
// puts that filter on the photo (replacing the one before), a tap on the chosen one takes it off.
// The choice goes straight into the photo's effect set and shows at once in the editor's GL view,
// which the tool borrows while it is on screen. Main thread only.
class VKFilterController : public platform::ViewController, public VKThumbAnimateProtocol {
public:
    // The layout is built in code; the nib name is kept for the opener's call.
    static std::shared_ptr<VKFilterController> initWithNibNameBundleAndPhoto(
        const std::string& nibName, const platform::Bundle& bundle, std::shared_ptr<VKPhoto> photo);
    explicit VKFilterController(std::shared_ptr<VKPhoto> photo);

    void setMImageManager(std::shared_ptr<VKImageManager> manager) { mEditView_.setManager(std::move(manager)); }
    void setMGLEditView(std::shared_ptr<EAGLEditView> view) { mEditView_.setView(std::move(view)); }
    const std::shared_ptr<VKImageManager>& mImageManager() const { return mEditView_.manager(); }
    const std::shared_ptr<EAGLEditView>& mGLEditView() const { return mEditView_.view(); }

    // Actions.
    void revert();
    void done();
    void animateThumbView(VKFIlterThumbnailView& thumbnail) override;

    // The thumbnail standing for the filter id, or none.
    std::shared_ptr<VKFIlterThumbnailView> getOptionForEffect(int effect) const;
    int mActiveEffect() const { return mActiveEffect_; }
    const std::vector<std::shared_ptr<VKFIlterThumbnailView>>& mOptionList() const { return mOptionList_; }
    const std::shared_ptr<platform::Button>& mRevertButton() const { return mRevertButton_; }
    const std::shared_ptr<platform::Button>& mDoneButton() const { return mDoneButton_; }
    const std::shared_ptr<platform::ActivityIndicatorView>& mActivityIndicatorView() const
    {
        return mActivityIndicatorView_;
    }
    const std::shared_ptr<platform::ScrollView>& mScrollView() const { return mScrollView_; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    std::weak_ptr<VKFilterController> weakSelf();
    void createFilterOptions();
    void createThumbnails();
    void addFilterOptions();
    void applyFilter();
    void refreshScreen();
    void enableButton(bool enabled);
    void moveThumbnails(VKFIlterThumbnailView* raised, VKFIlterThumbnailView* lowered);
    void animationDidStopFinished(const std::string& animationID, bool finished);

    std::vector<std::shared_ptr<VKFIlterThumbnailView>> mOptionList_;
    bool mIsAnimating_ = false;
    bool mIsApplyingFilter_ = false;
    std::shared_ptr<platform::ActivityIndicatorView> mActivityIndicatorView_;
    std::shared_ptr<platform::Button> mRevertButton_;
    std::shared_ptr<platform::Button> mDoneButton_;
    std::shared_ptr<VKPhoto> mPhoto_;
    EffectsInfo mEffectsList_;
    // The editor's image manager and GL view.
    BorrowedEditView mEditView_;
    int mActiveEffect_ = -1;
    std::shared_ptr<platform::ScrollView> mScrollView_;
};
