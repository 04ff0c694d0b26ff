#include "BrowserFixture.h"

#include "Classes/MediaBrowser/NXMediaBrowser.h"
#include "Classes/MediaBrowser/NXPhotoBrowserEvents.h"
#include "Classes/Model/VKDataSource.h"
#include "Classes/Model/VKMediaBase.h"
#include "Classes/OpenGL/NXMediaBrowserDataSource.h"
#include "Platform/Graphics/PixelBuffer.h"

#include <cmath>

namespace {

class RecordingEvents : public NXPhotoBrowserEvents {
public:
    void mediaClicked(const std::shared_ptr<NXMediaData>& media) override { clicked.push_back(media->index()); }
    void didUIEvent() override { ++touches; }

    std::vector<int> clicked;
    int touches = 0;
};

class NXMediaBrowserTest : public BrowserFixture {
protected:
    NXMediaBrowserTest()
    {
        grid->setMDataSource(list);
        grid->setMEventDelegate(events);
        if (view)
            view->setMRenderer(grid);
    }

    // `count` media of one small thumbnail each, laid out `perRow` a row under bars of 44.
    void showMedia(int count, int perRow, float bars = 44)
    {
        const auto path = thumbnail("grey", { 128, 128, 128 }, 1);
        list->pending.assign(static_cast<std::size_t>(count), FakeMediaState { path });
        showList(perRow, bars);
    }

    void showList(int perRow, float bars = 44)
    {
        grid->setMTopOffset(bars);
        grid->setMBottomOffset(bars);
        grid->setMNumberOfThumnailsPerRow(perRow);
        grid->relaodThumbNails();
    }

    // Runs frames until the grid is still (motion and over-scroll both spent); answers how many,
    // and the offsets that each frame left.
    std::vector<float> settle(int limit = 400)
    {
        std::vector<float> offsets;
        EXPECT_TRUE(view->activate());
        while (static_cast<int>(offsets.size()) < limit) {
            platform::RunLoop::current().runFor(EAGLView::redrawInterval);
            grid->drawSelf();
            offsets.push_back(grid->scrollOffset());
            if (grid->mMotionY() == 0 && grid->mDeAcceleratingY() == 0)
                break;
        }
        return offsets;
    }

    // A finger down at `from`, moved through `points` a frame apart, lifted where it last was.
    void drag(platform::Point from, const std::vector<platform::Point>& points)
    {
        window->touchDown(from);
        for (const auto& point : points) {
            platform::RunLoop::current().runFor(0.02);
            window->touchMove(point);
        }
        platform::RunLoop::current().runFor(0.02);
        window->touchUp(points.empty() ? from : points.back());
    }

