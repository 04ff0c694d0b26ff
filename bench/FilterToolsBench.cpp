// The filter and adjust tools' interactive paths against a 16.7 ms frame: one slider move of an
// adjustment (the effect's value stored, then a drawView of the editor's GL view through the pass
// cache, present with read-back included), the same move with the cache dropped (every pass
// redone, as after a deletion), and opening the filter strip, whose seven thumbnails the engine
// renders from a 50 x 50 copy. The photo is a 427 x 320 medium image with contrast, sharpness
// and saturation on, so that a cached move skips two of the three off-screen passes.

#include "Classes/AppShell/PelmoAppDelegate.h"
#include "Classes/ImageEdit/EAGLEditView.h"
#include "Classes/ImageEdit/VKAdjustButton.h"
#include "Classes/ImageEdit/VKAdjustController.h"
#include "Classes/ImageEdit/VKFIlterThumbnailView.h"
#include "Classes/ImageEdit/VKFilterController.h"
#include "Classes/ImageEdit/VKImageManager.h"
#include "Classes/Model/VKPhoto.h"
#include "Classes/OpenGL/EAGLView.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Slider.h"
#include "Platform/UI/Window.h"
#include "Support/LaunchedApplication.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace {

platform::Image mediumPicture()
{
    constexpr int width = 427;
    constexpr int height = 320;
    auto pixels = platform::PixelBuffer::allocate(width, height, platform::PixelFormat::RGBX);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = pixels->row(y) + x * 4;
            p[0] = static_cast<std::uint8_t>(x * 255 / width);
            p[1] = static_cast<std::uint8_t>(y * 255 / height);
            p[2] = static_cast<std::uint8_t>(128 + 100 * std::sin(x / 9.0) * std::cos(y / 7.0));
            p[3] = 255;
        }
    return platform::Image(pixels);
}

// The editor's view and image manager over the photo, with a navigation controller in a window to
// push a tool on.
struct Editor {
    Editor()
        : application(1.0)
    {
        if (auto shared = application.delegate->mGLView())
            editView = EAGLEditView::initWithFrame({ 0, 0, 320, 427 }, shared->shareGroup());
        if (!editView)
            return;
        editView->layoutSubviews();
        manager = VKImageManager::initWithImage(mediumPicture());
        photo = VKPhoto::initWithUIImage(mediumPicture());
        for (int effect : { 10, 11, 8 })
            photo->addEffectWithValues(effect, 1.3f);
        navigation = platform::NavigationController::create(std::make_shared<platform::ViewController>());
        window->addSubview(navigation->view());
    }

    pelmo::bench::LaunchedApplication application;
    std::shared_ptr<EAGLEditView> editView;
    std::shared_ptr<VKImageManager> manager;
    std::shared_ptr<VKPhoto> photo;
    std::shared_ptr<platform::Window> window = platform::Window::create({ 0, 0, 320, 480 });
    std::shared_ptr<platform::NavigationController> navigation;
};

// Range: the adjustment moved (10 contrast: its own pass again; 7 brightness: the colour matrix
// only); 1 in the second argument drops the cache before every move.
void BM_AdjustSliderMove(benchmark::State& state)
{
    Editor editor;
    if (!editor.editView) {
        state.SkipWithError("no GL context");
        return;
    }
    auto tool = VKAdjustController::initWithNibNameBundleAndPhoto(
        "VKAdjustController", platform::Bundle::main(), editor.photo);
    tool->setMImageManager(editor.manager);
    tool->setMGLEditView(editor.editView);
    editor.navigation->pushViewController(tool, false);
    auto button = tool->getAdjustButtonForType(static_cast<int>(state.range(0)));
    button->sendActionsForControlEvents(platform::ControlEvents::TouchUpInside);
    const bool dropCache = state.range(1) == 1;
    auto& slider = *tool->mAdjustSlider();
    bool up = false;
    for (auto _ : state) {
        if (dropCache)
            editor.photo->removeEffect(13); // not on: only marks a deletion
        slider.setValue((up = !up) ? 1.4f : 1.2f);
        slider.sendActionsForControlEvents(platform::ControlEvents::ValueChanged);
    }
}
BENCHMARK(BM_AdjustSliderMove)->Args({ 10, 0 })->Args({ 7, 0 })->Args({ 10, 1 })->Unit(benchmark::kMillisecond);

void BM_FilterStripThumbnails(benchmark::State& state)
{
    Editor editor;
    if (!editor.editView) {
        state.SkipWithError("no GL context");
        return;
    }
    int pictures = 0;
    for (auto _ : state) {
        auto tool = VKFilterController::initWithNibNameBundleAndPhoto(
            "VKFilterController", platform::Bundle::main(), editor.photo);
        tool->setMImageManager(editor.manager);
        tool->setMGLEditView(editor.editView);
        benchmark::DoNotOptimize(tool->view());
        pictures = static_cast<int>(std::count_if(tool->mOptionList().begin(), tool->mOptionList().end(),
            [](const auto& thumbnail) { return thumbnail->mThumbnailImage().has_value(); }));
    }
    if (pictures != 7)
        state.SkipWithError(
            "no thumbnails: the bundle has no EffectsInfo (build the bundle target or set PELMO_BUNDLE)");
}
BENCHMARK(BM_FilterStripThumbnails)->Unit(benchmark::kMillisecond);

}

BENCHMARK_MAIN();
