#include "App/StandInService.h"
#include "Classes/AppShell/PelmoAppDelegate.h"
#include "Classes/ImageEdit/GeocodingService.h"
#include "Classes/ImageEdit/VKGeoCodingViewController.h"
#include "Classes/ImageEdit/VKGeotagAnnotation.h"
#include "Classes/Model/MediaFixture.h"
#include "Classes/Model/VKPhoto.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Services/LocationManager.h"
#include "Platform/Services/Reachability.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/MapCalloutView.h"
#include "Platform/UI/MapView.h"
#include "Platform/UI/PinAnnotationView.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"
#include "Support/MainLoop.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using pelmo::test::runMainUntil;

namespace {

// The alert message expected whenever a search finds no place.
const std::string notFound = "Your location could not be determined.";

// The stand-in geocoding service, scripted by the test, and a photo with a thumbnail on a fresh
// home with the service's address set. The screen runs in a window as the editor shows it.
class GeotagScreenTest : public MediaFixture {
protected:
    static void SetUpTestSuite()
    {
        folder = std::make_unique<pelmo::test::ScratchFolder>();
        // A default answer is written before the service starts, so its script file exists from
        // the start.
        answer("602,0,0,0");
        service = StandInService::start("geocoder-standin.py",
            { "--script", (*folder / "answer.json").string(), "--log", (*folder / "requests.log").string() });
        ASSERT_TRUE(service);
    }

    static void TearDownTestSuite()
    {
        service.reset();
        folder.reset();
    }

    void SetUp() override
    {
        MediaFixture::SetUp();
        platform::AlertView::resetRecord();
        // Reachability is forced so that results do not depend on the host's network. One test
        // switches it to NotReachable.
        platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
        platform::UserDefaults::standard().setObjectForKey(
            platform::Value(service->address()), VKSettingsKeys::GeocodingServiceURL);
        std::ofstream(*folder / "requests.log", std::ios::trunc);
        // The thumbnail is what the read-only callout shows.
        photoId = store()->createAndAddPhoto(photo(64, 48));
        auto record = std::dynamic_pointer_cast<VKPhoto>(store()->getMediaforID(photoId));
        ASSERT_TRUE(record && record->saveThumbImage(photo(64, 48)));
    }

    void TearDown() override
    {
        // One test shortens the deadline, so it is restored here.
        GeocodingService::setDeadline(GeocodingService::defaultDeadline);
        platform::Reachability::shared().setOverride(std::nullopt);
        // Only the current-location test creates a delegate. Its thread must finish before the
        // screen and window go away.
        if (appDelegate) {
            appDelegate->stopGeoTagTimer();
            EXPECT_TRUE(runMainUntil([this] { return !appDelegate->mIsThreadActive(); }));
        }
        screen.reset();
        window.reset();
        platform::AlertView::resetRecord();
        platform::Application::reset();
        platform::RunLoop::resetMain();
    }

    // What the service answers from now on.
    static void answer(const std::string& body, int pad = 0, double delay = 0)
    {
        // Quotes and backslashes are escaped so the body fits inside a JSON string. For example,
        // "A" becomes \"A\". pad and delay are written as plain numbers.
        std::string escaped;
        for (char c : body)
            escaped += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
        std::ofstream(*folder / "answer.json", std::ios::trunc)
            << "{\"body\": \"" << escaped << "\", \"pad\": " << pad << ", \"delay\": " << delay << "}";
    }