    std::shared_ptr<FakeList> list = std::make_shared<FakeList>();
    std::shared_ptr<RecordingEvents> events = std::make_shared<RecordingEvents>();
    std::shared_ptr<NXMediaBrowser> grid = std::make_shared<NXMediaBrowser>();
};

TEST_F(NXMediaBrowserTest, LaysOutCellsRowsAndTheScrollRange)
{
    struct Case {
        int count, perRow;
        float bars;
        float side;
        int rows;
        float content;
        bool scroller;
        long probe;
        platform::Rect probeRect;
    };
    const Case cases[] = {
        // 4 a row: cells of 79 with a 4-point gap; short content is raised to the view's height.
        { 10, 4, 44, 79, 3, 480, false, 5, { 83, 44 + 83, 75, 75 } },
        { 40, 4, 44, 79, 10, 44 + 4 + 790 + 44, true, 7, { 241, 44 + 83, 75, 75 } },
        { 41, 4, 0, 79, 11, 4 + 869, true, 24, { 4, 478, 75, 75 } },
        // 2 a row: cells of 158.
        { 5, 2, 44, 158, 3, 44 + 4 + 474 + 44, true, 3, { 162, 44 + 162, 154, 154 } },
        { 0, 2, 0, 158, 0, 480, false, 0, {} },
    };
    for (const auto& c : cases) {
        showMedia(c.count, c.perRow, c.bars);
        SCOPED_TRACE(testing::Message() << c.count << " media, " << c.perRow << " a row");
        EXPECT_FLOAT_EQ(grid->mThumNailSize(), c.side);
        EXPECT_EQ(grid->mNumberOfRows(), c.rows);
        EXPECT_FLOAT_EQ(grid->mVirtualBrowserHeight(), c.content);
        EXPECT_EQ(grid->mCanDrawScroller(), c.scroller);
        EXPECT_EQ(grid->thumbnailRectForIndex(c.probe), c.count ? std::optional(c.probeRect) : std::nullopt);
        // Scrolling is held to the content: nothing before the top, nothing after the end.
        grid->scrollToPositionAnimated(-50, false);
        EXPECT_EQ(grid->scrollOffset(), 0);
        grid->scrollToPositionAnimated(1e6, false);
        EXPECT_FLOAT_EQ(grid->scrollOffset(), c.content - 480);
        grid->scrollToPositionAnimated(0, false);
    }
}

TEST_F(NXMediaBrowserTest, ATapReportsTheMediumUnderTheFirstTouchAndNoneBetweenCells)
{
    showMedia(30, 4);
    struct Case {
        float scroll;
        platform::Point point;
        std::vector<int> clicked;
    };
    const Case cases[] = {
        { 0, { 40, 44 + 40 }, { 0 } },
        { 0, { 280, 44 + 79 + 40 }, { 7 } },
        { 0, { 81, 44 + 40 }, {} }, // the gap between the first two cells
        { 0, { 40, 44 + 2 }, {} }, // the margin above the first row
        { 0, { 120, 44 + 79 + 40 }, { 5 } },
        // At the end the last row, which holds 28 and 29 only, lies from 357 to 432.
        { 1e6f, { 40, 390 }, { 28 } },
        { 1e6f, { 200, 390 }, {} },
        // Scrolled by two rows and a half: the row under the top bar is the list's third.
        { 2.5f * 79, { 40, 44 + 40 + 40 }, { 12 } },
        { 2.5f * 79, { 40, 44 + 20 }, { 8 } },
    };
    for (const auto& c : cases) {
        grid->scrollToPositionAnimated(c.scroll, false);
        events->clicked.clear();
        window->tap(c.point);
        platform::RunLoop::current().runFor(1); // no double taps
        EXPECT_EQ(events->clicked, c.clicked) << c.point.x << ", " << c.point.y << " at " << c.scroll;
    }
    EXPECT_EQ(events->touches, static_cast<int>(std::size(cases)));
}

// The simulator and a person name a thumbnail by its place in the list; only those whose middle
// lies between the bars are offered, since a tap there would reach a bar instead.
TEST_F(NXMediaBrowserTest, NamesTheThumbnailsBetweenTheBarsWithTheirState)
{
    showMedia(30, 4);
    list->pending[1].video = true;
    list->pending[1].selected = true;
    list->pending[2].locked = true;
    list->pending[2].saved = false;
    grid->setMIsSelectionMode(true);
    showList(4);
    auto elements = view->accessibilityElements();
    ASSERT_EQ(elements.size(), 20u) << "five rows have their middles between the bars";
    const std::tuple<std::size_t, const char*, platform::Rect, const char*> expected[] = {
        { 0, "Thumbnail 1", { 4, 48, 75, 75 }, "photo" },
        { 1, "Thumbnail 2", { 83, 48, 75, 75 }, "video, selected" },
        { 2, "Thumbnail 3", { 162, 48, 75, 75 }, "photo, locked, not saved" },
        { 19, "Thumbnail 20", { 241, 364, 75, 75 }, "photo" },
    };
    for (const auto& [at, label, frame, value] : expected) {
        EXPECT_EQ(elements[at].label, label);
        EXPECT_EQ(elements[at].frame, frame) << label;
        EXPECT_EQ(elements[at].value, value) << label;
    }
    grid->scrollToPositionAnimated(2.5f * 79, false);
    elements = view->accessibilityElements();
    ASSERT_FALSE(elements.empty());
    EXPECT_EQ(elements.front().label, "Thumbnail 9") << "the third row's middle is just below the bar";
    EXPECT_EQ(elements.back().label, "Thumbnail 28");
}

TEST_F(NXMediaBrowserTest, AFingerThatMovesForMoreThanTwoSamplesIsNoTap)
{
    showMedia(30, 4);
    struct Case {
        std::vector<platform::Point> moves;
        std::vector<int> clicked;
    };
    // The press is on medium 0 throughout; a single small move is still a tap.
    for (const auto& c : { Case { { { 41, 85 } }, { 0 } }, Case { { { 41, 85 }, { 42, 86 } }, {} },
             Case { { { 40, 90 }, { 40, 100 }, { 40, 110 } }, {} } }) {
        events->clicked.clear();
        grid->scrollToPositionAnimated(0, false);
        drag({ 40, 84 }, c.moves);
        settle();
        platform::RunLoop::current().runFor(1);
        EXPECT_EQ(events->clicked, c.clicked) << c.moves.size() << " moves";
    }
}

TEST_F(NXMediaBrowserTest, AFlickGlidesOnAndStopsWithTheIndicatorHiddenSoonAfter)
{
    showMedia(100, 4);
    const float end = grid->mVirtualBrowserHeight() - 480;
    drag({ 160, 400 }, { { 160, 380 }, { 160, 340 }, { 160, 300 } });
    // The finger covered 100 points in its last tenth of a second: five times that is still to go.
    EXPECT_FLOAT_EQ(grid->scrollOffset(), 100);
    EXPECT_FLOAT_EQ(grid->mMotionY(), 500);
    EXPECT_TRUE(grid->mNeedToDrawScroller());
    const auto offsets = settle();
    ASSERT_LT(offsets.size(), 400u);
    for (std::size_t i = 1; i < offsets.size(); ++i)
        EXPECT_LE(offsets[i - 1], offsets[i]);
    EXPECT_GT(grid->scrollOffset(), 100 + 500 - 3);
    EXPECT_LE(grid->scrollOffset(), 600);
    EXPECT_LT(grid->scrollOffset(), end);
    EXPECT_TRUE(grid->mNeedToDrawScroller());
    platform::RunLoop::current().runFor(0.25);
    EXPECT_FALSE(grid->mNeedToDrawScroller());
    // A finger put down stops a flick at once.
    drag({ 160, 400 }, { { 160, 380 }, { 160, 340 }, { 160, 300 } });
    window->touchDown({ 160, 300 });
    EXPECT_EQ(grid->mMotionY(), 0);
    window->touchUp({ 160, 300 });
}

TEST_F(NXMediaBrowserTest, FlicksPastTheEndsStopAtTheirLimitsAndBounceBack)
{
    showMedia(100, 4);
    const float end = grid->mVirtualBrowserHeight() - 480;
    struct Case {
        float start;
        float fingerTravel; // upwards: towards later media
        float furthest; // past the end, positive; past the top, negative
    };
    // Towards the end a flick stops once 100 past it, within one step of a tenth of 500; towards
    // the top it runs on to the 200 limit.
    for (const auto& c : { Case { end - 150, 100, 100 }, Case { 300, -200, -200 } }) {
        grid->scrollToPositionAnimated(c.start, false);
        const float y = 240;
        drag({ 160, y },
            { { 160, y - c.fingerTravel / 3 }, { 160, y - 2 * c.fingerTravel / 3 }, { 160, y - c.fingerTravel } });
        const auto offsets = settle();
        ASSERT_LT(offsets.size(), 400u);
        if (c.furthest > 0) {
            const float peak = *std::max_element(offsets.begin(), offsets.end()) - end;
            EXPECT_GE(peak, 100);
            EXPECT_LT(peak, 150);
        } else {
            EXPECT_EQ(*std::min_element(offsets.begin(), offsets.end()), -200);
        }
        EXPECT_EQ(grid->scrollOffset(), c.furthest > 0 ? end : 0);
    }
}

TEST_F(NXMediaBrowserTest, ADragReleasedPastAnEndBouncesBackByFifthsAndSnaps)
{
    struct Case {
        int count;
        float fingerTravel;
        float released; // the over-scroll at release
    };
    // A short list scrolls nowhere but still gives way up to 200 and springs back.
    for (const auto& c : { Case { 100, 150, -150 }, Case { 3, 300, -200 }, Case { 3, -120, 120 } }) {
        showMedia(c.count, 4);
        grid->scrollToPositionAnimated(0, false);
        const float end = grid->mVirtualBrowserHeight() - 480;
        window->touchDown({ 160, 200 });
        for (int i = 1; i <= 3; ++i) {
            platform::RunLoop::current().runFor(0.05);
            window->touchMove({ 160, 200 + c.fingerTravel * i / 3 });
        }
        platform::RunLoop::current().runFor(0.2); // held still: no speed left
        window->touchUp({ 160, 200 + c.fingerTravel });
        EXPECT_FLOAT_EQ(grid->scrollOffset() - (c.released > 0 ? end : 0), c.released);
        EXPECT_EQ(grid->mMotionY(), 0);
        const auto offsets = settle();
        float previous = c.released;
        for (std::size_t i = 0; i + 1 < offsets.size(); ++i) {
            const float over = offsets[i] - (c.released > 0 ? end : 0);
            EXPECT_NEAR(over, previous * 0.8f, 0.01f) << "frame " << i;
            previous = over;
        }
        EXPECT_LT(std::fabs(previous * 0.2f), 0.3f + 0.01f);
        EXPECT_EQ(grid->scrollOffset(), c.released > 0 ? end : 0);
        EXPECT_EQ(grid->mCanDrawScroller(), c.count == 100);
    }
}

// Pixels of the frame within a rectangle of view points that are not `colour`.
int differing(const platform::Image& frame, const platform::Rect& rect, RGB colour, double scale)
{
    int count = 0;
    for (int y = static_cast<int>(rect.minY() * scale); y < static_cast<int>(rect.maxY() * scale); ++y) {
        for (int x = static_cast<int>(rect.minX() * scale); x < static_cast<int>(rect.maxX() * scale); ++x) {
            const std::uint8_t* p = frame.pixels().row(y) + x * 4;
            count += RGB { p[0], p[1], p[2] } != colour;
        }
    }
    return count;
}

// Regions of a 75-point thumbnail: its middle, and where the tick, save and album icons go.
const platform::Rect middle { 30, 30, 15, 15 };
const platform::Rect tickCorner { 56, 6, 14, 12 };
const platform::Rect saveCorner { 6, 58, 14, 12 };
const platform::Rect albumCorner { 6, 6, 14, 12 };
const platform::Rect stripMiddle { 10, 62, 20, 10 };

platform::Rect within(const platform::Rect& cell, const platform::Rect& part)
{
    return part.offsetBy(cell.minX(), cell.minY());
}

TEST_F(NXMediaBrowserTest, DrawsEachCellsThumbnailWithItsStateIcons)
{
    // Blue edges around a green middle half: a medium twice as wide as high shows only the middle.
    platform::Data striped;
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            const RGB& colour = x >= 32 && x < 96 ? green : blue;
            striped.insert(striped.end(), colour.begin(), colour.end());
        }
    }
    const auto stripedPath = (home.documents() / "striped.raw").string();
    ASSERT_TRUE(platform::FileManager::writeAtomically(stripedPath, striped));
    const auto cyanPath = thumbnail("cyan", cyan);
    list->pending = {
        { thumbnail("red", red) },
        { stripedPath, { 80, 40 } },
        { thumbnail("blue", blue), {}, false, true, false, true },
        { thumbnail("yellow", yellow), {}, true },
        { std::nullopt },
        { cyanPath, {}, false, false, true },
        { cyanPath, {}, false, true, false, false, true },
    };
    grid->setMIsSelectionMode(true);
    for (double scale : { 1.0, 2.0 }) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        useScale(scale);
        showList(4);
        const auto shot = frame();
        saveScreenshot(shot, "grid-scale" + std::to_string(static_cast<int>(scale)) + ".png");
        const auto cell = [&](long index) { return *grid->thumbnailRectForIndex(index); };
        const int area = static_cast<int>(15 * 15 * scale * scale);
        EXPECT_EQ(differing(shot, within(cell(0), middle), red, scale), 0);
        EXPECT_EQ(differing(shot, within(cell(1), { 4, 30, 67, 15 }), green, scale), 0);
        EXPECT_EQ(differing(shot, within(cell(2), middle), blue, scale), 0);
        EXPECT_EQ(differing(shot, within(cell(3), middle), yellow, scale), area) << "locked: no thumbnail";
        EXPECT_EQ(differing(shot, within(cell(3), albumCorner), white, scale), 14 * 12 * scale * scale) << "lock";
        EXPECT_GT(differing(shot, within(cell(4), middle), white, scale), 0) << "not ready";
        EXPECT_EQ(differing(shot, within(cell(5), middle), cyan, scale), 0);
        // Between cells the clear colour shows.
        EXPECT_EQ(differing(shot, { 80, 60, 2, 40 }, white, scale), 0);
        // Icons only where a state asks for them: tick on 2, save and strip on 5, album on 6.
        EXPECT_GT(differing(shot, within(cell(2), tickCorner), blue, scale), 20 * scale * scale);
        EXPECT_EQ(differing(shot, within(cell(0), tickCorner), red, scale), 0);
        EXPECT_GT(differing(shot, within(cell(5), saveCorner), cyan, scale), 20 * scale * scale);
        EXPECT_EQ(differing(shot, within(cell(0), saveCorner), red, scale), 0);
        EXPECT_GT(differing(shot, within(cell(5), stripMiddle), cyan, scale), 20 * scale * scale);
        EXPECT_EQ(differing(shot, within(cell(6), stripMiddle), cyan, scale), 0);
        EXPECT_GT(differing(shot, within(cell(6), albumCorner), cyan, scale), 20 * scale * scale);
        EXPECT_EQ(differing(shot, within(cell(5), albumCorner), cyan, scale), 0);
        grid->unloadTextures();
    }
    // Out of selection mode ticks and album marks go; the save mark stays.
    grid->setMIsSelectionMode(false);
    const auto shot = frame();
    const auto cell = [&](long index) { return *grid->thumbnailRectForIndex(index); };
    EXPECT_EQ(differing(shot, within(cell(2), tickCorner), blue, 2), 0);
    EXPECT_EQ(differing(shot, within(cell(6), albumCorner), cyan, 2), 0);
    EXPECT_GT(differing(shot, within(cell(5), saveCorner), cyan, 2), 80);
}

