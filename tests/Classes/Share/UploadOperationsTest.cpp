#include "Classes/Share/UploadQueueFixture.h"

#include "Classes/Flickr/NXFlickrManager.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Classes/Share/NXFacebookManager.h"
#include "Classes/Share/NXFacebookUploadOperation.h"
#include "Classes/Share/NXFlickrUploadOperation.h"
#include "Classes/Share/NXPicasaManager.h"
#include "Classes/Share/NXPicasaUploadOperation.h"
#include "Classes/Share/NXTwitterUploadOperation.h"
#include "Classes/Share/TwitterUploader/NXTwitterManager.h"
#include "Classes/Share/UploadRequestState.h"
#include "Clients/XMLNode.h"
#include "Platform/Foundation/HTTPTestServers.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Services/Reachability.h"
#include "Platform/UI/Application.h"
#include "Support/ExternalTools.h"
#include "Support/ServicesStandIn.h"

#include <cctype>
#include <cstdlib>

namespace {

using pelmo::test::runMainUntil;

TEST(UploadTexts, FacebookTagsAreAJSONListWhoseTextsAreEscaped)
{
    // Shared by both calls: the empty list must not call place, so the second call still starts at
    // 0.
    int next = 0;
    // Successive calls give 0, 40, 80, 20 (120 % 100). The first tag gets x 0 and y 40, and the
    // second gets x 80 and y 20.
    const auto place = [&] { return next++ * 40 % 100; };
    EXPECT_EQ(NXFacebookUploadOperation::tagListJSON({}, place), "[]");
    EXPECT_EQ(NXFacebookUploadOperation::tagListJSON({ "Holiday", "Say \"cheese\"\\\n" }, place),
        R"([{"x":"0","y":"40","tag_text":"Holiday"},{"x":"80","y":"20","tag_text":"Say \"cheese\"\\\u000a"}])");
}

TEST(UploadTexts, FlickrTagsAreSeparatedByBlanksAndATagWithABlankIsQuoted)
{
    // Only a tag with a blank is quoted, and inside quotes its double quotes become single ones.
    // "a,b" has no blank, so it stays bare.
    const struct {
        std::vector<std::string> tags;
        const char* list;
    } cases[] = {
        { {}, "" },
        { { "Holiday" }, "Holiday" },
        { { "Holiday", "New York", "Pets" }, "Holiday \"New York\" Pets" },
        { { "a,b", "say \"hi\"" }, "a,b \"say 'hi'\"" },
    };
    // Each expected list is compared with the text built from that case's tags.
    for (const auto& [tags, list] : cases)
        EXPECT_EQ(NXFlickrUploadOperation::prepareTagList(tags), list);
}

TEST(UploadTexts, APicasaPhotoWithoutAPlaceSendsNoPoint)
{
    // The point is printed with six decimals, latitude first.
    const auto placed = NXPicasaUploadOperation::photoEntryXML("t", "d", 5, std::pair { 48.5, 2.25 });
    EXPECT_NE(placed.find("<gml:pos>48.500000 2.250000</gml:pos>"), std::string::npos);
    // With no place there is no gml:pos element at all, not even an empty one.
    EXPECT_EQ(NXPicasaUploadOperation::photoEntryXML("a<b", "", 5, std::nullopt).find("gml:pos"), std::string::npos);
    // The XML parses only if the markup characters in the title were escaped.
    EXPECT_TRUE(XMLNode::parse(NXPicasaUploadOperation::photoEntryXML("a<b & \"c\"", "", 5, std::nullopt)));
    EXPECT_TRUE(XMLNode::parse(NXPicasaUploadOperation::tagEntryXML("R&D <2>")));
}

// Real jobs against the shared stand-in server; what they sent is read from its log.
class UploadOperationsTest : public UploadQueueFixture {
protected:
    void SetUp() override
    {
        UploadQueueFixture::SetUp();
        ASSERT_TRUE(servicesStandIn());
        // Forced to Wi-Fi so that no job takes the offline path unless a test sets it otherwise.
        platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
        // Provisional start of the log window; the tests move it past their sign-in requests.
        logStart = standInLogSize();
    }

    void TearDown() override
    {
        // Cleared before the fixture's teardown so the override does not reach the next test.
        platform::Reachability::shared().setOverride(std::nullopt);
        UploadQueueFixture::TearDown();
    }

