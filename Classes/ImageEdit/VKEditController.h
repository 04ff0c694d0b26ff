#pragma once

#include "Classes/ImageEdit/VKTagUpdateProtocol.h"
#include "Classes/Model/VKProcessPhoto.h"
#include "Platform/Foundation/DelayedCalls.h"
#include "Platform/Foundation/NotificationToken.h"
#include "Platform/Graphics/AffineTransform.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/ViewController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
class Button;
class GLSharegroup;
class ImageView;
class View;
}

class EAGLEditView;
class VKEditPreview;
class VKImageManager;
class VKPhoto;

// Who opened the editor, and so how it leaves.
enum VKEditParent : int {
    VKEditParentBrowser = 1,
    VKEditParentWebSearch = 2,
};

// The screen on which one photo of the library is edited: the photo with its effects rendered,
// the tools behind an options menu, and the save into the photo's three files. Openers make it,
// hand it the photo with preProcessPhoto, set who they are with setMParentNavigator, and present
// it inside a navigation controller of its own (the browser) or push it (the web image search).
// Main thread only.
class VKEditController : public platform::ViewController,
                         public VKProcessPhoto,
                         public VKTagUpdateProtocol,
                         public platform::ActionSheetDelegate,
                         public platform::AlertViewDelegate {
public:
    // Makes a new Vudod Uviz screen. The browser lies above the editor, which reaches it through
    // the opener the application registers at launch; without one, the action does nothing.
    using QuickRollOpener = std::function<std::shared_ptr<platform::ViewController>()>;
    static void setQuickRollOpener(QuickRollOpener opener);

    static std::shared_ptr<VKEditController> create();
    VKEditController();
    ~VKEditController() override;

    void preProcessPhoto(std::int64_t mediaId) override;
    std::int64_t mActivePhotoId() const { return mActivePhotoId_; }
    int mParentNavigator() const { return mParentNavigator_; }
    void setMParentNavigator(int parent) { mParentNavigator_ = parent; }

    // Screen life.
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // VKTagUpdateProtocol: the tags screen's changes go straight to the photo.
    void addNewTag(const std::string& tag) override;
    void selectTag(const std::string& tag) override;
    void deSelectTag(const std::string& tag) override;
    void removeSelectedTag(const std::string& tag) override;

    // Tool actions of the options menu.
    void displayFilters();
    void displayAdjust();
    void controlFlash();
    void cropImage();
    void rotateAndFlip();
    void displayColorDash();
    void manageTags();
    void displayGeoTags();
    void toggleCopyright();

    // Bottom-bar and navigation actions.
    void displayEditOptions();
    void shareImage();
    void displayCameraScreen();
    // Leaves, once the changes may go, for a new Vudod Uviz screen showing every tag.
    void displayQuickRoll();
    void resetImage();
    void savePhoto();
    void goBack();
    void goBackToBing();

    // 2 effects or the stamp, 3 a crop, fill flash or rotation not saved, else 0 once saved and
    // 1 before.
    int isPhotoDirty() const;
    bool imageSavedAtAll() const;

    // The photo with its effects, at the editing size.
    std::optional<platform::Image> getEditImage();
    // The picture with the copyright text stamped at its bottom right.
    // `hiddenBottom`: rows of the picture that a bar covers on the screen, which the stamp avoids.
    static std::optional<platform::Image> drawCopyrightOnImage(const platform::Image& image, double hiddenBottom = 0);

    void saveCurrentPhoto();

    // Screen operations.
    void updateSaveDeleteButtonStates();
    // Frozen, the options, share, camera, reset, save and back buttons are disabled.
    void freezeEditUI(bool freeze);
    void updateMenuItemStates();
    // Goes at once from a clean photo; otherwise asks first.
    void alertForSaveBeforeExitAction(int action);
    void proceedNavigationWithAction(int action);
    void showNewQuickRoll();
    void receivedRotate();
    void rotateLandscapeLeft();
    void rotateLandscapeRight();
    void rotatePortrait();

    // The tools' notifications.
    void cropIsApplied() { mIsCropApplied_ = true; }
    void flashIsApplied() { mIsFlashApplied_ = true; }
    void rotationIsApplied() { mIsRotationApplied_ = true; }

    // Read by tests and the simulator.
    const std::shared_ptr<VKImageManager>& imageManager() const { return mImageManager_; }
    const std::shared_ptr<VKEditPreview>& imagePreview() const { return mImagePreview_; }
    const std::shared_ptr<platform::View>& editOptionsMenu() const { return mEditOptionsMenu_; }
    bool mIsCopyrightShown() const { return mIsCopyrightShown_; }

    // ActionSheetDelegate, AlertViewDelegate.
    void actionSheetClickedButtonAtIndex(platform::ActionSheet& sheet, int buttonIndex) override;
    void alertViewClickedButtonAtIndex(platform::AlertView& alert, int buttonIndex) override;

private:
    // The method on this screen, called only while the screen lives.
    std::function<void()> call(void (VKEditController::*method)());
    std::shared_ptr<VKPhoto> photo() const;
    static std::shared_ptr<platform::GLSharegroup> sharegroup();
    void performViewDidLoad();
    std::shared_ptr<VKImageManager> makeImageManager();
    void observeTools();
    // The rendered picture with the stamp when it is on: what the preview shows.
    std::optional<platform::Image> previewImage();
    void showEditImage();
    void closeEditOptions();
    // The fill flash and the crop need a manager; the preview's picture makes one when the photo
    // could not give one.
    void ensureImageManager();
    void pushTool(const std::shared_ptr<platform::ViewController>& tool);
    void presentFlipped(const std::shared_ptr<platform::ViewController>& screen);
    // Share and geotag show the library a thumbnail of the photo as it is now; one that carries
    // unsaved edits is put back from the medium file when the edits are dropped.
    void writeThumbnailFromEdits();
    void restoreStoredThumbnail(VKPhoto& record);
    // False, with nothing changed, when a picture cannot be made or a file cannot be written.
    bool writeEditedPhoto();
    void placePreviewAcross();
    void setupEditBottomBar();
    void setupNavigationBarItems();
    void setupSavingAnimation();

    std::shared_ptr<platform::View> mEditOptionsMenu_;
    std::shared_ptr<platform::View> mEditBottomBar_;
    std::shared_ptr<platform::Button> mEditOptionButton_;
    std::shared_ptr<platform::Button> mShareButton_;
    std::shared_ptr<platform::Button> mCameraButton_;
    std::shared_ptr<platform::Button> mResetButton_;
    std::shared_ptr<platform::Button> mCopyrightButton_;
    std::shared_ptr<platform::Button> mSaveButton_;
    std::shared_ptr<VKEditPreview> mImagePreview_;
    bool mIsCopyrightShown_ = false;
    std::int64_t mActivePhotoId_ = 0;
    std::shared_ptr<VKImageManager> mImageManager_;
    int mEditExitAction_ = 0;
    std::shared_ptr<platform::ImageView> mSavingIndicator_;
    std::shared_ptr<platform::ImageView> mSavingTextImageView_;
    std::shared_ptr<EAGLEditView> mGLEditView_;
    int mDeviceOrientation_ = 0;
    platform::AffineTransform mImagePreviewTransform_;
    platform::ModalTransitionStyle mOriginalViewModalStyle_ = platform::ModalTransitionStyle::CoverVertical;
    int mParentNavigator_ = VKEditParentBrowser;
    bool mIsCropApplied_ = false;
    bool mIsFlashApplied_ = false;
    bool mIsRotationApplied_ = false;
    std::shared_ptr<platform::Button> mBackButton_;
    bool mIsGoingBack_ = false;
    bool mThumbnailHasUnsavedEdits_ = false;
    std::vector<platform::NotificationToken> toolObservers_;
    std::optional<platform::NotificationToken> orientationObserver_;
    platform::DelayedCalls delayedCalls_;
};
