#include "BrowserFixture.h"

#include "Classes/MediaBrowser/NXMediaViewer.h"
#include "Classes/MediaBrowser/NXMediaViewerEvents.h"
#include "Classes/MediaBrowser/ViewerGeometry.h"
#include "Platform/Graphics/PixelBuffer.h"

#include <algorithm>

namespace {

class RecordingViewerEvents : public NXMediaViewerEvents {
public:
    void playVideo() override { ++played; }
    void singleTapped() override { ++tapped; }
    void hideControls() override { ++hidden; }
    void mediaChanged() override { ++changed; }

    int played = 0;
    int tapped = 0;
    int hidden = 0;
    int changed = 0;
};

TEST(ViewerGeometryTest, FitsAMediumToTheViewCroppingOnlyNearlyMatchingLargeOnes)
{
    struct Case {
        platform::Size view, medium;
        bool fit;
        platform::Rect rect, texture;
    };
    const Case cases[] = {
        // Wider than the view's proportions: full width, centred up and down.
        { { 320, 480 }, { 640, 480 }, true, { 0, 120, 320, 240 }, { 0, 0, 1, 1 } },
        // A small one is still brought up to the view.
        { { 320, 480 }, { 100, 50 }, true, { 0, 160, 320, 160 }, { 0, 0, 1, 1 } },
        { { 320, 480 }, { 50, 100 }, true, { 40, 0, 240, 480 }, { 0, 0, 1, 1 } },
        // Large and within 0.2 of the view's proportions: fills the view, the texture cropped.
        { { 320, 480 }, { 320, 427 }, true, { 0, 0, 320, 480 },
            { (1 - (320.0 / 480) / (320.0 / 427)) / 2, 0, (320.0 / 480) / (320.0 / 427), 1 } },
        { { 480, 320 }, { 427, 320 }, true, { 0, 0, 480, 320 },
            { 0, (1 - (427.0 / 320) / 1.5) / 2, 1, (427.0 / 320) / 1.5 } },
        // Not fitted: its own size at most, centred both ways.
        { { 320, 480 }, { 105, 127 }, false, { 107.5, 176.5, 105, 127 }, { 0, 0, 1, 1 } },
        { { 320, 480 }, { 640, 480 }, false, { 0, 120, 320, 240 }, { 0, 0, 1, 1 } },
    };
    for (const auto& c : cases) {
        const auto placed = ViewerGeometry::place(c.view, c.medium, c.fit);
        EXPECT_EQ(placed.rect, c.rect) << c.medium.width << " x " << c.medium.height << " in " << c.view.width;
        EXPECT_NEAR(placed.texture.minX(), c.texture.minX(), 1e-9);
        EXPECT_NEAR(placed.texture.minY(), c.texture.minY(), 1e-9);
        EXPECT_NEAR(placed.texture.width(), c.texture.width(), 1e-9);
        EXPECT_NEAR(placed.texture.height(), c.texture.height(), 1e-9);
    }
}

class NXMediaViewerTest : public BrowserFixture {
protected:
    NXMediaViewerTest()
    {
        viewer->setMDataSource(list);
        viewer->setMEventDelegate(events);
        if (view) {
            view->setMRenderer(viewer);
            view->setMultipleTouchEnabled(true);
        }
    }

    // A photo 640 x 480 whose thumbnail is grey and whose full picture is of the colour (its
    // lower half of the second colour, when given).
    FakeMediaState photo(RGB colour, const std::string& name, std::optional<RGB> lower = std::nullopt)
    {
        auto pixels = platform::PixelBuffer::allocate(64, 48, platform::PixelFormat::RGBX);
        for (int y = 0; y < 48; ++y) {
            const RGB& shade = y >= 24 && lower ? *lower : colour;
            for (int x = 0; x < 64; ++x)
                std::copy(shade.begin(), shade.end(), pixels->data() + y * pixels->bytesPerRow() + x * 4);
        }
        const auto jpeg = platform::Image(std::move(pixels)).jpegData(0.9);
        const auto path = home.documents() / (name + ".jpg");
        EXPECT_TRUE(platform::FileManager::writeAtomically(path, platform::Data(jpeg.begin(), jpeg.end())));
        FakeMediaState state { thumbnail(name, grey, 8), { 640, 480 } };
        state.image = path.string();
        return state;
    }

