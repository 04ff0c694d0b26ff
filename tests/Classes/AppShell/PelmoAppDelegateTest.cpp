/*
 * Tests of what PelmoAppDelegate does at launch, on application events, on termination, on audio
 * interruptions and when it snapshots its GL view. Each test calls the fixture's loadAndLaunch and
 * then checks the platform singletons (AudioSession, UserDefaults, FileManager, LocationManager,
 * NotificationCenter) that the delegate drives. The fixture's destructor stops any refresh thread
 * and resets the application, GL context and main run loop, so each test starts from scratch.
 */
#include "AppShellFixture.h"

#include "Classes/Model/VKDataSource.h"
#include "Classes/Model/VKMediaBase.h"
#include "Classes/Model/VKVideo.h"
#include "Classes/OpenGL/EAGLView.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Classes/Share/TwitterUploader/Twitter Engine/KLQHTTPRequest/KLQFormDataRequest.h"
#include "Classes/Share/TwitterUploader/Twitter Engine/KLQHTTPRequest/KLQTemporaryFile.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Media/AudioSession.h"
#include "Platform/Services/Device.h"
#include "Platform/Services/LocationManager.h"
#include "Platform/UI/Window.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <filesystem>
#include <fstream>

using platform::Application;
using platform::AudioSession;
using platform::AudioSessionCategory;
using platform::UserDefaults;

