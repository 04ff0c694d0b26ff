/*
 * Runs the photo browser screen in one of three display modes, 0, 1 or 2, with the mode set before
 * the view loads. Mode 0 shows only unsaved media two per row, with save and trash. Mode 1 shows
 * everything four per row with a kind filter and tag search, and a tap opens a medium. Mode 2 is
 * pushed from mode 1, shares that screen's grid object and works on a selection with share, sync,
 * lock and trash. Each screen draws through one shared GL view that it takes over on appearing and
 * gives up, behind a snapshot, on disappearing. The toolbar's enabled state is recomputed from the
 * shared data source after every change to selection or content.
 */
#include "Classes/QuickRoll/QuickRollViewController.h"

#include "Classes/AppShell/PelmoAppDelegate.h"
#include "Classes/MediaBrowser/NXMediaBrowser.h"
#include "Classes/Model/ImageResize.h"
#include "Classes/Model/VKDataSource.h"
#include "Classes/Model/VKMediaBase.h"
#include "Classes/Model/VKPhoto.h"
#include "Classes/OpenGL/CTextureManager.h"
#include "Classes/OpenGL/EAGLView.h"
#include "Classes/OpenGL/NXMedia.h"
#include "Classes/OpenGL/NXMediaBrowserDataSource.h"
#include "Classes/QuickRoll/AlbumExport.h"
#include "Classes/QuickRoll/AlbumImport.h"
#include "Classes/QuickRoll/DeleteQuestion.h"
#include "Classes/QuickRoll/EditScreens.h"
#include "Classes/QuickRoll/LabelImage.h"
#include "Classes/QuickRoll/PasswordPanel.h"
#include "Classes/QuickRoll/QuickRollSlideViewController.h"
#include "Classes/QuickRoll/QuickRollToolbar.h"
#include "Classes/QuickRoll/SyncProgressOverlay.h"
#include "Classes/QuickRoll/WiFiFTPSharing.h"
#include "Classes/Settings/VKSettingValues.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Classes/Share/ShareViewController.h"
#include "Classes/VideoRecorder/Edit/VKVideoShareController.h"
#include "Classes/WebSearch/VKBingSearchViewController.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/LocalizedFormat.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Graphics/Font.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/BundleImages.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/SegmentedControl.h"
#include "Platform/UI/TextField.h"

namespace {

// Layout and timing values. barHeight plus filterHeight gives the grid's top offset when the
// filter is shown, and gridBottomOffset keeps the grid clear of the toolbar, whose height is also
// 62.
constexpr platform::Color titleBlue { 0, 0.89, 1.0, 1 };
constexpr double searchFade = 0.5;
constexpr double keyboardDelay = 0.6;
constexpr double gridBottomOffset = 62.0;
constexpr double barHeight = 43.0;
constexpr double filterHeight = 30.0;
constexpr double syncEndDelay = 0.5;
constexpr double saveDelay = 0.1;
constexpr double savingAnimationDuration = 0.8;
constexpr int savingFrames = 8;

// Makes a 40 by 40 custom button from bundle pictures. The highlighted and disabled pictures are
// optional and are skipped when null. The localized label becomes the accessibility label that
// people and tests use to find the button.
std::shared_ptr<platform::Button> barButton(
    const char* label, const char* normal, const char* glow, const char* disabled)
{
    auto button = platform::Button::create(platform::ButtonType::Custom, { 0, 0, 40, 40 });
    button->setImage(platform::BundleImages::named(normal), platform::ControlState::Normal);
    if (glow)
        button->setImage(platform::BundleImages::named(glow), platform::ControlState::Highlighted);
    if (disabled)
        button->setImage(platform::BundleImages::named(disabled), platform::ControlState::Disabled);
    button->setAccessibilityLabel(platform::localizedString(label));
    return button;
}

// Tolerates null because the toolbar leaves null any button that the current display mode does not
// have.
void setEnabled(const std::shared_ptr<platform::Button>& button, bool enabled)
{
    if (button)
        button->setEnabled(enabled);
}

}

// Clears every selection in the shared data source before building a screen, so each new screen,
// the options screen included, starts with nothing selected.
std::shared_ptr<QuickRollViewController> QuickRollViewController::create()
{
    NXMediaBrowserDataSource::sharedMediaBrowserDataSource()->resetSelectedStates();
    return std::shared_ptr<QuickRollViewController>(new QuickRollViewController());
}

QuickRollViewController::QuickRollViewController() = default;

// A mode 2 screen shares its grid with the screen that pushed it, so it must not unload the
// textures that screen still uses. Other modes unload only when the GL context can be made
// current.
QuickRollViewController::~QuickRollViewController()
{
    if (mDisplayMode_ == 2)
        return;
    auto glView = sharedGLView();
    if (glView && glView->activate())
        CTextureManager::sharedManager()->UnloadTextures();
}

// Fetches the GL view from the app delegate. Every screen draws through this one view, and it is
// null when there is no delegate.
std::shared_ptr<EAGLView> QuickRollViewController::sharedGLView()
{
    auto delegate = PelmoAppDelegate::appDelegate();
    return delegate ? delegate->mGLView() : nullptr;
}

std::shared_ptr<NXMediaBrowserDataSource> QuickRollViewController::list() const
{
    return NXMediaBrowserDataSource::sharedMediaBrowserDataSource();
}

// Wraps a member function as a control action. The closure holds only a weak reference, so buttons
// never keep the controller alive, and it does nothing once the controller is gone. Methods that
// take the sender receive it, and methods that take no argument are called without it.
template <typename Method> std::function<void(platform::Control&)> QuickRollViewController::action(Method method)
{
    return [weak = std::weak_ptr(std::static_pointer_cast<QuickRollViewController>(shared_from_this())), method](
               platform::Control& sender) {
        if (auto self = weak.lock()) {
            if constexpr (std::is_invocable_v<Method, QuickRollViewController&, platform::Control&>)
                ((*self).*method)(sender);
            else
                ((*self).*method)();
        }
    };
}