TEST_F(NXMediaBrowserTest, AnEmptyListDrawsOnlyTheNoPhotosPanel)
{
    showList(4);
    const auto shot = frame();
    EXPECT_EQ(differing(shot, { 0, 0, 320, 160 }, white, 1), 0);
    EXPECT_EQ(differing(shot, { 0, 320, 320, 160 }, white, 1), 0);
    EXPECT_GT(differing(shot, { 60, 163, 200, 154 }, white, 1), 200 * 154 / 2);

    // A list of videos only has a panel of its own in the same place.
    list->videosOnly = true;
    const auto videos = frame();
    EXPECT_EQ(differing(videos, { 0, 0, 320, 160 }, white, 1), 0);
    EXPECT_EQ(differing(videos, { 0, 320, 320, 160 }, white, 1), 0);
    int changed = 0;
    for (int y = 163; y < 317; ++y) {
        for (int x = 60; x < 260; ++x)
            changed += pixelAt(shot, x, y) != pixelAt(videos, x, y);
    }
    EXPECT_GT(changed, 500) << "the same panel as for photos";
}

TEST_F(NXMediaBrowserTest, ALongFlickKeepsAtMostTheBudgetOfThumbnailsFreeingThoseBehind)
{
    list->pending.clear();
    for (int i = 0; i < 1200; ++i)
        list->pending.push_back({ thumbnail("t" + std::to_string(i), { static_cast<std::uint8_t>(i), 0, 0 }, 1) });
    showList(4, 0);
    ASSERT_TRUE(view->activate());
    std::size_t most = 0;
    for (int i = 0; i < 20; ++i) {
        grid->scrollToPositionAnimated(grid->scrollOffset() + 1000, true);
        for (int f = 0; f < 10; ++f) {
            platform::RunLoop::current().runFor(EAGLView::redrawInterval);
            grid->drawSelf();
            if (grid->mMotionY() != 0)
                most = std::max(most, grid->loadedTextureCount());
        }
    }
    EXPECT_LE(most, NXMediaBrowser::textureBudget);
    EXPECT_GT(grid->scrollOffset(), 10000);
    // Moving towards later media, the earliest went; the ones in view are still there.
    auto& textures = *CTextureManager::sharedManager();
    EXPECT_EQ(textures.textureIDWithName(*list->mediaAtIndex(0)->thumbnailPath()), 0u);
    const long shown = static_cast<long>(grid->scrollOffset() / 79) * 4;
    EXPECT_NE(textures.textureIDWithName(*list->mediaAtIndex(shown + 4)->thumbnailPath()), 0u);
    EXPECT_FALSE(list->mediaAtIndex(0)->isThumbnailLoaded());
    EXPECT_EQ(list->mediaAtIndex(0)->thumbnailTextureID(), 0);
}