namespace {

using PelmoAppDelegateTest = AppShellFixture;

TEST_F(PelmoAppDelegateTest, LaunchPreparesTheFoldersTheSoundAndShowsTheCameraScreen)
{
    loadAndLaunch();

    EXPECT_EQ(VKMediaBase::photoBaseFolder(), home.documents() / "Photos");
    EXPECT_EQ(VKMediaBase::videoBaseFolder(), home.documents() / "Videos");
    // Fresh after launch: sessions set to resume, no info fetched and no refresh thread.
    EXPECT_TRUE(delegate->mShouldResumeSessions());
    EXPECT_FALSE(delegate->mIsInfoFetched());
    EXPECT_FALSE(delegate->mIsThreadActive());
    // Launch leaves the audio session active in the ambient category.
    EXPECT_EQ(AudioSession::shared().category(), AudioSessionCategory::AmbientSound);
    EXPECT_TRUE(AudioSession::shared().isActive());

    auto window = delegate->window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_FALSE(window->isHidden());
    ASSERT_TRUE(window->backgroundColor());
    EXPECT_EQ(*window->backgroundColor(), (platform::Color { 0, 0, 0, 1 }));
    // The window holds exactly one subview: the camera screen's view, set on the delegate before
    // launch.
    ASSERT_EQ(window->subviews().size(), 1u);
    EXPECT_EQ(window->subviews().front(), camera->view());
    EXPECT_EQ(camera->mCameraMode(), VKCameraModePhoto);
    // The static accessor returns the same instance that MainInterface::load built.
    EXPECT_EQ(PelmoAppDelegate::appDelegate(), delegate);
    EXPECT_TRUE(delegate->mGLView());

    // The web pages come with the bundle; whatever it holds is installed.
    const bool bundleHasPages = !platform::Bundle::main().pathForResource("WiFi", "").empty();
    // Checked against the bundle itself, so the test holds whether or not a WiFi resource is
    // shipped.
    EXPECT_EQ(platform::FileManager::isDirectory(home.documents() / "WiFi"), bundleHasPages);

    // Nothing else starts by itself.
    EXPECT_FALSE(platform::FileManager::fileExists(home.documents() / "PhotoLibrary"));
    EXPECT_EQ(platform::LocationManager::updatingCount(), 0);
    // Becoming active follows the launch.
    EXPECT_EQ(camera->calls, std::vector<std::string> { "becameActive" });
}

// An upload killed while it waits for its answer leaves its request body behind, keys, tokens and
// photo included; the next launch removes it.
TEST_F(PelmoAppDelegateTest, LaunchRemovesTheRequestBodiesOfAKilledRun)
{
    const std::string secret = "token-secret-4711";
    // The child builds a request body on disk and then dies by SIGKILL, so no destructor or exit
    // code runs to delete the temporary file.
    pid_t child = fork();
    if (child == 0) {
        auto upload = KLQFormDataRequest::requestWithURL("http://127.0.0.1:9/1/upload.xml");
        upload->setPostValueForKey(secret, "oauth_token_secret");
        // 1000 bytes of 'j' stand in for the photo data; only buildPostBody is called, and nothing
        // is sent.
        upload->setDataWithFileNameAndContentTypeForKey(std::string(1000, 'j'), "photo.jpg", "image/jpeg", "media");
        (void)upload->buildPostBody();
        raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Confirms the child really died from the signal rather than exiting in the normal way.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // The error_code overload means a missing folder gives an empty list instead of throwing.
    auto bodies = [] {
        std::vector<std::string> found;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(KLQTemporaryFile::folder(), error))
            found.push_back(entry.path().filename().string());
        return found;
    };
    ASSERT_EQ(bodies().size(), 1u);
    std::ifstream left(KLQTemporaryFile::folder() / bodies().front());
    // Proves that the leftover file is the body holding the token secret.
    ASSERT_NE(std::string(std::istreambuf_iterator<char>(left), {}).find(secret), std::string::npos);

    loadAndLaunch();
    EXPECT_TRUE(bodies().empty());
}

TEST_F(PelmoAppDelegateTest, ApplicationEventsReachTheCameraScreen)
{
    loadAndLaunch();
    // Drops the becameActive that the launch itself produced.
    camera->calls.clear();
    auto& application = Application::shared();

    application.enterBackground();
    application.enterForeground();
    // Coming back to the foreground yields two calls in order: willEnterForeground, then
    // becameActive.
    EXPECT_EQ(
        camera->calls, (std::vector<std::string> { "didEnterBackground", "willEnterForeground", "becameActive" }));
    EXPECT_TRUE(application.openURLFromSystem("pelmo-flickr://auth?frob=72157"));
    // The delegate accepts any URL, including a string with no scheme.
    EXPECT_TRUE(application.openURLFromSystem("anything at all"));
}

TEST_F(PelmoAppDelegateTest, TerminationDropsUnsavedMediaStopsTheRefreshAndResetsTheVideoFilterAndCamera)
{
    loadAndLaunch();
    auto& store = *VKDataSource::sharedDataSource();
    const auto unsaved = store.createAndAddVideoWithDuration(0);
    const auto saved = store.createAndAddVideoWithDuration(0);
    // Only the second video is saved; the first stays unsaved in the store.
    saved->saveMedia();
    auto& defaults = UserDefaults::standard();
    defaults.setIntegerForKey(7, VKSettingsKeys::VideoFilterKey);
    defaults.setIntegerForKey(2, VKSettingsKeys::SwapCameraMode);
    delegate->startGeoTagTimer();
    ASSERT_TRUE(delegate->mIsThreadActive());

    // The stop comes before the new thread has even begun to wait, and must not be lost. (Its
    // five seconds pass at once on virtual time, so the thread's end is waited for in real time.)
    Application::shared().terminate();

    EXPECT_TRUE(pelmo::test::runMainUntil([this] { return !delegate->mIsThreadActive(); }));
    EXPECT_EQ(platform::LocationManager::updatingCount(), 0);
    EXPECT_EQ(defaults.objectForKey(VKSettingsKeys::VideoFilterKey), platform::Value::fromInt(0));
    EXPECT_EQ(defaults.objectForKey(VKSettingsKeys::SwapCameraMode), platform::Value::fromShort(0));
    // The type checks pin the stored widths, 32-bit for the filter and 16-bit for the camera mode,
    // beyond the zero values.
    EXPECT_EQ(defaults.objectForKey(VKSettingsKeys::VideoFilterKey).type(), platform::Value::Type::Int32);
    EXPECT_EQ(defaults.objectForKey(VKSettingsKeys::SwapCameraMode).type(), platform::Value::Type::Int16);

    // The store let go of everything; what is on disk is the saved medium alone.
    EXPECT_FALSE(platform::FileManager::fileExists(unsaved->folderPath()));
    EXPECT_TRUE(platform::FileManager::fileExists(saved->folderPath()));
    // After a simulated restart the base folders must be pointed at the documents again before the
    // store reloads from disk.
    TestHome::simulateRestart();
    VKMediaBase::setBaseFoldersUnderDocuments(home.documents());
    EXPECT_EQ(VKDataSource::sharedDataSource()->getAll(), VKDataSource::IDList { saved->getPrimaryID() });
}

TEST_F(PelmoAppDelegateTest, AudioInterruptionsPauseTheSessionAndTellTheVideoController)
{
    loadAndLaunch();
    std::vector<std::string> heard;
    auto begin = platform::NotificationCenter::defaultCenter().addObserver(AudioSessionInterruptionBegin, nullptr,
        [&](const platform::Notification& note) { heard.push_back(note.name); });
    auto end = platform::NotificationCenter::defaultCenter().addObserver(
        AudioSessionInterruptionEnd, nullptr, [&](const platform::Notification& note) { heard.push_back(note.name); });
    auto& session = AudioSession::shared();

    session.beginInterruption();
    EXPECT_FALSE(session.isActive());
    session.setCategory(AudioSessionCategory::PlayAndRecord);
    // With no recording, ending the interruption reactivates the session and puts back the ambient
    // category set at launch.
    session.endInterruption();
    EXPECT_TRUE(session.isActive());
    EXPECT_EQ(session.category(), AudioSessionCategory::AmbientSound);

    // A recording keeps the category it records with.
    camera->setMShouldStopVideoAtBackGround(true);
    session.beginInterruption();
    session.setCategory(AudioSessionCategory::PlayAndRecord);
    session.endInterruption();
    EXPECT_EQ(session.category(), AudioSessionCategory::PlayAndRecord);

    const std::string begun(AudioSessionInterruptionBegin), ended(AudioSessionInterruptionEnd);
    // Each begin and end posts exactly one notification, in order.
    EXPECT_EQ(heard, (std::vector<std::string> { begun, ended, begun, ended }));
}

}