// Records the id and, when the store knows the medium, builds its thumbnail right away. An unknown
// id is still recorded.
void QuickRollViewController::preProcessPhoto(std::int64_t mediaId)
{
    processedMediaIds_.push_back(mediaId);
    if (auto media = VKDataSource::sharedDataSource()->getMediaforID(mediaId))
        media->generateThumbnail();
}

// Building the screen.

void QuickRollViewController::loadView()
{
    // The grid is created only when none was handed in through setMMediaBrowser. The options
    // screen receives its parent's grid this way and keeps that grid's scroll position and
    // textures.
    ViewController::loadView();
    if (!mMediaBrowser_) {
        mMediaBrowser_ = std::make_shared<NXMediaBrowser>();
        mMediaBrowser_->setMDataSource(list());
    }
    buildSearchBar();
    buildTitle();
    // Only modes 1 and 2 get the kind filter, which matches the larger top offset set in
    // configureGrid.
    if (mDisplayMode_ != 0)
        buildFilter();
}

void QuickRollViewController::buildSearchBar()
{
    // The search strip stays hidden at alpha 0 until doSearch fades it in. viewWillAppear restores
    // it when a search was on.
    mSearchBarView_ = platform::View::create({ 0, 0, 320, 44 });
    mSearchBarView_->setHidden(true);
    mSearchBarView_->setAlpha(0);
    mSearchBar_ = platform::SearchBar::create({ 0, 0, 260, 44 });
    mSearchBar_->setBarStyle(platform::BarStyle::Black);
    mSearchBar_->setTranslucent(true);
    mSearchBar_->setPlaceholder(platform::localizedString("Search Tags"));
    mSearchBar_->setShowsCancelButton(false);
    mSearchBar_->setDelegate(std::static_pointer_cast<QuickRollViewController>(shared_from_this()));
    // A separate cancel button sits beside the 260 point wide bar, because the bar's own cancel
    // button is turned off.
    auto cancel = barButton("Cancel Search", "CancelNew.png", nullptr, "CancelNewGrey.png");
    cancel->setFrame({ 262, 4, 56, 36 });
    cancel->addAction(action(&QuickRollViewController::cancelSearch), platform::ControlEvents::TouchUpInside);
    mSearchBarView_->setBackgroundColor(platform::Color { 0, 0, 0, 0.8 });
    mSearchBarView_->addSubview(mSearchBar_);
    mSearchBarView_->addSubview(cancel);
    view()->addSubview(mSearchBarView_);
}

void QuickRollViewController::buildTitle()
{
    // Mode 2 gets a narrower label and no text here, because validateToolBarButtons fills it with
    // the selected count. The other modes keep a fixed title.
    mTitleLabel_ = platform::Label::create({ 0, 0, mDisplayMode_ == 2 ? 120.0 : 150.0, 44 });
    mTitleLabel_->setTextColor(titleBlue);
    mTitleLabel_->setFont(platform::Font::named("Verdana", 18));
    mTitleLabel_->setAdjustsFontSizeToFitWidth(true);
    mTitleLabel_->setMinimumFontSize(14);
    mTitleLabel_->setBackgroundColor(std::nullopt);
    mTitleLabel_->setTextAlignment(platform::TextAlignment::Center);
    if (mDisplayMode_ != 2)
        mTitleLabel_->setText(platform::localizedString(mDisplayMode_ == 0 ? "Review Photos" : "Vudod Uviz"));
    navigationItem().titleView = mTitleLabel_;
    setTitle(mTitleLabel_->text());
}

void QuickRollViewController::buildFilter()
{
    // The zero counts are placeholders that updateOptionsControlTitles replaces. The segment index
    // is used directly as the data source's media type, so the order All, Photos, Videos must
    // match those type values.
    mSelectOptins_ = platform::SegmentedControl::create({ "All(0)", "Photos(0)", "Videos(0)" }, { -3, 44, 326, 30 });
    mSelectOptins_->setSegmentedControlStyle(platform::SegmentedControlStyle::Bar);
    mSelectOptins_->setTintColor(platform::Color::white(0.25));
    mSelectOptins_->setSelectedSegmentIndex(list()->mMediaType());
    mSelectOptins_->addAction(action(&QuickRollViewController::changeInOptions), platform::ControlEvents::ValueChanged);
    view()->addSubview(mSelectOptins_);
}

void QuickRollViewController::viewDidLoad()
{
    // The toolbar builds only the buttons the mode has. Every action is wrapped through action(),
    // so a tap after the controller is gone does nothing.
    view()->setBackgroundColor(platform::Color { 0, 0, 0, 1 });
    QuickRollToolbar::Actions actions;
    actions.save = action(&QuickRollViewController::savePhotos);
    actions.camera = action(&QuickRollViewController::goToCaptureView);
    actions.trash = action(&QuickRollViewController::trashPhotos);
    actions.options = action(&QuickRollViewController::showquickRollOptions);
    actions.wifiFTP = action(&QuickRollViewController::enableDisableWifiFTP);
    actions.photoAlbum = action(&QuickRollViewController::goToPhotoLibrary);
    actions.play = action(&QuickRollViewController::showSlideShow);
    actions.share = action(&QuickRollViewController::sharePhotos);
    actions.sync = action(&QuickRollViewController::syncPhotos);
    actions.lock = action(&QuickRollViewController::lockPhotos);
    toolbar_ = std::make_shared<QuickRollToolbar>(mDisplayMode_, view()->bounds(), actions);
    view()->addSubview(toolbar_->view());
    // The sharing helper is handed this controller. Its address alerts come back through
    // alertViewClickedButtonAtIndex by tag.
    sharing_ = std::make_shared<WiFiFTPSharing>(std::static_pointer_cast<QuickRollViewController>(shared_from_this()));
    buildNavigationButtons();
}

