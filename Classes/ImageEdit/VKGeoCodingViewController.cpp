/*
 * Runs the geotag screen for one medium: it builds the map, the title bar and, when editing is
 * allowed, a bottom bar and a fading search panel, then keeps the stored place, the map region and
 * the single pin in step. A place comes from a name search or from the shared geotag service's
 * current location. Each change is written to the data source at once, and then the map is
 * re-centred and re-pinned. Buttons and delayed calls reach the screen through weak pointers, so
 * neither keeps a dismissed screen alive.
 */
#include "Classes/ImageEdit/VKGeoCodingViewController.h"

#include "Classes/AppShell/PelmoAppDelegate.h"
#include "Classes/ImageEdit/GeocodingService.h"
#include "Classes/ImageEdit/VKGeotagAnnotation.h"
#include "Classes/Model/ImageResize.h"
#include "Classes/Model/VKDataSource.h"
#include "Classes/Model/VKMediaBase.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Services/Reachability.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/BundleImages.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/MapView.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/PinAnnotationView.h"

#include <iterator>
#include <vector>

namespace {

// Width and height of the region shown around the place, in degrees.
constexpr double spanDegrees = 0.5;
constexpr double panelFade = 0.5;
// Longer than the panel fade, so the keyboard is asked for only once the search panel is fully
// shown.
constexpr double keyboardDelay = 0.6;
constexpr double thumbnailSide = 30.0;
const platform::Color barColour { 0.13, 0.13, 0.15, 1 };

std::string text(std::string_view key)
{
    return platform::localizedString(key);
}

// (-1, -1) is the stored value for "no place": deleteGeoTag writes it, and initWithPhotoID reads
// it as no geotag.
bool isNoPlace(VKCoordinate coordinate)
{
    return coordinate.latitude == -1.0 && coordinate.longitude == -1.0;
}

bool internetReachable()
{
    return platform::Reachability::shared().internetConnectionStatus() != platform::NetworkStatus::NotReachable;
}

// Animated fade of the search panel: alpha 1 shows it and 0 hides it, over panelFade seconds.
void fadePanel(platform::View& panel, double alpha)
{
    platform::Animation::beginAnimations("searchPanel");
    platform::Animation::setAnimationDuration(panelFade);
    platform::Animation::setAnimationCurve(platform::AnimationCurve::EaseIn);
    panel.setAlpha(alpha);
    platform::Animation::commitAnimations();
}

}

// The stored place is used when there is one; otherwise the map opens on the service's current
// location, and mIsGeoTagAdded_ stays false so that no pin is placed.
std::shared_ptr<VKGeoCodingViewController> VKGeoCodingViewController::initWithPhotoID(std::int64_t photoId)
{
    auto controller = std::make_shared<VKGeoCodingViewController>();
    controller->mPhotoID_ = photoId;
    auto service = VKGeoTagDelegate::sharedGeoTagDelegate();
    // The controller becomes the shared service's delegate, so location reports come to
    // currentLocationInfoRecieved; done clears this again.
    service->setDelegate(controller);
    auto [latitude, longitude] = VKDataSource::sharedDataSource()->getLocationForMedia(photoId);
    controller->mIsGeoTagAdded_ = !isNoPlace({ latitude, longitude });
    controller->mLocation_ = controller->mIsGeoTagAdded_ ? VKCoordinate { latitude, longitude }
                                                         : service->mCurrentLocation();
    return controller;
}

void VKGeoCodingViewController::loadView()
{
    // setMIsEditAllowed must be called before the view loads, because the layout depends on it.
    auto root = platform::View::create({ 0, 0, 320, 480 });
    root->setBackgroundColor(platform::Color { 0, 0, 0, 1 });
    setView(root);
    // The thumbnail view is made before the map, because pin views created for the map put it in
    // their callouts.
    generateThumbnailForPhoto();
    // Top bar 0–40. With editing, the map spans 40–440 and the bottom bar 440–480. Without
    // editing, the map runs to 480 and the bottom bar stays hidden.
    mMapView_ = platform::MapView::create({ 0, 40, 320, mIsEditAllowed_ ? 400.0 : 440.0 });
    mMapView_->setDelegate(self());
    root->addSubview(mMapView_);
    buildTopBar(*root);
    buildBottomBar(*root);
    mBottombarView_->setHidden(!mIsEditAllowed_);
    if (mIsEditAllowed_) {
        // The panel is added after both bars, so it is drawn above the top bar. At 44 points high
        // it covers the top bar's 40.
        setupSearchBar();
        enableDisableButtons();
    }
    mIsCurrentLocAsked_ = false;
    // A screen with no stored place keeps the map's own initial region.
    if (mIsGeoTagAdded_)
        updateRegion();
}

