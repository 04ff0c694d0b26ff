// How long one composited frame of the launched application's camera screen takes: the live
// preview of the camera's moving pattern under the bottom bar, the flash selector, the
// camera-swap button and the photo overlay. The preview runs at 30 frames a second, so a frame
// has 33 ms.

#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Compositor.h"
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

}

BENCHMARK_MAIN();