void QuickRollViewController::buildNavigationButtons()
{
    // Only modes 1 and 2 have search. On the left, mode 2 gets a button that pops back to the
    // previous screen and mode 1 gets web search. The system back button is hidden in every mode.
    if (mDisplayMode_ != 0) {
        mSearchButton_ = barButton("Search", "MagnifierBlue.png", "MagnifierBlueGlow.png", "MagnifierWhite.png");
        mSearchButton_->addAction(action(&QuickRollViewController::doSearch), platform::ControlEvents::TouchUpInside);
        navigationItem().rightBarButtonItem = platform::BarButtonItem::withCustomView(mSearchButton_);
    }
    if (mDisplayMode_ == 2) {
        mQuickRollButton_ = barButton("Vudod Uviz", "QuickRollButton.png", nullptr, "QuickRollButtonGrey.png");
        mQuickRollButton_->setFrame({ 0, 0, 60, 40 });
        mQuickRollButton_->addAction(action(&QuickRollViewController::goBack), platform::ControlEvents::TouchUpInside);
        navigationItem().leftBarButtonItem = platform::BarButtonItem::withCustomView(mQuickRollButton_);
    } else if (mDisplayMode_ == 1) {
        mBingButton_ = barButton("Web Search", "BingIcon.png", "BingIconGlow.png", nullptr);
        mBingButton_->addAction(action(&QuickRollViewController::bingSearch), platform::ControlEvents::TouchUpInside);
        navigationItem().leftBarButtonItem = platform::BarButtonItem::withCustomView(mBingButton_);
    }
    navigationItem().hidesBackButton = true;
}

// Appearing and disappearing.

void QuickRollViewController::viewWillAppear(bool)
{
    // Takes over the shared GL view. It clears any snapshot left in the layer by
    // coverWithSnapshot, inserts the GL view at index 0 so the bars and toolbar stay above it, and
    // makes this screen's grid its renderer.
    auto glView = sharedGLView();
    if (glView) {
        glView->activate();
        CTextureManager::sharedManager()->setMIsContextActive(true);
    }
    mNeedToReleaseTexture_ = true;
    view()->layer().setContents(std::nullopt);
    if (glView) {
        glView->setHidden(false);
        glView->setMIsWhiteColor(true);
        view()->insertSubviewAtIndex(glView, 0);
        glView->setFrame(view()->bounds());
        glView->setMRenderer(mMediaBrowser_);
        glView->startAnimation();
    }
    configureGrid();
    if (auto navigation = navigationController()) {
        navigation->setNavigationBarHidden(false, false);
        navigation->navigationBar().setBarStyle(platform::BarStyle::BlackTranslucent);
    }
    // Another screen may have changed the data source's media type. If the filter no longer
    // matches it, changeInOptions reloads for the new type; otherwise a plain reload refreshes
    // counts and buttons.
    if (mSelectOptins_ && mSelectOptins_->selectedSegmentIndex() != list()->mMediaType()) {
        mSelectOptins_->setSelectedSegmentIndex(list()->mMediaType());
        changeInOptions();
    } else {
        reloadAll();
    }
    // The tag keeps the black band from being added again on each appearance.
    if (!view()->viewWithTag(blackBandTag)) {
        auto band = platform::View::create({ 0, 0, view()->bounds().size.width, 20 });
        band->setBackgroundColor(platform::Color { 0, 0, 0, 1 });
        band->setTag(blackBandTag);
        view()->addSubview(band);
    }
    if (mSelectOptins_)
        view()->bringSubviewToFront(mSelectOptins_);
    view()->bringSubviewToFront(toolbar_->view());
    auto navigation = navigationController();
    // The search state may have been set by the screen above through setMSearchIsOn. Restoring it
    // here shows the strip with the stored tag in place of the navigation bar.
    if (mSearchIsOn_) {
        if (navigation)
            navigation->navigationBar().setAlpha(0);
        mSearchBar_->setText(list()->mTagString().value_or(""));
        mSearchBarView_->setHidden(false);
        mSearchBarView_->setAlpha(1);
        view()->bringSubviewToFront(mSearchBarView_);
    } else {
        if (navigation)
            navigation->navigationBar().setAlpha(1);
        mSearchBarView_->setHidden(true);
        mSearchBarView_->setAlpha(0);
    }
    std::weak_ptr<QuickRollViewController> weak = std::static_pointer_cast<QuickRollViewController>(shared_from_this());
    // The observer is added on each appearance and removed in viewWillDisappear, so only the
    // visible screen reloads when a background save completes.
    saveObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        BGSaveCompletedNotification, nullptr, [weak](const platform::Notification&) {
            if (auto self = weak.lock())
                self->backgroundSaveCompleted();
        });
}

void QuickRollViewController::configureGrid()
{
    // The top offset is 43 in mode 0 and 73 in the other modes to make room for the filter. Only
    // mode 1 taps open a medium; the other modes toggle selection. The data source is switched to
    // unsaved-only in mode 0, and that setting is shared by every screen.
    mMediaBrowser_->setMEventDelegate(std::static_pointer_cast<QuickRollViewController>(shared_from_this()));
    mMediaBrowser_->setMIsSelectionMode(mDisplayMode_ != 1);
    mMediaBrowser_->setMBrowserWidth(static_cast<float>(view()->bounds().size.width));
    mMediaBrowser_->setMBrowserHeight(static_cast<float>(view()->bounds().size.height));
    mMediaBrowser_->setMTopOffset(static_cast<float>(mDisplayMode_ == 0 ? barHeight : barHeight + filterHeight));
    mMediaBrowser_->setMBottomOffset(static_cast<float>(gridBottomOffset));
    list()->setMDisplayOnlyUnsavedMedias(mDisplayMode_ == 0);
    mMediaBrowser_->setMNumberOfThumnailsPerRow(mDisplayMode_ == 0 ? 2 : 4);
    mMediaBrowser_->scrollToPositionAnimated(mScrollOffset_, false);
}