void VKGeoCodingViewController::viewDidAppear(bool)
{
    if (!internetReachable())
        showAlert(text("NETWORK_ALERT_BODY"));
}

void VKGeoCodingViewController::buildTopBar(platform::View& root)
{
    auto bar = platform::View::create({ 0, 0, 320, 40 });
    bar->setBackgroundColor(barColour);
    auto title = platform::Label::create({ 80, 0, 160, 40 });
    title->setBackgroundColor(std::nullopt);
    title->setText(text("Geotag"));
    title->setTextColor({ 1, 1, 1, 1 });
    title->setFont(platform::Font::boldSystemFont(18));
    title->setTextAlignment(platform::TextAlignment::Center);
    bar->addSubview(title);
    mDoneButton_ = barButton(text("Done"), &VKGeoCodingViewController::done, *bar, { 252, 5, 62, 30 });
    root.addSubview(bar);
}

void VKGeoCodingViewController::buildBottomBar(platform::View& root)
{
    mBottombarView_ = platform::View::create({ 0, 440, 320, 40 });
    mBottombarView_->setBackgroundColor(barColour);
    mSearchButton_ = barButton(text("Search"), &VKGeoCodingViewController::search, *mBottombarView_, { 6, 5, 70, 30 });
    mCurrentLocationButton_ = barButton(text("Current Location"), &VKGeoCodingViewController::displayCurrentLocation,
        *mBottombarView_, { 84, 5, 150, 30 });
    mDeleteButton_ = barButton(
        text("Delete"), &VKGeoCodingViewController::deleteGeoTag, *mBottombarView_, { 244, 5, 70, 30 });
    mCurrentLocationIndicator_ = platform::ActivityIndicatorView::create(platform::ActivityIndicatorViewStyle::White);
    mCurrentLocationIndicator_->setCenter({ 159, 20 });
    mBottombarView_->addSubview(mCurrentLocationIndicator_);
    root.addSubview(mBottombarView_);
}

// Creates a titled rounded button at `frame` in `bar`, with `action` run on touch-up.
std::shared_ptr<platform::Button> VKGeoCodingViewController::barButton(const std::string& title,
    void (VKGeoCodingViewController::*action)(), platform::View& bar, const platform::Rect& frame)
{
    auto button = platform::Button::create(platform::ButtonType::RoundedRect, frame);
    button->setTitle(title, platform::ControlState::Normal);
    wire(*button, action);
    bar.addSubview(button);
    return button;
}

void VKGeoCodingViewController::wire(platform::Button& button, void (VKGeoCodingViewController::*action)())
{
    // The action captures a weak pointer: the screen owns its buttons, so a strong capture would
    // keep it alive through its own views.
    button.addAction(
        [weak = std::weak_ptr(self()), action](platform::Control&) {
            if (auto screen = weak.lock())
                ((*screen).*action)();
        },
        platform::ControlEvents::TouchUpInside);
}

// Needs the controller to be owned by a shared_ptr, as initWithPhotoID makes it; otherwise
// shared_from_this fails.
std::shared_ptr<VKGeoCodingViewController> VKGeoCodingViewController::self()
{
    return std::static_pointer_cast<VKGeoCodingViewController>(shared_from_this());
}

void VKGeoCodingViewController::generateThumbnailForPhoto()
{
    mPhotoThumbnailView_ = platform::ImageView::create({ 0, 0, thumbnailSide, thumbnailSide });
    auto media = VKDataSource::sharedDataSource()->getMediaforID(mPhotoID_);
    // With no medium for the ID, the view stays empty and callouts show no picture.
    if (!media)
        return;
    auto full = rawThumbnailImage(media->getAbsouluteThumbnailPath());
    auto small = full ? resizedImageInterpolationQuality(
                     *full, { thumbnailSide, thumbnailSide }, platform::InterpolationQuality::High)
                      : std::nullopt;
    mPhotoThumbnailView_->setImage(small);
}