    // A library photo with the given tags and, when given, a place.
    std::int64_t taggedPhoto(const std::vector<std::string>& tags, std::optional<std::pair<double, double>> place = {})
    {
        // One new library photo; its id is used for the tags and place below.
        const auto id = addPhotos(1).front();
        for (const auto& tag : tags) {
            // The tag is created first, and attaching it to the photo must then succeed.
            store()->addTagOnly(tag);
            EXPECT_TRUE(store()->addTagToMedia(tag, id));
        }
        if (place)
            store()->addLocationForMedia(place->first, place->second, id);
        return id;
    }

    // The stand-in's requests of a service since the test began, as "METHOD path verdict".
    std::vector<std::string> requestsOf(const std::string& service) const
    {
        std::vector<std::string> seen;
        // Only entries after logStart are read, so sign-ins and earlier tests don't appear.
        for (const auto& entry : standInLogSince(logStart)) {
            const auto* fields = entry.dictionary();
            // Entries that are not dictionaries, or that belong to another service, are skipped.
            if (!fields || fields->get("service").stringValue() != service)
                continue;
            seen.push_back(fields->get("method").stringValue() + " " + fields->get("path").stringValue() + " "
                + fields->get("verdict").stringValue());
        }
        return seen;
    }

    // Signs in as a person would. The login page is fetched with approval and not followed, and
    // its redirect target is handed to the app as an opened URL.
    static void signInToFlickr()
    {
        auto manager = NXFlickrManager::sharedManager();
        const auto page = manager->flickrContext()->loginURLForPermission("write");
        auto headers = pelmo::test::runProgram({ "curl", "-s", "-D", "-", "-o", "/dev/null", "--cacert",
                                                   servicesStandIn()->certificateAuthority(), page + "&approve=1" })
                           .value_or("");
        // "ocation: " matches the header whether it is spelled Location or location.
        const auto at = headers.find("ocation: ");
        ASSERT_NE(at, std::string::npos) << headers;
        // 9 is the length of "ocation: ". The value runs up to the header's carriage return.
        const auto answer = headers.substr(at + 9, headers.find('\r', at) - at - 9);
        // Called before the URL is opened, so the manager is waiting for an answer when it
        // arrives.
        manager->expectSignInAnswer();
        ASSERT_TRUE(manager->applicationHandleOpenURL(platform::Application::shared(), answer));
        // Waits up to 30 seconds for the manager to report itself logged in.
        ASSERT_TRUE(runMainUntil([&] { return manager->loginStatus(); }, 30));
        manager->setCanUpload(true);
    }

    // A Facebook call of the test's own, answered on the main loop.
    static std::optional<XMLNode> facebookCall(const std::string& method, FormParameters params)
    {
        // Keeps the parsed answer or a failure flag. Either one ends the wait below.
        struct Answer : FBRequestDelegate {
            void requestDidLoad(FBRequest&, const XMLNode& answer) override { result = answer; }
            void requestDidFailWithError(FBRequest&, const FBError&) override { failed = true; }
            std::optional<XMLNode> result;
            bool failed = false;
        };
        auto answer = std::make_shared<Answer>();
        auto request = FBRequest::requestWithSession(NXFacebookManager::sharedManager()->session(), answer);
        request->callParams(method, std::move(params));
        // The wait's outcome is not checked: on failure or timeout result stays empty and the
        // caller's assert catches it.
        runMainUntil([&] { return answer->result || answer->failed; }, 30);
        return answer->result;
    }

    // The login dialog's three steps: a token, the person's approval on the service's page, and
    // the session for the token.
    static void signInToFacebook()
    {
        auto manager = NXFacebookManager::sharedManager();
        // Sets up the session with no delegate; only the manager's state is used.
        manager->initFacebookSessionWithDelegate({});
        const auto token = facebookCall("facebook.auth.createToken", {});
        ASSERT_TRUE(token);
        // Opening the login page with the token approves it, which getSession below needs.
        ASSERT_TRUE(pelmo::test::runProgram(
            { "curl", "-s", "-o", "/dev/null", "--cacert", servicesStandIn()->certificateAuthority(),
                manager->session()->webURL() + "/login.php?login=1&api_key=" + manager->session()->apiKey()
                    + "&auth_token=" + token->text() }));
        const auto session = facebookCall("facebook.auth.getSession", { { "auth_token", token->text() } });
        ASSERT_TRUE(session);
        // Taken just before the session begins, so the wait below can see the user-name request
        // that beginSession sets off.
        const auto before = standInLogSize();
        // A missing uid or expiry becomes "0" and so 0.
        manager->session()->beginSession(session->valueForKeyPath("session_key").value_or(""),
            session->valueForKeyPath("secret").value_or(""),
            std::atoll(session->valueForKeyPath("uid").value_or("0").c_str()),
            std::atoll(session->valueForKeyPath("expires").value_or("0").c_str()));
        ASSERT_TRUE(manager->canUploadToFacebook());
        // The user's name, asked for once signed in, is not one of the upload's calls.
        ASSERT_TRUE(runMainUntil([&] { return standInLogSize() > before; }, 30));
        manager->setCanUpload(true);
    }

