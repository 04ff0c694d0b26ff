// One redraw of the shared GL view with the browser's grid (32 thumbnails in view, with lock,
// save, tick and video marks) and with the full-screen viewer (the full picture), including the
// present and its read-back. The view redraws 45 times a second, so
// a frame has 22 ms; a display's own 60 has 16.7.

#include "Classes/MediaBrowser/NXMediaBrowser.h"
#include "Classes/MediaBrowser/NXMediaViewer.h"
#include "Classes/OpenGL/CTextureManager.h"
#include "Classes/OpenGL/EAGLView.h"
#include "Classes/OpenGL/NXMediaData.h"
#include "Classes/OpenGL/NXMediaDataSource.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Singletons.h"
#include "Platform/Graphics/PixelBuffer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

// Number of media the list offers. mediaAtIndex rejects indices outside 0 to 39.
constexpr int mediaCount = 40;

// A medium with a packed-RGB thumbnail and a JPEG picture of its own.
class BenchMedium : public NXMediaData {
public:
    BenchMedium(int index, std::string thumbnail, std::string picture)
        : index_(index)
        , thumbnail_(std::move(thumbnail))
        , picture_(std::move(picture))
    {
    }

    void setPhotoSource(std::weak_ptr<NXMediaDataSource>) override { }
    std::shared_ptr<NXMediaDataSource> photoSource() const override { return nullptr; }
    int index() const override { return index_; }
    void setIsSelected(bool) override { }
    // The flags come from the index, so the grid shows a mix of marks. Index 0 is selected and
    // synched, 4 is locked, 5 is unsaved and 6 is a video.
    bool isSelected() const override { return index_ % 3 == 0; }
    bool isSynched() const override { return index_ % 4 == 0; }
    bool isLocked() const override { return index_ % 5 == 4; }
    bool isSaved() const override { return index_ % 6 != 5; }
    void setIsVideo(bool) override { }
    bool isVideo() const override { return index_ % 7 == 6; }
    platform::Size size() const override { return { 640, 480 }; }
    // The loaded flag and texture id are stored, so the browser's loading state persists between
    // frames.
    void setIsThumbnailLoaded(bool loaded) override { loaded_ = loaded; }
    bool isThumbnailLoaded() const override { return loaded_; }
    void setThumbnailTextureID(int textureID) override { textureID_ = textureID; }
    int thumbnailTextureID() const override { return textureID_; }
    void setVideoDurationTextureID(int) override { }
    int videoDurationTextureID() override { return 0; }
    void unloadVideoDurationTextureID() override { }
    std::optional<std::string> imagePath() const override { return picture_; }
    std::optional<std::string> thumbnailPath() const override { return thumbnail_; }

private:
    int index_;
    std::string thumbnail_;
    std::string picture_;
    bool loaded_ = false;
    int textureID_ = 0;
};

class BenchList : public NXMediaDataSource {
public:
    explicit BenchList(const std::filesystem::path& folder)
    {
        // A 640 x 480 picture whose bytes are x ^ y over the byte column, cut to 8 bits.
        auto pixels = platform::PixelBuffer::allocate(640, 480, platform::PixelFormat::RGBX);
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640 * 4; ++x)
                pixels->data()[y * pixels->bytesPerRow() + x] = static_cast<std::uint8_t>(x ^ y);
        }
        // One JPEG is encoded once and written for every medium.
        const auto jpeg = platform::Image(std::move(pixels)).jpegData(0.8);
        for (int i = 0; i < mediaCount; ++i) {
            // Each thumbnail is 128 x 128 packed RGB with bytes p * (i + 1), so the thumbnails
            // differ between media.
            platform::Data thumbnail(128 * 128 * 3);
            for (std::size_t p = 0; p < thumbnail.size(); ++p)
                thumbnail[p] = static_cast<std::uint8_t>(p * (i + 1));
            // Files are named "<i>.raw" and "<i>.jpg" in the temporary home.
            const auto base = folder / std::to_string(i);
            (void)platform::FileManager::writeAtomically(base.string() + ".raw", thumbnail);
            (void)platform::FileManager::writeAtomically(
                base.string() + ".jpg", platform::Data(jpeg.begin(), jpeg.end()));
            items_.push_back(std::make_shared<BenchMedium>(i, base.string() + ".raw", base.string() + ".jpg"));
        }
    }

    long numberOfPhotos() const override { return mediaCount; }
    std::shared_ptr<NXMediaData> mediaAtIndex(long index) const override
    {
        return index >= 0 && index < mediaCount ? items_[static_cast<std::size_t>(index)] : nullptr;
    }
    void reloadData() override { }

private:
    std::vector<std::shared_ptr<BenchMedium>> items_;
};

struct SharedView {
    explicit SharedView(double scale)
    {
        // mkdtemp replaces the XXXXXX in place with a new directory's name.
        std::string pattern = (std::filesystem::temp_directory_path() / "pelmo-bench-XXXXXX").string();
        home = mkdtemp(pattern.data());
        // Singletons are reset before the home is set, and again in the destructor, so each run
        // starts fresh under its own home.
        platform::Singletons::resetAll();
        (void)platform::Paths::setHome(home);
        view = EAGLView::create({ 0, 0, 320, 480 });
        // Without a view, list stays null and the benchmark skips.
        if (!view)
            return;
        view->setContentScaleFactor(scale);
        (void)view->createFramebuffer();
        list = std::make_shared<BenchList>(home);
    }
    ~SharedView()
    {
        // Textures are unloaded only when the view can be activated. The view is then released
        // before the singletons are reset and the directory removed. The error_code overload of
        // remove_all reports failure without throwing.
        if (view && view->activate())
            CTextureManager::sharedManager()->UnloadTextures();
        view.reset();
        platform::Singletons::resetAll();
        std::error_code error;
        std::filesystem::remove_all(home, error);
    }

    std::filesystem::path home;
    std::shared_ptr<EAGLView> view;
    std::shared_ptr<BenchList> list;
};

void BM_GridFrame(benchmark::State& state)
{
    SharedView shared(static_cast<double>(state.range(0)));
    if (!shared.view) {
        state.SkipWithError("no GL context");
        return;
    }
    auto grid = std::make_shared<NXMediaBrowser>();
    grid->setMDataSource(shared.list);
    grid->setMIsSelectionMode(true);
    // Four thumbnails per row across the 320-point width.
    grid->setMNumberOfThumnailsPerRow(4);
    // Half a row scrolled, so that nine rows are partly in view.
    grid->scrollToPositionAnimated(40, false);
    shared.view->setMRenderer(grid);
    // One draw before the timed loop, so the first frame's work is not counted.
    shared.view->drawSelf();
    for (auto _ : state)
        shared.view->drawSelf();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    shared.view->setMRenderer(nullptr);
}
BENCHMARK(BM_GridFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_ViewerFrame(benchmark::State& state)
{
    SharedView shared(static_cast<double>(state.range(0)));
    if (!shared.view) {
        state.SkipWithError("no GL context");
        return;
    }
    auto viewer = std::make_shared<NXMediaViewer>();
    viewer->setMDataSource(shared.list);
    viewer->setMImageIndex(1);
    viewer->relaodData();
    (void)platform::RunLoop::current().runUntil([&] { return !viewer->mLoadedTextureIDs().empty(); }, 10);
    shared.view->setMRenderer(viewer);
    for (auto _ : state)
        shared.view->drawSelf();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // The renderer is detached before SharedView's destructor tears the view down.
    shared.view->setMRenderer(nullptr);
}
BENCHMARK(BM_ViewerFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}

// Supplies main, which runs every registered benchmark.
BENCHMARK_MAIN();