TEST_F(NXMediaBrowserTest, ABackgroundSaveArrivingWhileTheGridShowsKeepsEveryCellOnItsOwnThumbnail)
{
    VKMediaBase::setBaseFoldersUnderDocuments(home.documents());
    const auto save = [](RGB colour) {
        auto pixels = platform::PixelBuffer::allocate(64, 48, platform::PixelFormat::RGBX);
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 64; ++x)
                std::copy(colour.begin(), colour.end(), pixels->data() + y * pixels->bytesPerRow() + x * 4);
        }
        VKDataSource::sharedDataSource()->createPhotoInBGWithInfo(
            { { std::string(BGPhotoImageKey), platform::Image(std::move(pixels)) } });
        platform::RunLoop::current().runFor(0.1);
    };
    const auto near = [](RGB shown, RGB expected) {
        for (std::size_t c = 0; c < 3; ++c) {
            if (std::abs(int(shown[c]) - int(expected[c])) > 8)
                return false;
        }
        return true;
    };
    save(red);
    save(green);
    grid->setMDataSource(NXMediaBrowserDataSource::sharedMediaBrowserDataSource());
    showList(4, 0);
    const auto middleOf = [&](long index) {
        const auto cell = *grid->thumbnailRectForIndex(index);
        return platform::Point { cell.midX(), cell.midY() };
    };
    auto shot = frame();
    EXPECT_TRUE(near(pixelAt(shot, middleOf(0).x, middleOf(0).y), green));
    EXPECT_TRUE(near(pixelAt(shot, middleOf(1).x, middleOf(1).y), red));
    // The new photo comes first: every position now holds another medium.
    save(blue);
    grid->relaodThumbNails();
    shot = frame();
    const RGB expected[] = { blue, green, red };
    for (long i = 0; i < 3; ++i) {
        const RGB shown = pixelAt(shot, middleOf(i).x, middleOf(i).y);
        EXPECT_TRUE(near(shown, expected[i]))
            << i << ": " << int(shown[0]) << " " << int(shown[1]) << " " << int(shown[2]);
    }
}