    // A do-nothing delegate, only there to satisfy doLoginWithDelegate.
    class PicasaListener : public NXPicasaManagerDelegate {
    public:
        void picasaDidLogin() override { }
    };

    static void signInToPicasa()
    {
        auto manager = NXPicasaManager::sharedManager();
        manager->setUserID("alice@example.org");
        manager->setPassword("secret");
        auto listener = std::make_shared<PicasaListener>();
        manager->doLoginWithDelegate(listener);
        // Login alone is not enough: the manager must also have chosen an album to upload into.
        ASSERT_TRUE(runMainUntil([&] { return manager->loginStatus() && manager->albumToUpload(); }, 30));
        manager->setCanUpload(true);
    }

    // Log size at which requestsOf starts reading.
    std::size_t logStart = 0;
};

TEST_F(UploadOperationsTest, FlickrUploadsThenSetsTheTextThenThePlaceAndEndsOnce)
{
    signInToFlickr();
    // Two tags and a place. The unplaced photo below still has its text set, which makes two
    // property calls but only one place call.
    const auto placed = taggedPhoto({ "Holiday", "New York" }, std::pair { 48.85, 2.35 });
    const auto unplaced = taggedPhoto({});
    // Moved past the sign-in requests, so only the uploads are counted.
    logStart = standInLogSize();
    queue->uploadImagesWithDelegate({ placed, unplaced }, nullptr);
    ASSERT_TRUE(waitFor("end", 2));
    // Gives late answers time to arrive, so an extra end would be counted.
    linger();
    EXPECT_EQ(delegate->count("end"), 2) << "follow-up answers end nothing more";
    EXPECT_EQ(delegate->count("error"), 0);
    auto requests = requestsOf("flickr");
    // Sorted because the two jobs' requests can interleave in any order.
    std::sort(requests.begin(), requests.end());
    EXPECT_EQ(requests,
        (std::vector<std::string> { "POST /flickr/services/rest/ ok", "POST /flickr/services/rest/ ok",
            "POST /flickr/services/rest/ ok", "POST /flickr/services/upload/ ok", "POST /flickr/services/upload/ ok" }))
        << "two uploads, two texts, one place";
}

TEST_F(UploadOperationsTest, PicasaSendsThePhotoThenItsTagsLastFirst)
{
    signInToPicasa();
    const auto photo = taggedPhoto({ "Alpha", "Beta", "Gamma" });
    logStart = standInLogSize();
    queue->uploadImagesWithDelegate({ photo }, nullptr);
    ASSERT_TRUE(waitFor("end"));
    const auto requests = requestsOf("picasa");
    // One photo and three tags.
    ASSERT_EQ(requests.size(), 4u);
    for (const auto& request : requests)
        EXPECT_TRUE(request.starts_with("POST ") && request.ends_with(" ok")) << request;

    // The tags as the service keeps them, in the order they came.
    auto manager = NXPicasaManager::sharedManager();
    // Drops "POST " (5 characters) and " ok" (3), which leaves the path of the last request, the
    // photo's tag feed.
    const auto feed = requests.back().substr(5, requests.back().size() - 8);
    // The feed is read with the manager's own token, so the result shows what the service stored.
    const auto answer = pelmo::test::runProgram({ "curl", "-s", "--cacert", servicesStandIn()->certificateAuthority(),
        "-H", "Authorization: GoogleLogin auth=" + manager->googlePhotosService()->authToken(),
        servicesStandIn()->address() + feed });
    auto root = XMLNode::parse(answer.value_or(""));
    ASSERT_TRUE(root);
    std::vector<std::string> tags;
    for (const auto* entry : root->childrenNamed("entry"))
        tags.push_back(entry->child("title")->text());
    // Sent last first, so the feed, which keeps arrival order, lists them in reverse.
    EXPECT_EQ(tags, (std::vector<std::string> { "Gamma", "Beta", "Alpha" }));
}