void VKGeoCodingViewController::setupSearchBar()
{
    auto cancelImage = platform::BundleImages::named("CancelNew.png");
    // The cancel image's width sets the layout; 30 is used when the image is missing.
    const double w = cancelImage ? cancelImage->size().width : 30.0;
    mSearchBarView_ = platform::View::create({ 0, 0, 320, 44 });
    // With w = 30: the search bar is 280 wide, the bar behind the button covers x 280–320, and the
    // cancel button sits at x 286, 30 wide.
    mSearchBar_ = platform::SearchBar::create({ 0, 0, 320 - (w + 10), 44 });
    mSearchBar_->setBarStyle(platform::BarStyle::Black);
    mSearchBar_->setPlaceholder(text("Search Place"));
    mSearchBar_->setDelegate(self());
    mSearchBar_->setShowsCancelButton(false);
    mSearchBarView_->addSubview(mSearchBar_);
    auto behind = platform::NavigationBar::create();
    behind->setFrame({ 320 - (w + 10), 0, w + 10, 44 });
    behind->setBarStyle(platform::BarStyle::Black);
    mSearchBarView_->addSubview(behind);
    auto cancelButton = platform::Button::create(platform::ButtonType::Custom, { 320 - (w + 4), 7, w, 30 });
    cancelButton->setImage(cancelImage, platform::ControlState::Normal);
    cancelButton->setImage(platform::BundleImages::named("CancelNewGrey.png"), platform::ControlState::Disabled);
    cancelButton->setAccessibilityLabel(text("Cancel"));
    wire(*cancelButton, &VKGeoCodingViewController::cancel);
    mSearchBarView_->addSubview(cancelButton);
    // Hidden until search fades it in.
    mSearchBarView_->setAlpha(0);
    view()->addSubview(mSearchBarView_);
}

void VKGeoCodingViewController::search()
{
    fadePanel(*mSearchBarView_, 1);
    // Done is hidden while the panel is up; cancel shows it again.
    mDoneButton_->setHidden(true);
    // The weak capture makes the call do nothing if the screen is gone before the delay ends.
    platform::RunLoop::main().postAfter(keyboardDelay, [weak = std::weak_ptr(self())] {
        if (auto screen = weak.lock())
            screen->mSearchBar_->becomeFirstResponder();
    });
}

void VKGeoCodingViewController::cancel()
{
    if (mSearchBar_->isFirstResponder())
        mSearchBar_->resignFirstResponder();
    fadePanel(*mSearchBarView_, 0);
    mDoneButton_->setHidden(false);
}

void VKGeoCodingViewController::searchBarSearchButtonClicked(platform::SearchBar& bar)
{
    // On success, the place is stored and shown. On failure, the message depends on reachability
    // at that moment.
    if (auto place = GeocodingService::searchPlace(bar.text())) {
        mLocation_ = *place;
        updateLocationToDatabase(*place);
        updateRegion();
    } else {
        showAlert(text(internetReachable() ? "Your location could not be determined." : "NETWORK_ALERT_BODY"));
    }
    // Runs on both paths, so the panel always closes after a search.
    cancel();
}

void VKGeoCodingViewController::updateLocationToDatabase(VKCoordinate coordinate)
{
    // Any stored coordinate sets the flag, even deleteGeoTag's (-1, -1) marker; deleteGeoTag
    // clears it afterwards.
    mIsGeoTagAdded_ = true;
    VKDataSource::sharedDataSource()->addLocationForMedia(coordinate.latitude, coordinate.longitude, mPhotoID_);
}

void VKGeoCodingViewController::updateRegion()
{
    // The region is centred on mLocation_ even without a geotag, but a pin is added only once a
    // place is stored.
    mMapView_->setRegion({ { mLocation_.latitude, mLocation_.longitude }, { spanDegrees, spanDegrees } }, true);
    if (mIsGeoTagAdded_)
        updateAnnotationLocation();
}

void VKGeoCodingViewController::updateAnnotationLocation()
{
    // A latitude of exactly 0 is taken for a position never fixed: the place is stored, unpinned.
    if (mLocation_.latitude == 0.0)
        return;
    // A pin already at this exact coordinate is kept. This avoids a new pin, its drop animation
    // and another address lookup.
    if (mPlacemark_
        && mPlacemark_->coordinate() == platform::MapCoordinate { mLocation_.latitude, mLocation_.longitude })
        return;
    placePin();
}

void VKGeoCodingViewController::placePin()
{
    // Only one pin is ever on the map: the old one is removed first.
    removePin();
    // Making the annotation starts the address lookup that gives the callout its title.
    mPlacemark_ = VKGeotagAnnotation::initWithCoordinate(mLocation_);
    mMapView_->addAnnotation(mPlacemark_);
    // The pin count changed, so the delete button is re-evaluated.
    enableDisableButtons();
}

