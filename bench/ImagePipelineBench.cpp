// The save of a new 12-megapixel photo: decode, medium image, raw thumbnail. Set
// PELMO_BENCH_PHOTO to a JPEG file to use a real photo instead of the synthetic one.
#include "Support/PhotoPipeline.h"

#include "Classes/Model/ImageResize.h"
#include "Platform/Graphics/Image.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

const platform::Data& photo()
{
    static const platform::Data bytes = [] {
        if (const char* path = std::getenv("PELMO_BENCH_PHOTO")) {
            std::ifstream file(path, std::ios::binary);
            return platform::Data { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
        }
        return pelmo::bench::syntheticPhoto(4000, 3000);
    }();
    return bytes;
}

void MediumAndThumbnail(benchmark::State& state)
{
    double scale = static_cast<double>(state.range(0));
    for (auto _ : state) {
        auto output = pelmo::bench::makeMediumAndThumbnail(photo(), scale);
        benchmark::DoNotOptimize(output);
    }
}
BENCHMARK(MediumAndThumbnail)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The same work without the decoder's reduction: what the reduction saves.
void MediumAndThumbnailFromFullDecode(benchmark::State& state)
{
    for (auto _ : state) {
        auto image = platform::Image::fromData(photo());
        auto medium = resizedImageWithAspectRatioBoundsInterpolationQuality(
            *image, { 427, 320 }, platform::InterpolationQuality::Low);
        auto encoded = medium->jpegData(1.0);
        auto thumbnail = resizedImageDataInterpolationQuality(
            *image, { 128, 128 }, platform::InterpolationQuality::Default);
        benchmark::DoNotOptimize(encoded);
        benchmark::DoNotOptimize(thumbnail);
    }
}
BENCHMARK(MediumAndThumbnailFromFullDecode)->Unit(benchmark::kMillisecond);

void FullDecode(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::Image::fromData(photo()));
}
BENCHMARK(FullDecode)->Unit(benchmark::kMillisecond);

}

BENCHMARK_MAIN();