// A tagged photo goes up, then its tags for the photo the service named; an untagged one goes up
// alone. Each ends once, after its last answer.
TEST_F(UploadOperationsTest, FacebookUploadsThePhotoThenItsTagsAndEndsOnce)
{
    signInToFacebook();
    const auto tagged = taggedPhoto({ "Holiday", "Say \"cheese\"" });
    const auto untagged = taggedPhoto({});
    // Moved past the sign-in requests and the user-name call.
    logStart = standInLogSize();
    queue->uploadImagesWithDelegate({ tagged, untagged }, nullptr);
    ASSERT_TRUE(waitFor("end", 2));
    linger();
    EXPECT_EQ(delegate->count("end"), 2);
    EXPECT_EQ(delegate->count("error"), 0);
    // Only the tagged photo adds a second call, which carries all its tags in one list.
    EXPECT_EQ(requestsOf("facebook"),
        (std::vector<std::string> { "POST /facebook/api/restserver.php ok", "POST /facebook/api/restserver.php ok",
            "POST /facebook/api/restserver.php ok" }))
        << "two uploads and one list of tags, each taken by the service";
}

// Flickr's code 7 is a failure like any other: the job that hears it ends the request, which
// would otherwise never end.
TEST_F(UploadOperationsTest, AFailedAnswerIsReportedWithTheServiceAndStopsTheRequest)
{
    signInToFlickr();
    // Both codes go through the same failure path.
    for (const char* code : { "6", "7" }) {
        SCOPED_TRACE(code);
        // Cleared so that each code's events are checked on their own.
        delegate->events.clear();
        // The first round's cancellation would otherwise stop the second round's request before it
        // starts.
        queue->setIsUploadCancelled(false);
        ASSERT_TRUE(servicesStandIn()->fail("flickr", code));
        // Two jobs, but the request is stopped after the first failure, so only one error is
        // expected.
        queue->uploadImagesWithDelegate({ taggedPhoto({}), taggedPhoto({}) }, nullptr);
        ASSERT_TRUE(waitFor("cancel"));
        linger();
        EXPECT_EQ(delegate->count("error"), 1);
        EXPECT_EQ(delegate->events.front(), "start");
        EXPECT_NE(std::find(delegate->events.begin(), delegate->events.end(), std::string("error 2 ") + code),
            delegate->events.end());
    }
}

TEST_F(UploadOperationsTest, ATwitterJobWithoutANetworkFailsAtOnceWithMachCodeOne)
{
    // Overrides the fixture's Wi-Fi setting for this test only; TearDown clears it.
    platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
    NXTwitterManager::sharedManager()->setCanUpload(true);
    queue->uploadImagesWithDelegate({ taggedPhoto({}) }, nullptr);
    ASSERT_TRUE(waitFor("cancel"));
    // The exact sequence: nothing comes between the failure and the cancellation.
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "start", "error 1 1", "cancel" }));
    // The job fails before sending anything.
    EXPECT_TRUE(requestsOf("twitter").empty());
}

}

namespace {

// A photo that is upright goes to Facebook as it is, even beyond the job's 720-point bounds,
// which only a photo on its side is redrawn into. (The library stores every photo upright, so
// that other branch is not reached from it.)
TEST_F(UploadOperationsTest, AnUprightPhotoIsNotRedrawn)
{
    // Makes the protected constructor and prepareData callable from the test.
    class Exposed : public NXFacebookUploadOperation {
    public:
        using NXFacebookUploadOperation::NXFacebookUploadOperation;
        using NXFacebookUploadOperation::prepareData;
    };
    // Both sides exceed 720, so a redraw would change the size.
    const auto image = photo(1000, 800);
    const auto id = store()->createAndAddPhoto(image);
    auto record = std::dynamic_pointer_cast<VKPhoto>(store()->getMediaforID(id));
    // The record must exist and its original must be saved before the job is built.
    ASSERT_TRUE(record && record->saveOriginalImage(image));
    Exposed job(id, {}, "", queue);
    const auto jpeg = job.prepareData();
    ASSERT_TRUE(jpeg);
    // The JPEG is decoded again so that its pixel size can be compared with the source.
    const auto sent = platform::Image::fromData(*jpeg);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->pixelWidth(), 1000);
    EXPECT_EQ(sent->pixelHeight(), 800);
}