namespace {

// Red over the upper half of the view, blue over the lower, in the view's points.
class HalvesRenderer : public GLUpdateProtocol {
public:
    // Texturing is switched off while the halves are filled and back on afterwards; the rectangles
    // split a 320 by 480 point view at y 240.
    void drawSelf() override
    {
        glDisable(GL_TEXTURE_2D);
        fill({ 0, 0, 320, 240 }, 1, 0, 0);
        fill({ 0, 240, 320, 240 }, 0, 0, 1);
        glEnable(GL_TEXTURE_2D);
    }

private:
    static void fill(const platform::Rect& r, GLfloat red, GLfloat green, GLfloat blue)
    {
        const auto x = static_cast<GLfloat>(r.origin.x), y = static_cast<GLfloat>(r.origin.y);
        const auto w = static_cast<GLfloat>(r.size.width), h = static_cast<GLfloat>(r.size.height);
        const GLfloat vertices[] = { x, y, x + w, y, x, y + h, x + w, y + h };
        glColor4f(red, green, blue, 1);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, vertices);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableClientState(GL_VERTEX_ARRAY);
        // Resets the colour to white so later draws are not tinted.
        glColor4f(1, 1, 1, 1);
    }
};

// Reads a pixel as four bytes per pixel, RGB first; x and y are in pixels, not points.
std::array<std::uint8_t, 3> rgb(const platform::Image& image, int x, int y)
{
    const std::uint8_t* p = image.pixels().row(y) + x * 4;
    return { p[0], p[1], p[2] };
}

class SnapshotTest : public AppShellFixture, public testing::WithParamInterface<double> { };

TEST_P(SnapshotTest, TheSnapshotIsUprightAtTheViewsFullResolution)
{
    const double scale = GetParam();
    platform::Device::current().setScreenScale(scale);
    loadAndLaunch();
    auto view = delegate->mGLView();
    ASSERT_TRUE(view);
    view->setMRenderer(std::make_shared<HalvesRenderer>());
    view->drawSelf();

    auto image = PelmoAppDelegate::imageFromGLView();
    ASSERT_TRUE(image);
    // The size stays 320 by 480 in points while the pixel size grows with the scale: at 2.0 the
    // image is 640 by 960, row 479 red and row 480 blue.
    EXPECT_EQ(image->size(), (platform::Size { 320, 480 }));
    EXPECT_EQ(image->scale(), scale);
    const int width = image->pixelWidth(), height = image->pixelHeight();
    EXPECT_EQ(width, static_cast<int>(320 * scale));
    EXPECT_EQ(height, static_cast<int>(480 * scale));
    const std::array<std::uint8_t, 3> red { 255, 0, 0 }, blue { 0, 0, 255 };
    // Both edge columns, checked on the rows either side of the middle, show red on top, so the
    // image is not upside down.
    for (int x : { 0, width - 1 }) {
        EXPECT_EQ(rgb(*image, x, 0), red);
        EXPECT_EQ(rgb(*image, x, height / 2 - 1), red);
        EXPECT_EQ(rgb(*image, x, height / 2), blue);
        EXPECT_EQ(rgb(*image, x, height - 1), blue);
    }
}

// Runs the snapshot test at screen scales 1 and 2.
INSTANTIATE_TEST_SUITE_P(Scales, SnapshotTest, testing::Values(1.0, 2.0));

}