    void show(std::vector<FakeMediaState> media, int index)
    {
        list->pending = std::move(media);
        list->reloadData();
        viewer->setMImageIndex(index);
        viewer->relaodData();
    }

    // Frames until the viewer is idle.
    void settle()
    {
        ASSERT_TRUE(view->activate());
        for (int i = 0; i < 300 && (i == 0 || viewer->mAnimationType() != NXMediaViewer::Idle); ++i) {
            platform::RunLoop::current().runFor(EAGLView::redrawInterval);
            viewer->drawSelf();
        }
        EXPECT_EQ(viewer->mAnimationType(), NXMediaViewer::Idle);
    }

    // One finger from `from` by `by`, in four moves a frame apart, lifted at once.
    void drag(platform::Point from, platform::Point by)
    {
        window->touchDown(from);
        for (int i = 1; i <= 4; ++i) {
            platform::RunLoop::current().runFor(0.02);
            window->touchMove({ from.x + by.x * i / 4, from.y + by.y * i / 4 });
            viewer->drawSelf();
        }
        window->touchUp({ from.x + by.x, from.y + by.y });
    }

    // Two fingers from one pair of points to another in ten moves.
    void pinch(platform::Point a0, platform::Point b0, platform::Point a1, platform::Point b1, double* widest,
        double* narrowest)
    {
        window->touchDown(0, a0);
        window->touchDown(1, b0);
        for (int i = 1; i <= 10; ++i) {
            const double t = i / 10.0;
            platform::RunLoop::current().runFor(0.02);
            window->touchMove({ { 0, { a0.x + (a1.x - a0.x) * t, a0.y + (a1.y - a0.y) * t } },
                { 1, { b0.x + (b1.x - b0.x) * t, b0.y + (b1.y - b0.y) * t } } });
            *widest = std::max(*widest, viewer->mDisaplayRect().width());
            *narrowest = std::min(*narrowest, viewer->mDisaplayRect().width());
        }
        window->touchUp({ { 0, a1 }, { 1, b1 } });
    }

    bool pictureLoaded(const std::string& path)
    {
        const auto& loaded = viewer->mLoadedTextureIDs();
        return std::find(loaded.begin(), loaded.end(), path) != loaded.end();
    }