TEST_F(NXMediaBrowserTest, TheIndicatorRunsAlongItsTrackAndShrinksPastTheEnds)
{
    showMedia(100, 4);
    const float end = grid->mVirtualBrowserHeight() - 480;
    const float top = 44 + 1;
    const float bottom = 480 - 44 - 1;
    struct Case {
        float offset;
        float y, maxY; // of the indicator; negative: not checked
        float height;
    };
    const float full = grid->mScrollerDisplayRect().height();
    for (const auto& c :
        { Case { 0, top, -1, full }, Case { end, -1, bottom, full }, Case { -100, top, -1, full - 100 },
            Case { -200, top, -1, std::max(full - 200, 6.0f) }, Case { end + 150, -1, bottom, full - 150 } }) {
        // A drag takes the grid there, over-scroll included, and shows the indicator.
        grid->scrollToPositionAnimated(0, false);
        window->touchDown({ 160, 240 });
        window->touchMove({ 160, 240 - c.offset / 2 });
        window->touchMove({ 160, 240 - c.offset });
        SCOPED_TRACE(testing::Message() << "offset " << c.offset);
        EXPECT_EQ(grid->scrollOffset(), c.offset);
        const auto& bar = grid->mScrollerDisplayRect();
        EXPECT_EQ(bar.minX(), 320 - 7);
        EXPECT_EQ(bar.width(), 5);
        EXPECT_FLOAT_EQ(bar.height(), c.height);
        if (c.y >= 0)
            EXPECT_FLOAT_EQ(bar.minY(), c.y);
        if (c.maxY >= 0)
            EXPECT_FLOAT_EQ(bar.maxY(), c.maxY);
        EXPECT_TRUE(grid->mNeedToDrawScroller());
        const auto shot = frame();
        EXPECT_GT(differing(shot, bar.insetBy(1, 4), white, 1), 0) << "drawn";
        window->touchUp({ 160, 240 - c.offset });
        settle();
    }
}

TEST_F(NXMediaBrowserTest, SelectedMediaGiveUpTheirThumbnailsBeforeTheyAreDeleted)
{
    list->pending = { { thumbnail("red", red) }, { thumbnail("blue", blue), {}, false, true, false, true } };
    showList(4);
    (void)frame();
    auto& textures = *CTextureManager::sharedManager();
    const auto kept = *list->mediaAtIndex(0)->thumbnailPath();
    const auto released = *list->mediaAtIndex(1)->thumbnailPath();
    ASSERT_NE(textures.textureIDWithName(released), 0u);
    grid->releaseSelectedTextures();
    EXPECT_EQ(textures.textureIDWithName(released), 0u);
    EXPECT_FALSE(list->mediaAtIndex(1)->isThumbnailLoaded());
    EXPECT_EQ(list->mediaAtIndex(1)->thumbnailTextureID(), 0);
    EXPECT_NE(textures.textureIDWithName(kept), 0u);
    EXPECT_EQ(grid->loadedTextureCount(), 1u);
    grid->unloadTextures();
    EXPECT_TRUE(textures.textures().empty());
}

}
