// How long one composited frame of the launched application's camera screen takes: the live
// preview of the camera's moving pattern under the bottom bar, the flash selector, the
// camera-swap button and the photo overlay. The preview runs at 30 frames a second, so a frame
// has 33 ms; while an animation runs the display composes at every 60 Hz refresh, so a frame with
// a fade running has 16.7 ms.

#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Compositor.h"
#include "Platform/UI/Window.h"
#include "Support/LaunchedApplication.h"

#include <benchmark/benchmark.h>

namespace {

void BM_CameraScreenWithLivePreview(benchmark::State& state)
{
    pelmo::bench::LaunchedApplication camera(static_cast<double>(state.range(0)));
    // The bar comes back on the next turn, and the preview starts.
    platform::RunLoop::main().runFor(0.1);
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::Compositor::renderKeyWindow());
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CameraScreenWithLivePreview)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The same screen under the capture's white flash while it fades, drawn where it is at each frame.
void BM_CameraScreenDuringAFade(benchmark::State& state)
{
    pelmo::bench::LaunchedApplication camera(static_cast<double>(state.range(0)));
    platform::RunLoop::main().runFor(0.1);
    auto flash = platform::View::create({ 0, 0, 320, 427 });
    flash->setBackgroundColor(platform::Color::white(1.0, 0.7));
    platform::Application::shared().keyWindow()->addSubview(flash);
    // Long enough to outlast the measurement, so that every frame is drawn in the middle of it.
    platform::Animation::animate(3600.0, 0.0, [&] { flash->setAlpha(0.0); });
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::Compositor::renderKeyWindow());
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CameraScreenDuringAFade)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}

BENCHMARK_MAIN();