    std::shared_ptr<FakeList> list = std::make_shared<FakeList>();
    std::shared_ptr<RecordingViewerEvents> events = std::make_shared<RecordingViewerEvents>();
    std::shared_ptr<NXMediaViewer> viewer = std::make_shared<NXMediaViewer>();
};

const platform::Rect photoRest { 0, 120, 320, 240 };

TEST_F(NXMediaViewerTest, ASwipeSlidesToTheNeighbourAndTheEndsSpringBack)
{
    struct Case {
        int start;
        double dx;
        int shown; // after the swipe settles
        double furthest; // the largest x the medium reached while dragged right, or the smallest left
    };
    const Case cases[] = {
        { 1, -100, 2, -100 },
        { 1, 100, 0, 100 },
        { 1, -20, 1, -20 }, // within the gap: no neighbour, back to rest
        { 0, 300, 0, 160 }, // past the first: half a view at most
        { 2, -300, 2, -160 },
    };
    for (const auto& c : cases) {
        show({ photo(red, "a"), photo(green, "b"), photo(blue, "c") }, c.start);
        const int changed = events->changed;
        window->touchDown({ 160, 240 });
        double reached = 0;
        for (int i = 1; i <= 4; ++i) {
            platform::RunLoop::current().runFor(0.02);
            window->touchMove({ 160 + c.dx * i / 4, 240 });
            viewer->drawSelf();
            reached = viewer->mDisaplayRect().minX();
        }
        EXPECT_EQ(reached, c.furthest) << c.start << " by " << c.dx;
        EXPECT_EQ(viewer->mAdjacentImageDrawingStarted(), c.shown != c.start);
        window->touchUp({ 160 + c.dx, 240 });
        settle();
        EXPECT_EQ(viewer->mImageIndex(), c.shown) << c.start << " by " << c.dx;
        EXPECT_EQ(viewer->mDisaplayRect(), photoRest);
        EXPECT_EQ(events->changed - changed, c.shown != c.start ? 1 : 0);
        EXPECT_GT(events->hidden, 0);
        platform::RunLoop::current().runFor(1); // the next touch is no second tap
    }
}

TEST_F(NXMediaViewerTest, APinchIsHeldBetweenItsLimitsAndSettlesAtTheFittedOrTripledSize)
{
    show({ photo(red, "a") }, 0);
    double widest = 0;
    double narrowest = 1e9;
    // Fingers closing by 10 points a move: 20 narrower each time, never to 250 or below.
    pinch({ 110, 240 }, { 210, 240 }, { 160, 240 }, { 160, 240 }, &widest, &narrowest);
    EXPECT_EQ(narrowest, 260);
    settle();
    EXPECT_EQ(viewer->mDisaplayRect(), photoRest);
    EXPECT_EQ(viewer->mZoomFactor(), 0);

    // Spreading far: never to 960 + 70 or wider, and back to three times once let go.
    widest = 0;
    pinch({ 150, 230 }, { 170, 250 }, { 0, 0 }, { 320, 480 }, &widest, &narrowest);
    EXPECT_GT(widest, 960);
    EXPECT_LT(widest, 1030);
    settle();
    EXPECT_EQ(viewer->mDisaplayRect().size, (platform::Size { 960, 720 }));
    EXPECT_EQ(viewer->mZoomFactor(), 1);
}

TEST_F(NXMediaViewerTest, ADoubleTapZoomsAroundThePointAndASecondOneZoomsOut)
{
    struct Case {
        platform::Point point;
        platform::Point origin; // of the zoomed rectangle, held to cover the view
    };
    for (const auto& c : { Case { { 100, 200 }, { -260, -80 } }, Case { { 160, 60 }, { -320, 0 } } }) {
        show({ photo(red, "a") }, 0);
        window->tap(c.point);
        window->tap(c.point);
        settle();
        EXPECT_EQ(viewer->mDisaplayRect(), (platform::Rect { c.origin, { 960, 720 } }));
        EXPECT_EQ(viewer->mZoomFactor(), 1);
        platform::RunLoop::current().runFor(1);
        window->tap(c.point);
        window->tap(c.point);
        settle();
        EXPECT_EQ(viewer->mDisaplayRect(), photoRest);
        EXPECT_EQ(viewer->mZoomFactor(), 0);
        platform::RunLoop::current().runFor(1);
    }
    // No double tap was taken for a single one.
    EXPECT_EQ(events->tapped, 0);
}

TEST_F(NXMediaViewerTest, ATapReportsAQuarterSecondLaterAndNotAtAllWhenASecondFollows)
{
    struct Case {
        bool video;
        platform::Point point;
        int taps;
        int tapped, played;
        bool button; // the play button still drawn
    };
    const Case cases[] = {
        { false, { 160, 240 }, 1, 1, 0, true }, { true, { 160, 240 }, 1, 0, 1, false }, // on the play button
        { true, { 40, 150 }, 1, 1, 0, true }, { false, { 160, 240 }, 2, 0, 0, true },
        { true, { 40, 150 }, 2, 0, 1, false }, // a video double-tapped plays
    };
    for (const auto& c : cases) {
        auto medium = photo(red, "a");
        medium.video = c.video;
        show({ medium }, 0);
        viewer->setMDrawPlayButton(true);
        *events = {};
        for (int i = 0; i < c.taps; ++i)
            window->tap(c.point);
        platform::RunLoop::current().runFor(0.2);
        EXPECT_EQ(events->tapped + events->played, 0);
        platform::RunLoop::current().runFor(0.1);
        EXPECT_EQ(events->tapped, c.tapped) << c.video << " " << c.taps;
        EXPECT_EQ(events->played, c.played) << c.video << " " << c.taps;
        EXPECT_EQ(viewer->mDrawPlayButton(), c.button);
        settle();
        platform::RunLoop::current().runFor(1);
    }
}

TEST_F(NXMediaViewerTest, ALockedMediumShowsTheLockPictureAndCannotBeZoomed)
{
    auto medium = photo(red, "a");
    medium.locked = true;
    medium.video = true;
    show({ medium }, 0);
    const platform::Rect lock { 107.5, 176.5, 105, 127 };
    EXPECT_EQ(viewer->mDisaplayRect(), lock);
    window->tap({ 160, 240 });
    window->tap({ 160, 240 });
    settle();
    EXPECT_EQ(viewer->mDisaplayRect(), lock);
    double widest = 0;
    double narrowest = 1e9;
    pinch({ 150, 230 }, { 170, 250 }, { 0, 0 }, { 320, 480 }, &widest, &narrowest);
    EXPECT_EQ(widest, 105);
    settle();
    EXPECT_TRUE(viewer->mLoadedTextureIDs().empty()) << "nothing decoded for a locked medium";
    // The lock picture, with no play button over it.
    const auto shot = frame();
    EXPECT_NE(pixelAt(shot, 160, 280), white);
    EXPECT_EQ(pixelAt(shot, 100, 240), white);
    EXPECT_EQ(events->played, 0);
}

TEST_F(NXMediaViewerTest, TheThumbnailStandsInUntilTheFullPictureArrivesAndAtMostThreeAreKept)
{
    const RGB colours[] = { red, green, blue, red, green, blue };
    std::vector<FakeMediaState> media;
    for (int i = 0; i < 6; ++i)
        media.push_back(photo(colours[i], "m" + std::to_string(i)));
    list->pending = media;
    list->reloadData();
    ASSERT_TRUE(view->activate());
    for (int i : { 0, 1, 2, 3, 4, 5, 4, 0 }) {
        // Among the last three shown it is still there; otherwise its thumbnail shows first.
        const bool kept = pictureLoaded(*media[i].image);
        viewer->setMImageIndex(i);
        viewer->relaodData();
        view->drawSelf();
        if (!kept)
            EXPECT_EQ(pixelAt(*view->glLayer()->presentedFrame(), 160, 240), grey) << i;
        ASSERT_TRUE(platform::RunLoop::current().runUntil([&] { return pictureLoaded(*media[i].image); }, 20));
        EXPECT_LE(viewer->mLoadedTextureIDs().size(), NXMediaViewer::fullTextureBudget);
        const RGB shown = pixelAt(frame(), 160, 240);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(shown[c], colours[i][c], 8) << i;
    }
    // The last shown are kept, the oldest went from the cache too.
    const auto& textures = *CTextureManager::sharedManager();
    EXPECT_EQ(viewer->mLoadedTextureIDs(), (std::vector { *media[5].image, *media[4].image, *media[0].image }));
    EXPECT_EQ(textures.textureIDWithName(*media[3].image), 0u);
    EXPECT_LE(viewer->loadedThumbnailCount(), NXMediaViewer::thumbnailTextureBudget);
}

TEST_F(NXMediaViewerTest, APictureDecodedAfterTheUserMovedOnIsThrownAway)
{
    show({ photo(red, "a"), photo(green, "b") }, 0);
    const std::string first = *list->mediaAtIndex(0)->imagePath();
    viewer->setMImageIndex(1);
    viewer->relaodData();
    ASSERT_TRUE(
        platform::RunLoop::current().runUntil([&] { return pictureLoaded(*list->mediaAtIndex(1)->imagePath()); }, 20));
    // Whatever the first decode still hands over comes to nothing.
    (void)platform::RunLoop::current().runUntil([] { return false; }, 0.5);
    EXPECT_FALSE(pictureLoaded(first));
    EXPECT_EQ(CTextureManager::sharedManager()->textureIDWithName(first), 0u);

    // A viewer gone before its decode ends is never reached by it.
    auto gone = std::make_shared<NXMediaViewer>();
    gone->setMDataSource(list);
    gone->relaodData();
    gone.reset();
    (void)platform::RunLoop::current().runUntil([] { return false; }, 0.5);
    EXPECT_EQ(CTextureManager::sharedManager()->textureIDWithName(first), 0u);
}

TEST_F(NXMediaViewerTest, DrawsThePictureThePlayButtonAndTheNeighbourAtEachScale)
{
    auto video = photo(green, "v");
    video.video = true;
    for (double scale : { 1.0, 2.0 }) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        useScale(scale);
        show({ photo(red, "a", blue), video }, 0);
        ASSERT_TRUE(platform::RunLoop::current().runUntil(
            [&] { return pictureLoaded(*list->mediaAtIndex(0)->imagePath()); }, 20));
        auto shot = frame();
        const std::string suffix = "-scale" + std::to_string(static_cast<int>(scale)) + ".png";
        saveScreenshot(shot, "viewer" + suffix);
        // Upright: red above, blue below, in the 320 x 240 place from y 120.
        EXPECT_NEAR(pixelAt(shot, 160, 180)[0], 255, 8);
        EXPECT_NEAR(pixelAt(shot, 160, 300)[2], 255, 8);
        EXPECT_NEAR(pixelAt(shot, 160, 300)[0], 0, 8);
        EXPECT_EQ(pixelAt(shot, 160, 100), white);
        // Dragged left past the gap the video comes in from the right, the gap apart, its play
        // button on it.
        window->touchDown({ 300, 240 });
        for (int i = 1; i <= 4; ++i) {
            platform::RunLoop::current().runFor(0.02);
            window->touchMove({ 300 - 62.5 * i, 240 });
        }
        shot = frame();
        saveScreenshot(shot, "viewer-swipe" + suffix);
        EXPECT_EQ(viewer->mAdjacentDisaplayRect(), (platform::Rect { 320 - 250 + 35, 120, 320, 240 }));
        EXPECT_NEAR(pixelAt(shot, 40, 180)[0], 255, 8);
        EXPECT_EQ(pixelAt(shot, 90, 240), white);
        EXPECT_EQ(pixelAt(shot, 130, 140), grey) << "the neighbour's thumbnail";
        EXPECT_NE(pixelAt(shot, 265, 240), grey) << "its play button";
        window->touchUp({ 50, 240 });
        settle();
        EXPECT_EQ(viewer->mImageIndex(), 1);
        viewer->unloadTextures();
    }
}