// Binds the shared GL view to this grid again and restarts its animation once the transition has
// finished.
void QuickRollViewController::viewDidAppear(bool)
{
    if (auto glView = sharedGLView()) {
        glView->activate();
        glView->setMRenderer(mMediaBrowser_);
        glView->startAnimation();
    }
}

// Hands the search state to the first QuickRollViewController in the navigation stack, so
// returning screens keep the same search. The grid's scroll offset is saved so configureGrid can
// restore it.
void QuickRollViewController::viewWillDisappear(bool)
{
    auto glView = sharedGLView();
    if (glView)
        glView->activate();
    if (auto navigation = navigationController()) {
        navigation->navigationBar().setAlpha(1);
        for (const auto& screen : navigation->viewControllers()) {
            if (auto browser = std::dynamic_pointer_cast<QuickRollViewController>(screen)) {
                browser->setMSearchIsOn(mSearchIsOn_);
                break;
            }
        }
    }
    mScrollOffset_ = mMediaBrowser_->scrollOffset();
    // The snapshot is taken while the GL view is still attached, so the screen keeps its picture
    // after the live view is removed.
    coverWithSnapshot();
    // The view is released only while this grid is still its renderer, so a screen that has
    // already taken the shared view keeps it.
    if (glView && glView->mRenderer() == mMediaBrowser_) {
        glView->removeFromSuperview();
        glView->setMRenderer(nullptr);
        glView->stopAnimation();
    }
    saveObserver_.remove();
    // Left false when the options screen was pushed, because that screen keeps drawing with this
    // grid's textures.
    if (mNeedToReleaseTexture_)
        mMediaBrowser_->unloadTextures();
}

void QuickRollViewController::coverWithSnapshot()
{
    // Copies the GL view's current frame into this view's layer, but only while the GL view is
    // attached here. viewWillAppear clears the layer again.
    if (sharedGLView() && sharedGLView()->superview() == view())
        view()->layer().setContents(PelmoAppDelegate::imageFromGLView());
}

void QuickRollViewController::backgroundSaveCompleted()
{
    reloadAll();
}

void QuickRollViewController::reloadAll()
{
    // Thumbnails are reloaded first, then filter counts, then buttons, so the buttons reflect the
    // reloaded data.
    mMediaBrowser_->relaodThumbNails();
    updateOptionsControlTitles();
    validateToolBarButtons();
}

// The grid's events.

void QuickRollViewController::mediaClicked(const std::shared_ptr<NXMediaData>& media)
{
    // In the selecting modes, 0 and 2, a tap toggles the item's selection. In mode 1 it opens the
    // medium, but only once its image exists.
    if (mDisplayMode_ != 1) {
        list()->updateSelectedState(*media);
        validateToolBarButtons();
        return;
    }
    closeWifiFTPPanel();
    auto item = std::dynamic_pointer_cast<NXMedia>(media);
    if (item && item->mMedia() && item->mMedia()->isImageGenerated())
        showSingleMedium(media->index(), true);
}

void QuickRollViewController::didUIEvent()
{
    if (mSearchBar_)
        mSearchBar_->resignFirstResponder();
}

// Does nothing without a navigation controller. The index is narrowed to int for the slide screen.
void QuickRollViewController::showSingleMedium(long index, bool controlsShown)
{
    auto navigation = navigationController();
    if (!navigation)
        return;
    auto slide = QuickRollSlideViewController::initWithMediaIndex(static_cast<int>(index));
    slide->setMUIControlsShown(controlsShown);
    navigation->pushViewController(slide, true);
}

// Navigation.

void QuickRollViewController::closeWifiFTPPanel()
{
    if (sharing_)
        sharing_->closePanel();
}

void QuickRollViewController::showquickRollOptions(platform::Control&)
{
    closeWifiFTPPanel();
    // The grid is handed to the options screen, so this screen must keep its textures when it
    // disappears. The child also receives the current scroll offset and search state.
    mNeedToReleaseTexture_ = false;
    auto options = create();
    options->setMDisplayMode(2);
    options->setMScrollOffset(mMediaBrowser_->scrollOffset());
    options->setMSearchIsOn(mSearchIsOn_);
    options->setMMediaBrowser(mMediaBrowser_);
    if (auto navigation = navigationController())
        navigation->pushViewController(options, true);
}

void QuickRollViewController::goBack()
{
    if (auto navigation = navigationController())
        navigation->popViewController(true);
}

void QuickRollViewController::showSlideShow(platform::Control&)
{
    closeWifiFTPPanel();
    // The slideshow starts at the first medium with the viewer's controls hidden.
    showSingleMedium(0, false);
}

void QuickRollViewController::goToCaptureView(platform::Control&)
{
    // In burst review, leaving with unsaved photos first asks through an action sheet. The answer
    // arrives in actionSheetClickedButtonAtIndex.
    if (mDisplayMode_ == 0 && list()->hasAtleastOneUnsavedPhoto()) {
        auto sheet = platform::ActionSheet::create(platform::localizedString("Proceed without saving the photo(s)?"),
            std::static_pointer_cast<QuickRollViewController>(shared_from_this()), platform::localizedString("Cancel"),
            platform::localizedString("Proceed"));
        sheet->setActionSheetStyle(platform::ActionSheetStyle::BlackOpaque);
        sheet->showInView(view());
        return;
    }
    closeWifiFTPPanel();
    dismissBrowser();
}

// The screen that holds what this one presents: its navigation controller.
std::shared_ptr<platform::ViewController> QuickRollViewController::presenter()
{
    if (auto navigation = navigationController())
        return navigation;
    return shared_from_this();
}

// Dismisses through the navigation controller when there is one, so the whole modal stack closes.
void QuickRollViewController::dismissBrowser()
{
    if (auto navigation = navigationController())
        navigation->dismissModalViewController(true);
    else
        dismissModalViewController(true);
}

