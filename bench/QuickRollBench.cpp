// How long the browser screen takes to reload a library of 5,000 media: the list asks the store
// again, the grid lays its rows out, the filter counts and the toolbar are refreshed, as after
// every background save that arrives while the grid shows.

#include "Classes/AppShell/PelmoAppDelegate.h"
#include "Classes/CaptureController/RootViewController.h"
#include "Classes/Model/VKDataSource.h"
#include "Classes/OpenGL/NXMediaBrowserDataSource.h"
#include "Classes/QuickRoll/QuickRollViewController.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Graphics/BitmapContext.h"
#include "Platform/UI/NavigationController.h"
#include "Support/LaunchedApplication.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int libraryMedia = 5000;

void BM_BrowserReloadOf5000Media(benchmark::State& state)
{
    pelmo::bench::LaunchedApplication application(1.0);
    auto picture = *platform::BitmapContext::createImageContext({ 8, 8 }, true, 1.0)->makeImage();
    auto store = VKDataSource::sharedDataSource();
    for (int medium = 0; medium < libraryMedia; ++medium)
        store->createAndAddPhoto(picture);
    auto browser = QuickRollViewController::create();
    auto navigation = platform::NavigationController::create(browser);
    application.delegate->mRootViewController()->presentModalViewController(navigation, false);
    platform::RunLoop::main().runFor(0.0);
    for (auto _ : state)
        browser->backgroundSaveCompleted();
    state.counters["media"] = static_cast<double>(
        NXMediaBrowserDataSource::sharedMediaBrowserDataSource()->numberOfPhotos());
}
BENCHMARK(BM_BrowserReloadOf5000Media)->Unit(benchmark::kMillisecond);

}

BENCHMARK_MAIN();