TEST_F(NXMediaViewerTest, AZoomedPhotoFlickedGlidesAndComesToRestCoveringTheView)
{
    show({ photo(red, "a") }, 0);
    window->tap({ 160, 240 });
    window->tap({ 160, 240 });
    settle();
    ASSERT_EQ(viewer->mDisaplayRect(), (platform::Rect { -320, -120, 960, 720 }));
    platform::RunLoop::current().runFor(1);
    struct Case {
        platform::Point by;
        platform::Point rest;
    };
    // Slowly it stays where it is let go; fast it glides on, here to the right edge, and a flick
    // past an edge is brought back to it.
    for (const auto& c : { Case { { -100, 0 }, { -640, -120 } }, Case { { 150, 0 }, { 0, -120 } } }) {
        drag({ 160, 240 }, c.by);
        EXPECT_EQ(viewer->mAnimationType(), NXMediaViewer::Flick);
        settle();
        EXPECT_EQ(viewer->mDisaplayRect().origin, c.rest) << c.by.x << ", " << c.by.y;
        platform::RunLoop::current().runFor(1);
    }
}

TEST_F(NXMediaViewerTest, AfterTheViewTurnsTheMediumGlidesIntoItsNewFittedPlace)
{
    show({ photo(red, "a") }, 0);
    viewer->setMViewerWidth(480);
    viewer->setMViewerHeight(320);
    viewer->doRoatateAnimation();
    EXPECT_EQ(viewer->mDisaplayRect().origin, (platform::Point { 80, 40 }));
    settle();
    // Nearly of the landscape view's proportions, it now fills it.
    EXPECT_EQ(viewer->mDisaplayRect(), (platform::Rect { 0, 0, 480, 320 }));
    EXPECT_EQ(viewer->mOriginalDisaplayRect(), (platform::Rect { 0, 0, 480, 320 }));
}

}