void QuickRollViewController::actionSheetClickedButtonAtIndex(platform::ActionSheet& sheet, int buttonIndex)
{
    // Matches on the localized title, not the index, so only "Proceed" discards the unsaved media
    // before leaving. Cancel leaves everything as it is.
    if (sheet.buttonTitleAtIndex(buttonIndex) != platform::localizedString("Proceed"))
        return;
    VKDataSource::sharedDataSource()->removeUnsavedMedias();
    dismissBrowser();
}

void QuickRollViewController::bingSearch()
{
    // The last search comes back as it was left; an archive that cannot be read starts afresh.
    std::shared_ptr<VKBingSearchViewController> search;
    const auto session = VKBingSearchViewController::bingSessionPath();
    if (std::filesystem::exists(session))
        if (auto archived = platform::PropertyList::readFile(session))
            search = VKBingSearchViewController::initWithCoder(*archived);
    if (!search)
        search = VKBingSearchViewController::initWithNibNameBundle();
    // The search screen is wrapped in its own navigation controller with the bar hidden and is
    // presented modally.
    auto navigation = platform::NavigationController::create(search);
    navigation->setNavigationBarHidden(true, false);
    presentModalViewController(navigation, true);
}

// The tag search.

void QuickRollViewController::doSearch()
{
    closeWifiFTPPanel();
    // The keyboard is raised after keyboardDelay, which is longer than the searchFade animation,
    // so it appears once the strip is visible.
    mSearchIsOn_ = true;
    mSearchBar_->setText(list()->mTagString().value_or(""));
    view()->bringSubviewToFront(mSearchBarView_);
    mSearchBarView_->setHidden(false);
    auto navigation = navigationController();
    platform::Animation::animate(searchFade, 0.0, [&] {
        mSearchBarView_->setAlpha(1);
        if (navigation)
            navigation->navigationBar().setAlpha(0);
    });
    delayedCalls_.after(keyboardDelay, [this] { mSearchBar_->becomeFirstResponder(); });
}

void QuickRollViewController::searchBarTextDidChange(platform::SearchBar&, const std::string& text)
{
    setSearchText(text);
}

void QuickRollViewController::searchBarSearchButtonClicked(platform::SearchBar& bar)
{
    bar.resignFirstResponder();
    setSearchText(bar.text());
}

void QuickRollViewController::setSearchText(const std::string& text)
{
    // An empty text clears the tag filter rather than storing an empty tag.
    list()->setMTagString(text.empty() ? std::nullopt : std::optional<std::string>(text));
    reloadAll();
}

void QuickRollViewController::cancelSearch()
{
    // The flag is cleared and the tag removed before the reload, so the counts and grid go back to
    // unfiltered.
    mSearchIsOn_ = false;
    list()->setMTagString(std::nullopt);
    reloadAll();
    mSearchBar_->resignFirstResponder();
    auto navigation = navigationController();
    platform::Animation::animate(searchFade, 0.0, [&] {
        mSearchBarView_->setAlpha(0);
        if (navigation)
            navigation->navigationBar().setAlpha(1);
    });
}

// The kind filter and the toolbar.

void QuickRollViewController::changeInOptions()
{
    // Titles are redrawn from the control's own selected index before the data source's media type
    // is changed to match it.
    closeWifiFTPPanel();
    updateOptionsControlTitles();
    list()->setMMediaType(mSelectOptins_->selectedSegmentIndex());
    mMediaBrowser_->relaodThumbNails();
    validateToolBarButtons();
}

void QuickRollViewController::updateOptionsControlTitles()
{
    if (!mSelectOptins_)
        return;
    // The tag narrows the counts only while search is on. For example, 5 photos and 3 videos give
    // "All(8)", "Photos(5)" and "Videos(3)".
    const auto tag = mSearchIsOn_ ? list()->mTagString() : std::nullopt;
    auto store = VKDataSource::sharedDataSource();
    const std::int64_t photos = store->getMediaCountWithTag(1, tag);
    const std::int64_t videos = store->getMediaCountWithTag(2, tag);
    filterTitles_ = { localizedFormat("All(%d)", { photos + videos }), localizedFormat("Photos(%d)", { photos }),
        localizedFormat("Videos(%d)", { videos }) };
    // The titles stay the segments' names; what is drawn is their pictures, the selected one blue.
    for (int segment = 0; segment < 3; ++segment) {
        const auto& title = filterTitles_[static_cast<std::size_t>(segment)];
        mSelectOptins_->setTitleForSegmentAtIndex(title, segment);
        const bool selected = segment == mSelectOptins_->selectedSegmentIndex();
        mSelectOptins_->setImageForSegmentAtIndex(
            imageFromLabel(title, selected ? titleBlue : platform::Color { 1, 1, 1, 1 }), segment);
    }
}

