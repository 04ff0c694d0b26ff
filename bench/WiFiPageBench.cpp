// Builds the WiFi photos page of a library of 5,000 photos: one attribute read per medium and
// one pass into one text.
#include "Classes/Share/WiFiSharing/VKWiFiPage.h"
#include "Support/FolderSharedMedia.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path makeLibrary(int photos)
{
    fs::path documents = fs::temp_directory_path() / ("pelmo-page-bench-" + std::to_string(::getpid())) / "Documents";
    for (int id = 1; id <= photos; ++id) {
        fs::create_directories(documents / "Photos" / std::to_string(id));
        std::ofstream(documents / "Photos" / std::to_string(id) / "original.jpg") << std::string(1000 + id, 'x');
    }
    return documents;
}

void PhotosPageOf5000(benchmark::State& state)
{
    fs::path documents = makeLibrary(5000);
    pelmo::bench::FolderSharedMedia media(documents);
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string page = VKWiFiPage::build(VKWiFiPage::Kind::Photos, media, documents);
        bytes = page.size();
        benchmark::DoNotOptimize(page);
    }
    state.counters["page_bytes"] = static_cast<double>(bytes);
    fs::remove_all(documents.parent_path());
}
BENCHMARK(PhotosPageOf5000)->Unit(benchmark::kMillisecond);

}

BENCHMARK_MAIN();