    static std::vector<std::string> requests()
    {
        std::ifstream log(*folder / "requests.log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(log, line);)
            lines.push_back(line);
        return lines;
    }

    void open(bool editable)
    {
        // Each open makes a new controller and window, replacing any earlier ones. The edit flag
        // is set before view() builds the screen.
        screen = VKGeoCodingViewController::initWithPhotoID(photoId);
        screen->setMIsEditAllowed(editable);
        window = platform::Window::create({ 0, 0, 320, 480 });
        window->makeKeyAndVisible();
        window->addSubview(screen->view());
        window->layoutIfNeeded();
        // One pass of the main loop lets work posted during layout run.
        platform::RunLoop::main().runFor(0.0);
    }

    void tap(const std::shared_ptr<platform::View>& view)
    {
        auto bounds = view->bounds();
        // The tap goes to the view's centre, converted to window coordinates.
        window->tap(view->convertPointToView({ bounds.midX(), bounds.midY() }, nullptr));
    }

    // As a person searches: the search button, the field cleared and the name typed, return.
    void searchFor(const std::string& place)
    {
        tap(screen->mSearchButton());
        ASSERT_TRUE(runMainUntil([this] { return screen->mSearchBar()->isFirstResponder(); }));
        // The field is cleared first, so the typed name is the whole query.
        screen->mSearchBar()->setText("");
        screen->mSearchBar()->textField()->insertText(place);
        screen->mSearchBar()->textField()->pressReturn();
        platform::RunLoop::main().runFor(0.0);
        // Any alert the search raised is dismissed before the test goes on.
        pressOK();
    }

    static void pressOK()
    {
        for (const auto& alert : platform::AlertView::visibleAlerts())
            alert->pressButtonWithTitle("OK");
    }

    std::string storedPlace() const
    {
        // The result comes back as "latitude|longitude\n", for example "12.5|77.25\n".
        return sql("SELECT Latitude, Longitude FROM Photos WHERE ID=" + std::to_string(photoId));
    }

    static std::vector<std::string> alertMessages()
    {
        std::vector<std::string> messages;
        // shownAlerts keeps every alert since the last resetRecord, so messages from several
        // searches pile up in order.
        for (const auto& alert : platform::AlertView::shownAlerts())
            messages.push_back(alert->message());
        return messages;
    }

    static inline std::unique_ptr<pelmo::test::ScratchFolder> folder;
    static inline std::unique_ptr<StandInService> service;
    std::int64_t photoId = 0;
    std::shared_ptr<VKGeoCodingViewController> screen;
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<PelmoAppDelegate> appDelegate;
};

TEST_F(GeotagScreenTest, AFoundPlaceIsStoredAndPinnedAndEveryOtherAnswerStoresNothing)
{
    struct Case {
        std::string body;
        int pad;
        std::string stored;
    };
    // Only answers whose first field is 200 and whose third and fourth fields are numbers within
    // ±90 and ±180 are stored. A trailing extra field is accepted. A short answer, another first
    // field, non-numeric or trailing text, out-of-range values, nan and the padded answer all
    // store nothing.
    const Case cases[] = {
        { "200,8,12.5,77.25", 0, "12.5|77.25\n" },
        { "200,8,-33.8568,151.2153,extra", 0, "-33.8568|151.2153\n" },
        { "200,8,12.5", 0, "-1.0|-1.0\n" },
        { "602,8,12.5,77.25", 0, "-1.0|-1.0\n" },
        { "200,8,abc,77.25", 0, "-1.0|-1.0\n" },
        { "200,8,12.5x,77.25", 0, "-1.0|-1.0\n" },
        { "200,8,91,77.25", 0, "-1.0|-1.0\n" },
        { "200,8,12.5,181", 0, "-1.0|-1.0\n" },
        { "200,8,nan,77.25", 0, "-1.0|-1.0\n" },
        { "200,8,12.5,77.25,", 1 << 20, "-1.0|-1.0\n" },
    };
    // Each case stores -1, -1 first and clears the alert record, so it starts from no place.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        ASSERT_TRUE(store()->addLocationForMedia(-1, -1, photoId));
        platform::AlertView::resetRecord();
        answer(c.body, c.pad);
        open(true);
        searchFor("Somewhere");
        EXPECT_EQ(storedPlace(), c.stored);
        // A case counts as found exactly when something other than no place was stored.
        const bool found = c.stored != "-1.0|-1.0\n";
        EXPECT_EQ(screen->mMapView()->annotations().size(), found ? 1u : 0u);
        EXPECT_EQ(alertMessages(), found ? std::vector<std::string> {} : std::vector<std::string> { notFound });
        EXPECT_EQ(screen->mSearchBarView()->alpha(), 0.0) << "the panel closes either way";
        if (found) {
            // When found, the map is centred on mLocation and the pin sits on that centre.
            EXPECT_EQ(screen->mMapView()->centerCoordinate(),
                (platform::MapCoordinate { screen->mLocation().latitude, screen->mLocation().longitude }));
            EXPECT_EQ(screen->mMapView()->annotations()[0]->coordinate(), screen->mMapView()->centerCoordinate());
            EXPECT_TRUE(screen->mDeleteButton()->isEnabled());
        }
    }
}

TEST_F(GeotagScreenTest, ThePinsAddressSplitsAtTheFirstCommaAndBlank)
{
    struct Case {
        std::string body;
        std::string title;
        std::string subtitle;
    };
    // The address is the quoted third field. The title is what comes before the first comma
    // followed by a blank, and the subtitle is the rest. Without a blank after a comma there is no
    // split.
    const Case cases[] = {
        { "200,8,\"Main Street, Springfield, USA\",1,2", "Main Street", "Springfield, USA" },
        { "200,8,\"Main Street,Springfield,USA\",1,2", "Main Street,Springfield,USA", "" },
        { "200,8,\"Zürich\",1,2", "Zürich", "" },
        // No quote, or no closing quote: no address rather than whatever follows.
        { "200,8,Main Street, Springfield", "", "" },
        { "200,8,\"Main Street, Springfield,1,2", "", "" },
        { "602,8,\"Main Street, Springfield\",1,2", "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        answer(c.body);
        // Making the pin asks the service for its address, and that address gives title and
        // subtitle.
        auto pin = VKGeotagAnnotation::initWithCoordinate({ 12.5, 77.25 });
        EXPECT_EQ(pin->title(), c.title);
        EXPECT_EQ(pin->subtitle(), c.subtitle);
    }
    // The reverse lookup sends the coordinate with six decimals, in the form q=latitude,longitude.
    EXPECT_EQ(requests().back(), "GET /maps/geo?q=12.500000,77.250000&output=csv HTTP/1.1");
}

TEST_F(GeotagScreenTest, TypedTextCannotChangeTheQuery)
{
    open(true);
    for (const std::string name : { "New York", "A&output=xml", "C#D", "E+F", "Zürich", "" })
        searchFor(name);
    // Each name is percent-encoded, so &, =, # and + stay inside q and cannot add parameters. For
    // example, "A&output=xml" becomes A%26output%3Dxml, and Zürich is sent as its UTF-8 bytes. An
    // empty search still sends an empty q.
    EXPECT_EQ(requests(),
        (std::vector<std::string> {
            "GET /maps/geo?q=New%20York&output=csv HTTP/1.1",
            "GET /maps/geo?q=A%26output%3Dxml&output=csv HTTP/1.1",
            "GET /maps/geo?q=C%23D&output=csv HTTP/1.1",
            "GET /maps/geo?q=E%2BF&output=csv HTTP/1.1",
            "GET /maps/geo?q=Z%C3%BCrich&output=csv HTTP/1.1",
            "GET /maps/geo?q=&output=csv HTTP/1.1",
        }));
}

TEST_F(GeotagScreenTest, AStalledOrMissingServiceFailsWithTheAlertForTheNetworkState)
{
    // With a 1 second deadline and a 30 second delay, the search times out and reports the place
    // as not found.
    GeocodingService::setDeadline(1.0);
    answer("200,8,12.5,77.25", 0, 30);
    open(true);
    searchFor("Slow");
    EXPECT_EQ(alertMessages(), std::vector<std::string> { notFound });

    platform::AlertView::resetRecord();
    platform::UserDefaults::standard().setObjectForKey(
        platform::Value("http://127.0.0.1:1"), VKSettingsKeys::GeocodingServiceURL);
    // An unreachable port reports not found. With reachability at NotReachable, both following
    // searches give the network alert instead.
    searchFor("Unreachable");
    platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
    searchFor("Offline");
    platform::UserDefaults::standard().setObjectForKey(
        platform::Value("ftp://127.0.0.1/"), VKSettingsKeys::GeocodingServiceURL);
    searchFor("Not a web address");
    const auto offline = platform::localizedString("NETWORK_ALERT_BODY");
    EXPECT_EQ(alertMessages(), (std::vector<std::string> { notFound, offline, offline }));
    // None of the failures stored a place.
    EXPECT_EQ(storedPlace(), "-1.0|-1.0\n");
}

TEST_F(GeotagScreenTest, LatitudeZeroIsStoredWithoutAPinAndTheSamePlaceKeepsItsPin)
{
    answer("200,8,0,10");
    open(true);
    searchFor("On the equator");
    // Latitude 0 is stored, but no pin is shown for it.
    EXPECT_EQ(storedPlace(), "0.0|10.0\n");
    EXPECT_TRUE(screen->mMapView()->annotations().empty());

    answer("200,8,12.5,77.25");
    searchFor("Bangalore");
    ASSERT_EQ(screen->mMapView()->annotations().size(), 1u);
    auto first = screen->mPlacemark();
    platform::RunLoop::main().runFor(0.0); // the map reports its load
    searchFor("Bangalore");
    // Searching the same place again keeps the same placemark and pin, and its address is looked
    // up only once.
    EXPECT_EQ(screen->mPlacemark(), first);
    EXPECT_EQ(screen->mMapView()->annotations().size(), 1u);
    int addressLookups = 0;
    for (const auto& line : requests())
        addressLookups += line.find("q=12.500000,77.250000") != std::string::npos;
    EXPECT_EQ(addressLookups, 1);
}

TEST_F(GeotagScreenTest, DeletingStoresNoPlaceAndRemovesThePin)
{
    ASSERT_TRUE(store()->addLocationForMedia(12.5, 77.25, photoId));
    open(true);
    ASSERT_EQ(screen->mMapView()->annotations().size(), 1u);
    ASSERT_TRUE(screen->mDeleteButton()->isEnabled());
    tap(screen->mDeleteButton());
    // Deleting writes no place, removes the pin and turns the delete button and the added state
    // off.
    EXPECT_EQ(storedPlace(), "-1.0|-1.0\n");
    EXPECT_TRUE(screen->mMapView()->annotations().empty());
    EXPECT_FALSE(screen->mDeleteButton()->isEnabled());
    EXPECT_FALSE(screen->mIsGeoTagAdded());
}

TEST_F(GeotagScreenTest, ReadOnlyShowsThePinWithAddressAndThumbnailAndNoEditing)
{
    ASSERT_TRUE(store()->addLocationForMedia(39.7817, -89.6501, photoId));
    answer("200,8,\"Main Street, Springfield, USA\",39.7817,-89.6501");
    open(false);
    // Read-only mode hides the bottom bar, has no search panel and lets the map take the space
    // below the top 40 points.
    EXPECT_TRUE(screen->mBottombarView()->isHidden());
    EXPECT_FALSE(screen->mSearchBarView());
    EXPECT_EQ(screen->mMapView()->frame(), (platform::Rect { 0, 40, 320, 440 }));
    auto callout = screen->mMapView()->calloutView();
    ASSERT_TRUE(callout);
    // The callout splits the address the same way as the pin, and its accessory is the thumbnail
    // at 30 x 30.
    EXPECT_EQ(callout->titleLabel()->text(), "Main Street");
    EXPECT_EQ(callout->subtitleLabel()->text(), "Springfield, USA");
    auto thumbnail = std::dynamic_pointer_cast<platform::ImageView>(callout->accessory());
    ASSERT_TRUE(thumbnail && thumbnail->image());
    EXPECT_EQ(thumbnail->image()->size(), (platform::Size { 30, 30 }));

    // Another medium without a place shows the map alone.
    photoId = store()->createAndAddPhoto(photo(64, 48));
    open(false);
    EXPECT_TRUE(screen->mMapView()->annotations().empty());
    EXPECT_TRUE(screen->mBottombarView()->isHidden());
}

TEST_F(GeotagScreenTest, TheCurrentLocationIsStoredAndPinnedOrTheControlsComeBack)
{
    // The delegate is registered with the application for this test only, and TearDown stops its
    // work.
    appDelegate = PelmoAppDelegate::create();
    platform::Application::shared().setDelegate(appDelegate);
    answer("602,0,0,0");
    open(true);
    auto ask = [this] {
        // ask clears any earlier alert and taps the button. While the location is awaited, the
        // indicator spins, the button is hidden, search and delete are off, and exactly one
        // location update runs.
        pressOK();
        tap(screen->mCurrentLocationButton());
        EXPECT_TRUE(screen->mCurrentLocationIndicator()->isAnimating());
        EXPECT_TRUE(screen->mCurrentLocationButton()->isHidden());
        EXPECT_FALSE(screen->mSearchButton()->isEnabled());
        EXPECT_FALSE(screen->mDeleteButton()->isEnabled());
        ASSERT_TRUE(runMainUntil([] { return platform::LocationManager::updatingCount() == 1; }));
    };

    ask();
    platform::LocationError unknown;
    // A location error brings the controls back, stores nothing and shows the not-found alert.
    platform::LocationManager::feedError(unknown);
    ASSERT_TRUE(runMainUntil([this] { return !screen->mIsCurrentLocAsked(); }));
    EXPECT_FALSE(screen->mCurrentLocationIndicator()->isAnimating());
    EXPECT_FALSE(screen->mCurrentLocationButton()->isHidden());
    EXPECT_TRUE(screen->mSearchButton()->isEnabled());
    EXPECT_EQ(storedPlace(), "-1.0|-1.0\n");
    EXPECT_TRUE(runMainUntil([] { return alertMessages() == std::vector<std::string> { notFound }; }));

    ask();
    // A delivered location is stored, pinned at that coordinate and enables delete.
    platform::LocationManager::feedLocation({ 48.8566, 2.3522, 10.0, platform::Clock::now() });
    ASSERT_TRUE(runMainUntil([this] { return !screen->mIsCurrentLocAsked(); }));
    EXPECT_EQ(storedPlace(), "48.8566|2.3522\n");
    ASSERT_EQ(screen->mMapView()->annotations().size(), 1u);
    EXPECT_EQ(screen->mMapView()->annotations()[0]->coordinate(), (platform::MapCoordinate { 48.8566, 2.3522 }));
    EXPECT_TRUE(screen->mDeleteButton()->isEnabled());
    EXPECT_FALSE(screen->mCurrentLocationIndicator()->isAnimating());
}

}