// Mode 0 enables save only when every photo is unsaved, and trash when anything is selected. Mode
// 1 enables the slideshow and WiFi/FTP only when there are photos. The rest applies to mode 2.
void QuickRollViewController::validateToolBarButtons()
{
    if (!toolbar_)
        return;
    auto media = list();
    const bool anySelected = media->hasAtleastOneSelectedMedia();
    switch (mDisplayMode_) {
    case 0:
        setEnabled(toolbar_->mSaveButton, media->allPhotosAreUnsaved());
        setEnabled(toolbar_->mTrashButton, anySelected);
        return;
    case 1:
        setEnabled(toolbar_->mSlideShow, media->numberOfPhotos() > 0);
        setEnabled(toolbar_->mWifiFTPShareButton, media->numberOfPhotos() > 0);
        return;
    default:
        break;
    }
    const bool anyLocked = media->hasAtleastOneSelectedLockedMedia();
    const bool anyUnlocked = media->hasAtleastOneSelectedUnlockedMedia();
    // An all-locked selection makes the lock button unlock, and an all-unlocked selection makes it
    // lock. A mixed or empty selection leaves mIsLock_ as it was, and the lock button is then
    // disabled.
    if (anySelected && !anyUnlocked)
        mIsLock_ = false;
    else if (anySelected && !anyLocked)
        mIsLock_ = true;
    setLockButtonImage();
    const bool oneVideo = media->numberOfSelectedMedias() == 1 && media->hasAtleastOnlyOneSelectedVideo();
    // Share needs a selection with nothing locked that is either all photos or exactly one video.
    // Sync and trash also refuse any locked item.
    setEnabled(toolbar_->mShareButton, anySelected && !anyLocked && (media->allSelectedMediasArePhotos() || oneVideo));
    setEnabled(toolbar_->mSynchButton, anySelected && !anyLocked);
    setEnabled(toolbar_->mTrashButton, anySelected && !anyLocked);
    setEnabled(toolbar_->mLockButton, anySelected && !(anyLocked && anyUnlocked));
    // The mode 2 title shows the selection count against the total, for example 3 selected of 12
    // reads "3 of 12".
    mTitleLabel_->setText(localizedFormat(
        "%d of %d", { std::int64_t { media->numberOfSelectedMedias() }, std::int64_t { media->numberOfPhotos() } }));
    setTitle(mTitleLabel_->text());
}

void QuickRollViewController::setLockButtonImage()
{
    if (toolbar_)
        toolbar_->setLockButtonImage(mIsLock_);
}

void QuickRollViewController::clearSelection()
{
    list()->resetSelectedStates();
    validateToolBarButtons();
}

// Blocking the screen while a long action runs.

void QuickRollViewController::startBlockingOperation()
{
    // Each call must be paired with stopBlockingOperation, because the application counts
    // ignored-interaction calls. The idle timer is also held off while the work runs.
    auto& application = platform::Application::shared();
    application.beginIgnoringInteractionEvents();
    application.setIdleTimerDisabled(true);
    if (auto glView = sharedGLView())
        glView->stopAnimation();
}

void QuickRollViewController::stopBlockingOperation()
{
    auto& application = platform::Application::shared();
    application.endIgnoringInteractionEvents();
    application.setIdleTimerDisabled(false);
    auto glView = sharedGLView();
    // Animation restarts only when this grid is still the GL view's renderer.
    if (glView && glView->mRenderer() == mMediaBrowser_)
        glView->startAnimation();
}

void QuickRollViewController::setSearchAndBackEnabled(bool enabled)
{
    setEnabled(mSearchButton_, enabled);
    setEnabled(mQuickRollButton_, enabled);
}

// Lock and unlock.

void QuickRollViewController::lockPhotos(platform::Control&)
{
    // Locking needs a password to exist. When mIsLock_ is false the selection is all locked, so
    // the button asks for the password to unlock instead.
    if (!PasswordPanel::isPasswordSet()) {
        PasswordPanel::showSetPasswordHint();
        return;
    }
    if (!mIsLock_) {
        putUnlockPasswordscreen();
        return;
    }
    // After locking, the flag flips and the selection is cleared, which recomputes the buttons.
    VKDataSource::sharedDataSource()->lockMediasInArrayWithState(list()->selectedPhotosIDs(), true);
    mIsLock_ = !mIsLock_;
    setLockButtonImage();
    clearSelection();
}

void QuickRollViewController::putUnlockPasswordscreen()
{
    // Search and photo-library import are disabled while the panel is up. cancelButtonPressed
    // enables them again.
    setEnabled(mSearchButton_, false);
    setEnabled(toolbar_->mGoToPhotoLibButton, false);
    // The panel is built once, placed 44 points down below the bar, and reused. Its callbacks hold
    // weak references to this screen.
    if (!passwordPanel_) {
        passwordPanel_ = std::make_shared<PasswordPanel>(view()->bounds(), barHeight + 1);
        std::weak_ptr<QuickRollViewController> weak = std::static_pointer_cast<QuickRollViewController>(
            shared_from_this());
        passwordPanel_->setActions(
            [weak] {
                if (auto self = weak.lock())
                    self->unlockButtonPressed();
            },
            [weak] {
                if (auto self = weak.lock())
                    self->cancelButtonPressed();
            });
    }
    passwordPanel_->showInView(view());
}

void QuickRollViewController::unlockButtonPressed()
{
    // A wrong password leaves the panel open. A correct one closes it through cancelButtonPressed
    // before the selected ids are unlocked.
    if (!passwordPanel_ || !passwordPanel_->checkPassword())
        return;
    cancelButtonPressed();
    VKDataSource::sharedDataSource()->lockMediasInArrayWithState(list()->selectedPhotosIDs(), false);
    mIsLock_ = !mIsLock_;
    setLockButtonImage();
    clearSelection();
}

void QuickRollViewController::cancelButtonPressed()
{
    setEnabled(mSearchButton_, true);
    setEnabled(toolbar_->mGoToPhotoLibButton, true);
    if (passwordPanel_)
        passwordPanel_->dismiss();
}

// Delete.

void QuickRollViewController::trashPhotos(platform::Control&)
{
    auto alert = platform::AlertView::create("", deleteQuestion(list()->selectedPhotos()),
        std::static_pointer_cast<QuickRollViewController>(shared_from_this()), platform::localizedString("Cancel"),
        { platform::localizedString("Delete") });
    // The tag routes the reply in alertViewClickedButtonAtIndex, which is shared with the sharing
    // helper's alerts.
    alert->setTag(deleteAlertTag);
    alert->show();
}

void QuickRollViewController::alertViewClickedButtonAtIndex(platform::AlertView& alert, int buttonIndex)
{
    switch (alert.tag()) {
    case deleteAlertTag:
        if (alert.buttonTitleAtIndex(buttonIndex) == platform::localizedString("Delete"))
            deleteSelected();
        break;
    // Any button on an FTP or WiFi address alert stops that kind of sharing.
    case WiFiFTPSharing::ftpAddressAlertTag:
        sharing_->stopFTPSharing();
        break;
    case WiFiFTPSharing::wifiAddressAlertTag:
        sharing_->stopWiFiSharing();
        break;
    default:
        break;
    }
}