// The first failure of a request stops it on the failing job's thread, and each job's stop runs
// there too: the Twitter photo's upload is cancelled at once, however busy the Twitter job's own
// thread is (here nothing turns it), so that no status update follows the failure.
TEST_F(UploadOperationsTest, AnotherJobsFailureStopsTheTwitterUploadOnTheFailingThread)
{
    // Opens sendRequest so that the upload can be started without the queue.
    class Exposed : public NXTwitterUploadOperation {
    public:
        using NXTwitterUploadOperation::NXTwitterUploadOperation;
        using NXTwitterUploadOperation::sendRequest;
    };
    // Atomic because the server handler sets these flags on its own thread while the main loop
    // reads them.
    std::atomic<bool> receiving = false;
    std::atomic<bool> closed = false;
    // Reads the request head, then drains the body until the client closes the connection. Only
    // then does it set closed.
    pelmo::test::ScriptedServer twitPic([&](asio::ip::tcp::socket& socket, int) {
        pelmo::test::readHead(socket);
        receiving = true;
        std::array<char, 4096> buffer;
        std::error_code error;
        while (!error)
            socket.read_some(asio::buffer(buffer), error);
        closed = true;
    });
    auto& defaults = platform::UserDefaults::standard();
    // Transient, so the local server's address is not kept among the saved settings.
    defaults.setTransientObjectForKey(
        platform::Value("http://127.0.0.1:" + std::to_string(twitPic.port())), VKSettingsKeys::TwitPicAPIURL);
    // The job needs an access token in settings before it can send.
    defaults.setObjectForKey(platform::Value("oauth_token=a&oauth_token_secret=b"), VKSettingsKeys::TAT);
    auto request = std::make_shared<UploadRequestState>(false);
    // The Twitter job shares the request with the Facebook failure below.
    Exposed job(taggedPhoto({}), "A photo", queue);
    job.setRequest(request);
    // A 20000-byte body, so the upload is still running when the failure arrives.
    job.sendRequest(platform::Data(20000, 0xAB));
    // The failure is only sent once the server has begun reading the upload.
    ASSERT_TRUE(runMainUntil([&] { return receiving.load(); }, 30));

    // A Facebook job's failure on the same request must close the Twitter connection.
    queue->uploadErrorOccuredFor(NXUploadServiceFacebook, request, { "Facebook", 321, "album full" });
    EXPECT_TRUE(runMainUntil([&] { return closed.load(); }, 30)) << "the upload went on after the failure";
}

// An answer that comes after the request stopped goes no further: no next step, no end or failure
// of the job's own; the job's loop ends it with a cancellation.
TEST_F(UploadOperationsTest, AnAnswerAfterTheStopGoesNoFurther)
{
    const auto photo = taggedPhoto({});
    const auto tagged = taggedPhoto({ "Holiday" });
    // One answer holds both a photoid and a pid, so it serves as an upload answer for every
    // service here.
    const auto uploadAnswer = XMLNode::parse("<rsp><photoid>5</photoid><pid>5</pid></rsp>");
    ASSERT_TRUE(uploadAnswer);
    using Request = std::shared_ptr<UploadRequestState>;
    // Flickr's calls share one request, whose step tells what the job sent last.
    const auto flickrAnswer = [&](std::string_view step, const Request& request) {
        NXFlickrUploadOperation job(photo, {}, { NXFlickrManager::sharedManager()->flickrContext() }, queue);
        job.setRequest(request);
        job.flickrRequest()->setSessionInfo(std::string(step));
        job.requestDidComplete(*job.flickrRequest(), *uploadAnswer);
        return job.flickrRequest()->sessionInfo();
    };
    // lastStep is the step that must still be set after the late answer. For Facebook and Picasa
    // nothing is read back, so it is empty.
    struct Case {
        const char* answer;
        std::function<std::string(const Request&)> late;
        std::string_view lastStep;
    };
    const std::vector<Case> cases = {
        { "Facebook's upload",
            [&](const Request& request) {
                NXFacebookUploadOperation job(photo, {}, "", queue);
                job.setRequest(request);
                // A fresh request object with no delegate stands in for the answering one.
                job.requestDidLoad(*FBRequest::requestWithDelegate({}), *uploadAnswer);
                return std::string();
            },
            "" },
        { "Flickr's upload",
            [&](const Request& request) { return flickrAnswer(NXFlickrUploadOperation::kUploadImageStep, request); },
            NXFlickrUploadOperation::kUploadImageStep },
        { "Flickr's text",
            [&](const Request& request) {
                return flickrAnswer(NXFlickrUploadOperation::kSetImagePropertiesStep, request);
            },
            NXFlickrUploadOperation::kSetImagePropertiesStep },
        { "Picasa's photo",
            [&](const Request& request) {
                NXPicasaUploadOperation job(tagged, { "Holiday" }, {}, queue);
                job.setRequest(request);
                // A success with no error for a tagged photo, which would otherwise lead on to
                // sending its tags.
                job.addPhotoTicketFinishedWithEntryError(GDataEntry {}, std::nullopt);
                return std::string();
            },
            "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // A request counted as started once. The count staying at 1 shows that the job reported
        // neither an end nor a failure.
        auto request = std::make_shared<UploadRequestState>(true);
        request->countStart();
        EXPECT_EQ(c.late(request), c.lastStep) << "a next step was sent";
        EXPECT_EQ(request->liveCount(), 1) << "the job told an outcome of its own";
    }
}

}
