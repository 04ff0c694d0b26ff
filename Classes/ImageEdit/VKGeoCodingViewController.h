/*
 * Declares the geotag screen for one medium. It is the map's and search bar's delegate, and the
 * shared geotag service's controller delegate. It must be made with initWithPhotoID, which reads
 * the stored place. The editing flag must be set before its view loads. Its state is the shown
 * place, whether a geotag is stored, and whether a current-location request is pending.
 */
#pragma once

#include "Classes/Model/VKGeoTagControllerDelegate.h"
#include "Classes/Model/VKGeoTagDelegate.h"
#include "Platform/UI/MapViewDelegate.h"
#include "Platform/UI/SearchBar.h"
#include "Platform/UI/ViewController.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class ActivityIndicatorView;
class Button;
class Control;
class ImageView;
class MapView;
}

class VKGeotagAnnotation;

// The geotag screen: where a medium was taken, on a map with a red pin whose callout gives the
// place's address and the medium's thumbnail. With editing allowed (the editor, the video screen)
// the person sets the place by searching a name or by taking the current location, or deletes
// it; each change is stored with the medium at once. The browser opens it to look only.
class VKGeoCodingViewController : public platform::ViewController,
                                  public platform::SearchBarDelegate,
                                  public platform::MapViewDelegate,
                                  public VKGeoTagControllerDelegate {
public:
    // Registers the new screen with the shared geotag service and reads the medium's place from
    // the data source.
    static std::shared_ptr<VKGeoCodingViewController> initWithPhotoID(std::int64_t photoId);

    const std::shared_ptr<platform::MapView>& mMapView() const { return mMapView_; }
    const std::shared_ptr<platform::View>& mSearchBarView() const { return mSearchBarView_; }
    const std::shared_ptr<platform::SearchBar>& mSearchBar() const { return mSearchBar_; }
    const std::shared_ptr<VKGeotagAnnotation>& mPlacemark() const { return mPlacemark_; }
    const std::shared_ptr<platform::ImageView>& mPhotoThumbnailView() const { return mPhotoThumbnailView_; }
    const std::shared_ptr<platform::Button>& mDoneButton() const { return mDoneButton_; }
    const std::shared_ptr<platform::Button>& mDeleteButton() const { return mDeleteButton_; }
    const std::shared_ptr<platform::Button>& mSearchButton() const { return mSearchButton_; }
    const std::shared_ptr<platform::Button>& mCurrentLocationButton() const { return mCurrentLocationButton_; }
    const std::shared_ptr<platform::View>& mBottombarView() const { return mBottombarView_; }
    const std::shared_ptr<platform::ActivityIndicatorView>& mCurrentLocationIndicator() const
    {
        return mCurrentLocationIndicator_;
    }
    VKCoordinate mLocation() const { return mLocation_; }
    void setMLocation(VKCoordinate location) { mLocation_ = location; }
    std::int64_t mPhotoID() const { return mPhotoID_; }
    bool mIsEditAllowed() const { return mIsEditAllowed_; }
    // Read when the view loads; changing it afterwards does not rebuild the bars.
    void setMIsEditAllowed(bool allowed) { mIsEditAllowed_ = allowed; }
    bool mIsGeoTagAdded() const { return mIsGeoTagAdded_; }
    bool mIsCurrentLocAsked() const { return mIsCurrentLocAsked_; }

    void loadView() override;
    void viewDidAppear(bool animated) override;

    // The actions of the screen's controls.
    void done();
    void deleteGeoTag();
    void search();
    void cancel();
    void displayCurrentLocation();

    // Stores the coordinate for this medium and marks the geotag as added.
    void updateLocationToDatabase(VKCoordinate coordinate);
    void updateAnnotationLocation();
    // Enables the delete button only while the map holds a pin; it does nothing without editing.
    void enableDisableButtons();

    // Called by the geotag service. The result is handled only while mIsCurrentLocAsked_ is set.
    void currentLocationInfoRecieved(bool received) override;
    void updateRegion() override;
    void showAlert(const std::string& message) override;

    std::shared_ptr<platform::PinAnnotationView> mapViewViewForAnnotation(
        platform::MapView& map, const std::shared_ptr<platform::MapAnnotation>& annotation) override;
    void mapViewDidAddAnnotationViews(
        platform::MapView& map, const std::vector<std::shared_ptr<platform::PinAnnotationView>>& views) override;
    void mapViewDidFinishLoadingMap(platform::MapView& map) override;

    void searchBarSearchButtonClicked(platform::SearchBar& bar) override;

private:
    void generateThumbnailForPhoto();
    void setupSearchBar();
    void buildTopBar(platform::View& root);
    void buildBottomBar(platform::View& root);
    // A titled button at `frame` in `bar`, wired to `action`.
    std::shared_ptr<platform::Button> barButton(const std::string& title, void (VKGeoCodingViewController::*action)(),
        platform::View& bar, const platform::Rect& frame);
    void wire(platform::Button& button, void (VKGeoCodingViewController::*action)());
    // The controller as a shared_ptr; it requires shared ownership.
    std::shared_ptr<VKGeoCodingViewController> self();
    void placePin();
    void removePin();
    // Undoes what displayCurrentLocation did to the bottom bar's controls.
    void controlsBack();

    std::shared_ptr<platform::MapView> mMapView_;
    std::shared_ptr<platform::View> mSearchBarView_;
    std::shared_ptr<platform::SearchBar> mSearchBar_;
    // The single pin on the map, or null when none is shown.
    std::shared_ptr<VKGeotagAnnotation> mPlacemark_;
    // Shared by every pin view as its callout accessory.
    std::shared_ptr<platform::ImageView> mPhotoThumbnailView_;
    std::shared_ptr<platform::Button> mDoneButton_;
    std::shared_ptr<platform::Button> mDeleteButton_;
    std::shared_ptr<platform::Button> mSearchButton_;
    std::shared_ptr<platform::Button> mCurrentLocationButton_;
    // The place shown. Without a geotag it is the service's current location, and it is not
    // stored.
    VKCoordinate mLocation_;
    std::int64_t mPhotoID_ = 0;
    bool mIsEditAllowed_ = false;
    std::shared_ptr<platform::View> mBottombarView_;
    // Set by any store of a place and cleared by deleteGeoTag. Pins are placed only while it is
    // set.
    bool mIsGeoTagAdded_ = false;
    // True from the current-location request until its first report.
    bool mIsCurrentLocAsked_ = false;
    std::shared_ptr<platform::ActivityIndicatorView> mCurrentLocationIndicator_;
};