void QuickRollViewController::deleteSelected()
{
    // The ids are captured once, so the store, the selection states and the textures all act on
    // the same set. Textures are released only when the GL context can be made current.
    const auto ids = list()->selectedPhotosIDs();
    VKDataSource::sharedDataSource()->deleteMediasInArray(ids);
    list()->deleteSelectedStates(ids);
    auto glView = sharedGLView();
    if (glView && glView->activate())
        mMediaBrowser_->releaseSelectedTextures();
    list()->resetSelectedStates();
    reloadAll();
    // Burst review closes itself once nothing is left to review.
    if (mDisplayMode_ == 0 && list()->numberOfPhotos() == 0)
        dismissBrowser();
}

// Export to the photo album.

void QuickRollViewController::syncPhotos(platform::Control&)
{
    // Exports the selection one item at a time, with a progress bar split evenly among the items.
    // For example, 4 items on a 200 point bar give 50 points each, with steps of 5 points
    // scheduled toward the first 50.
    auto selected = list()->selectedPhotos();
    if (selected.empty())
        return;
    const int count = static_cast<int>(selected.size());
    syncProgress_ = std::make_shared<SyncProgressOverlay>(view()->bounds());
    syncProgress_->showInView(view());
    mSyncProgressWidthPerMedia_ = static_cast<float>(syncProgress_->barWidth() / count);
    syncProgress_->setCount(1, count);
    // The count is 1-based and names the item being exported. syncFailed_ collects failures across
    // the whole run.
    mSyncCompletedPhotosCount_ = 1;
    syncFailed_ = false;
    startBlockingOperation();
    syncProgress_->scheduleProgressSteps(0.1 * mSyncProgressWidthPerMedia_, mSyncProgressWidthPerMedia_);
    syncPhotosWithPhotos(std::move(selected));
    setSearchAndBackEnabled(false);
}

// Exports the front item and continues in its completion, so exports run one after another. An
// empty list ends the run.
void QuickRollViewController::syncPhotosWithPhotos(std::vector<std::shared_ptr<VKMedia>> remaining)
{
    if (remaining.empty()) {
        endSync();
        return;
    }
    auto media = remaining.front();
    remaining.erase(remaining.begin());
    std::weak_ptr<QuickRollViewController> weak = std::static_pointer_cast<QuickRollViewController>(shared_from_this());
    AlbumExport::exportMedia(media, [weak, remaining = std::move(remaining)](bool exported) mutable {
        if (auto self = weak.lock())
            self->syncCompleted(std::move(remaining), exported);
    });
}

void QuickRollViewController::syncCompleted(std::vector<std::shared_ptr<VKMedia>> remaining, bool exported)
{
    // Once set, a failure stays set for the rest of the run.
    syncFailed_ = syncFailed_ || !exported;
    // After the last item, the bar is filled and endSync runs after syncEndDelay, so the full bar
    // is seen before it hides.
    if (remaining.empty()) {
        syncProgress_->setFillWidth(syncProgress_->barWidth());
        syncProgress_->cancelProgressSteps();
        syncCalls_.after(syncEndDelay, [this] { syncPhotosWithPhotos({}); });
        return;
    }
    // For example, with 4 items, the first completion leaves 3 remaining, so done is 2 and the
    // label reads 2 of 4. The bar fills to 50 and steps are scheduled toward 100.
    const int done = ++mSyncCompletedPhotosCount_;
    syncProgress_->setCount(done, done - 1 + static_cast<int>(remaining.size()));
    syncProgress_->setFillWidth((done - 1) * mSyncProgressWidthPerMedia_);
    syncProgress_->scheduleProgressSteps(0.1 * mSyncProgressWidthPerMedia_, done * mSyncProgressWidthPerMedia_);
    syncPhotosWithPhotos(std::move(remaining));
}

void QuickRollViewController::endSync()
{
    // The overlay is hidden and the screen unblocked before the reload. setSearchAndBackEnabled
    // undoes the disabling done in syncPhotos.
    mSyncProgressWidthPerMedia_ = 0;
    syncProgress_->hide();
    clearSelection();
    stopBlockingOperation();
    setSearchAndBackEnabled(true);
    reloadAll();
    // A refused write took its synced mark back; the user hears of it rather than finding out
    // in the album.
    if (syncFailed_)
        platform::AlertView::create("", platform::localizedString("Some media could not be saved to the photo album."),
            {}, platform::localizedString("OK"))
            ->show();
}

// Share.

void QuickRollViewController::sharePhotos(platform::Control&)
{
    // Does nothing without a selection. A single selected video goes to the video share screen;
    // anything else goes to the photo share screen.
    auto media = list();
    const auto ids = media->selectedPhotosIDs();
    if (ids.empty())
        return;
    std::shared_ptr<platform::ViewController> screen;
    if (ids.size() == 1 && media->hasAtleastOnlyOneSelectedVideo()) {
        auto videoShare = VKVideoShareController::create();
        videoShare->setMActivePhotoId(ids.front());
        screen = videoShare;
    } else {
        auto photoShare = ShareViewController::create();
        photoShare->sharePhotos(ids);
        screen = photoShare;
    }
    // The selection is cleared before the share screen is presented inside its own navigation
    // controller.
    clearSelection();
    presentModalViewController(platform::NavigationController::create(screen), true);
}

// Saving a burst.

void QuickRollViewController::savePhotos(platform::Control&)
{
    // The resizing runs on the main thread after saveDelay, so the indicator is shown and save and
    // trash are disabled before the screen blocks.
    setupSavingAnimation();
    mSavingIndicator_->setHidden(false);
    mSavingTextImageView_->setHidden(false);
    mSavingIndicator_->startAnimating();
    setEnabled(toolbar_->mSaveButton, false);
    setEnabled(toolbar_->mTrashButton, false);
    startBlockingOperation();
    delayedCalls_.after(saveDelay, [this] { savePhotosAfterDelay(); });
}

