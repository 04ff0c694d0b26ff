// The application's own screen paths, as the browser uses them: one redraw of the shared GL view
// (clear, a grid of 20 raw-thumbnail textures with their overlays drawn through the texture
// cache, present with read-back), which runs 45 times a second so has 22 ms; and one composited
// frame of the launched application's window with that view on top, as a screenshot or the
// recorder's grab takes it (25 a second, 40 ms).

#include "Classes/AppShell/PelmoAppDelegate.h"
#include "Classes/OpenGL/CRenderElement.h"
#include "Classes/OpenGL/CTextureManager.h"
#include "Classes/OpenGL/EAGLView.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/UI/Compositor.h"
#include "Platform/UI/Window.h"
#include "Support/LaunchedApplication.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

constexpr int thumbnailCount = 20;
constexpr int perRow = 4;
constexpr float cell = 79.0f;

// Packed-RGB thumbnails as the library writes them, one file per medium.
std::vector<std::string> writeThumbnails(const std::filesystem::path& folder)
{
    std::vector<std::string> paths;
    for (int i = 0; i < thumbnailCount; ++i) {
        platform::Data bytes(128 * 128 * 3);
        for (std::size_t p = 0; p < bytes.size(); ++p)
            bytes[p] = static_cast<std::uint8_t>(p * (i + 1));
        const auto path = folder / (std::to_string(i) + ".raw");
        (void)platform::FileManager::writeAtomically(path, bytes);
        paths.push_back(path.string());
    }
    return paths;
}

// A grid frame: every cell's thumbnail, a border over it, a lock on every fifth.
class GridRenderer : public GLUpdateProtocol {
public:
    explicit GridRenderer(std::vector<std::string> thumbnails)
        : thumbnails_(std::move(thumbnails))
    {
    }

    void drawSelf() override
    {
        for (int i = 0; i < thumbnailCount; ++i) {
            element_.setMDisaplayRect({ 2.0 + (i % perRow) * cell, 44.0 + (i / perRow) * cell, cell - 4, cell - 4 });
            element_.setMGraphicID(thumbnails_[static_cast<std::size_t>(i)]);
            element_.drawSelf(0);
            element_.setMGraphicID(std::string("AlphaBorder.png"));
            element_.drawSelf(0);
            if (i % 5 == 0) {
                element_.setMGraphicID(std::string("LockImage.png"));
                element_.drawSelf(0);
            }
        }
    }

private:
    std::vector<std::string> thumbnails_;
    CRenderElement element_;
};

struct LaunchedApplication {
    explicit LaunchedApplication(double scale)
        : application(scale)
    {
        view = application.delegate->mGLView();
        if (!view)
            return;
        application.delegate->window()->addSubview(view);
        view->setMRenderer(std::make_shared<GridRenderer>(writeThumbnails(application.home)));
        view->drawSelf();
    }
    ~LaunchedApplication() { view.reset(); }

    pelmo::bench::LaunchedApplication application;
    std::shared_ptr<EAGLView> view;
};

void BM_SharedViewRedraw(benchmark::State& state)
{
    LaunchedApplication application(static_cast<double>(state.range(0)));
    if (!application.view) {
        state.SkipWithError("no GL context");
        return;
    }
    for (auto _ : state)
        application.view->drawSelf();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SharedViewRedraw)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_WindowFrame(benchmark::State& state)
{
    LaunchedApplication application(static_cast<double>(state.range(0)));
    if (!application.view) {
        state.SkipWithError("no GL context");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::Compositor::renderKeyWindow());
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WindowFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}

BENCHMARK_MAIN();