void VKGeoCodingViewController::removePin()
{
    if (!mPlacemark_)
        return;
    mMapView_->removeAnnotation(mPlacemark_);
    mPlacemark_.reset();
}

std::shared_ptr<platform::PinAnnotationView> VKGeoCodingViewController::mapViewViewForAnnotation(
    platform::MapView&, const std::shared_ptr<platform::MapAnnotation>& annotation)
{
    // A new view is made for each annotation, and each one gets the same thumbnail view as its
    // right callout accessory.
    auto pin = platform::PinAnnotationView::create(annotation, "GeoTagLocation");
    pin->setPinColor(platform::PinAnnotationColor::Red);
    pin->setAnimatesDrop(true);
    pin->setCanShowCallout(true);
    pin->setUserInteractionEnabled(true);
    pin->setRightCalloutAccessoryView(mPhotoThumbnailView_);
    return pin;
}

void VKGeoCodingViewController::mapViewDidAddAnnotationViews(
    platform::MapView& map, const std::vector<std::shared_ptr<platform::PinAnnotationView>>&)
{
    // Selecting the last annotation opens its callout as soon as it is shown.
    if (mIsGeoTagAdded_ && !map.annotations().empty())
        map.selectAnnotation(map.annotations().back(), true);
}

void VKGeoCodingViewController::mapViewDidFinishLoadingMap(platform::MapView&)
{
    // Once the map has loaded, the pin is placed again if needed. updateAnnotationLocation skips
    // it when it is already there.
    if (mIsGeoTagAdded_)
        updateAnnotationLocation();
}

void VKGeoCodingViewController::displayCurrentLocation()
{
    mIsCurrentLocAsked_ = true;
    mSearchButton_->setEnabled(false);
    // The spinner is centred at (159, 20), the middle of this button's span of 84–234. It takes
    // the button's place while the button is hidden.
    mCurrentLocationButton_->setHidden(true);
    mCurrentLocationButton_->setEnabled(false);
    mDeleteButton_->setEnabled(false);
    mCurrentLocationIndicator_->startAnimating();
    // The result comes back through currentLocationInfoRecieved.
    if (auto appDelegate = PelmoAppDelegate::appDelegate())
        appDelegate->startGeoTagTimer();
}

void VKGeoCodingViewController::currentLocationInfoRecieved(bool received)
{
    // Reports that this screen did not ask for are dropped, so a report can neither store a place
    // nor restore controls the screen never disabled.
    if (!mIsCurrentLocAsked_)
        return;
    mIsCurrentLocAsked_ = false;
    if (received) {
        mLocation_ = VKGeoTagDelegate::sharedGeoTagDelegate()->mCurrentLocation();
        updateLocationToDatabase(mLocation_);
        // updateRegion may already pin the new place. Below, placePin still replaces that pin with
        // a fresh one after the controls come back.
        updateRegion();
    }
    controlsBack();
    if (received)
        placePin();
    enableDisableButtons();
}

void VKGeoCodingViewController::controlsBack()
{
    mCurrentLocationIndicator_->stopAnimating();
    mSearchButton_->setEnabled(true);
    mCurrentLocationButton_->setHidden(false);
    mCurrentLocationButton_->setEnabled(true);
    mDeleteButton_->setEnabled(true);
}

void VKGeoCodingViewController::deleteGeoTag()
{
    // The pin goes first. The (-1, -1) write sets mIsGeoTagAdded_, so the flag must be cleared
    // after it.
    removePin();
    updateLocationToDatabase({ -1.0, -1.0 });
    mIsGeoTagAdded_ = false;
    enableDisableButtons();
}

void VKGeoCodingViewController::enableDisableButtons()
{
    // The delete button is enabled only while a pin is on the map.
    if (mIsEditAllowed_ && mDeleteButton_)
        mDeleteButton_->setEnabled(!mMapView_->annotations().empty());
}

void VKGeoCodingViewController::showAlert(const std::string& message)
{
    auto alert = platform::AlertView::create("", message, {}, "", { text("OK") });
    alert->setTag(0);
    alert->show();
}

void VKGeoCodingViewController::done()
{
    // Both delegates are cleared before dismissal, so neither the shared service nor the map calls
    // back into a closed screen.
    VKGeoTagDelegate::sharedGeoTagDelegate()->setDelegate({});
    mMapView_->setDelegate({});
    dismissModalViewController(true);
}