void QuickRollViewController::setupSavingAnimation()
{
    // Built once per screen. Loader frames missing from the bundle are skipped.
    if (mSavingIndicator_)
        return;
    std::vector<platform::Image> frames;
    for (int frame = 1; frame <= savingFrames; ++frame) {
        if (auto image = platform::BundleImages::named("Loader_" + std::to_string(frame) + ".png"))
            frames.push_back(*image);
    }
    const auto bounds = view()->bounds();
    // Centred on the view. For example, on 320 by 480 bounds the indicator sits at (140, 210) and
    // the text at (110, 254).
    mSavingIndicator_ = platform::ImageView::create(
        { { bounds.size.width / 2 - 20, bounds.size.height / 2 - 30 }, { 40, 40 } });
    mSavingIndicator_->setAnimationImages(std::move(frames));
    mSavingIndicator_->setAnimationDuration(savingAnimationDuration);
    mSavingIndicator_->setAccessibilityLabel("Saving");
    mSavingTextImageView_ = platform::ImageView::create(
        { { bounds.size.width / 2 - 50, bounds.size.height / 2 + 14 }, { 100, 20 } });
    mSavingTextImageView_->setImage(platform::BundleImages::named("SavingText.png"));
    view()->addSubview(mSavingIndicator_);
    view()->addSubview(mSavingTextImageView_);
}

void QuickRollViewController::savePhotosAfterDelay()
{
    // The swap camera setting read as 2, or resolution index 2, redraws the image at its own size.
    // Index 1 halves each side and index 0 quarters it. For example, 2048 by 1536 becomes 1024 by
    // 768 or 512 by 384. Any other index saves the image unchanged.
    const bool frontCamera = VKSettingValues::boundedInteger(VKSettingsKeys::SwapCameraMode) == 2;
    for (const auto& media : list()->selectedPhotos()) {
        // Items that are not photos, or have no original image, are skipped. A failed resize also
        // skips the item.
        auto photo = std::dynamic_pointer_cast<VKPhoto>(media);
        auto image = photo ? photo->mOriginialImage() : std::nullopt;
        if (!image)
            continue;
        const auto index = photo->getResolutionIndex();
        const auto size = image->size();
        std::optional<platform::Image> resized = image;
        if (frontCamera || index == 2)
            resized = resizedImageInterpolationQuality(*image, size, platform::InterpolationQuality::High);
        else if (index == 1 || index == 0) {
            const double share = index == 1 ? 0.5 : 0.25;
            resized = resizedImageInterpolationQuality(
                *image, { size.width * share, size.height * share }, platform::InterpolationQuality::High);
        }
        if (!resized)
            continue;
        // The one resized image replaces the in-memory original and is written as both the medium
        // and the original image.
        photo->setMOriginialImage(resized);
        photo->saveMediumImage(*resized);
        photo->saveOriginalImage(*resized);
    }
    // Undoes savePhotos' disabling and blocking, then clears the selection and reloads so saved
    // items drop out of the unsaved-only grid.
    setEnabled(toolbar_->mSaveButton, true);
    setEnabled(toolbar_->mTrashButton, true);
    stopBlockingOperation();
    mSavingIndicator_->setHidden(true);
    mSavingTextImageView_->setHidden(true);
    mSavingIndicator_->stopAnimating();
    clearSelection();
    reloadAll();
}

// Import from the photo album, and the screens media open in.

void QuickRollViewController::goToPhotoLibrary()
{
    closeWifiFTPPanel();
    // The picker offers both images and movies from the library, and its replies come back to this
    // screen as its delegate.
    auto picker = platform::ImagePickerController::create();
    picker->setSourceType(platform::ImagePickerSourceType::PhotoLibrary);
    picker->setMediaTypes({ std::string(platform::ImageMediaType), std::string(platform::MovieMediaType) });
    picker->setDelegate(std::static_pointer_cast<QuickRollViewController>(shared_from_this()));
    presentModalViewController(picker, true);
}

void QuickRollViewController::imagePickerControllerDidCancel(platform::ImagePickerController&)
{
    // Dismisses through presenter(), so the picker closes even when it was presented on the
    // navigation controller.
    presenter()->dismissModalViewController(true);
}

void QuickRollViewController::imagePickerControllerDidFinishPickingMediaWithInfo(
    platform::ImagePickerController&, const platform::MediaInfo& info)
{
    // A failed import shows an alert. A successful one goes straight to the edit screen with the
    // new id and its kind.
    const auto imported = AlbumImport::importPickedMedia(info);
    if (!imported) {
        platform::AlertView::create(platform::localizedString("Import Failed"), "", {}, platform::localizedString("OK"))
            ->show();
        return;
    }
    presentEditViewControllerWithPhoto(imported->mediaId, imported->isVideo);
}

void QuickRollViewController::presentEditViewControllerWithPhoto(std::int64_t mediaId, bool isVideo)
{
    // The GL view is covered with a snapshot and hidden while the edit screen is up. Any modal,
    // such as the picker, is dismissed without animation first so the edit screen can be presented
    // from here.
    coverWithSnapshot();
    if (auto glView = sharedGLView())
        glView->setHidden(true);
    if (presenter()->modalViewController())
        presenter()->dismissModalViewController(false);
    presentModalViewController(makeEditScreen(mediaId, isVideo), true);
}

// The WiFi/FTP panel.

void QuickRollViewController::enableDisableWifiFTP(platform::Control& sender)
{
    // The panel sits above the toolbar. For example, a view 480 points high places it at 418.
    sharing_->enableDisableWifiFTP(
        static_cast<platform::Button&>(sender), view(), view()->bounds().size.height - QuickRollToolbar::height);
}
