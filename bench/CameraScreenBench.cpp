// How long one composited frame of the launched application's camera screen takes: the live
// preview of the camera's moving pattern under the bottom bar, the flash selector, the
// camera-swap button and the photo overlay. The preview runs at 30 frames a second, so a frame
// has 33 ms.

#include "App/MainInterface.h"
#include "Classes/AppShell/PelmoAppDelegate.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Singletons.h"
#include "Platform/Services/Device.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Compositor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct LaunchedCamera {
    explicit LaunchedCamera(double scale)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pelmo-bench-XXXXXX").string();
        home = mkdtemp(pattern.data());
        platform::Singletons::resetAll();
        (void)platform::Paths::setHome(home);
        platform::Device::current().setScreenScale(scale);
        delegate = MainInterface::load();
        platform::Application::shared().launch();
        platform::RunLoop::main().runFor(0.1);
    }
    ~LaunchedCamera()
    {
        platform::Application::shared().terminate();
        delegate.reset();
        platform::Singletons::resetAll();
        std::error_code error;
        std::filesystem::remove_all(home, error);
    }

    std::filesystem::path home;
    std::shared_ptr<PelmoAppDelegate> delegate;
};

void BM_CameraScreenWithLivePreview(benchmark::State& state)
{
    LaunchedCamera camera(static_cast<double>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::Compositor::renderKeyWindow());
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CameraScreenWithLivePreview)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}

BENCHMARK_MAIN();
