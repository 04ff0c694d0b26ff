// PNG files from outside: a decode either fails with a reason or gives a picture within the
// outside limits, and the picture encodes again.
#include "Platform/Graphics/PngCodec.h"

#include <cstdint>
#include <cstdlib>

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const DecodeLimits limits = DecodeLimits::outside();
    DecodeFailure failure = DecodeFailure::None;
    auto pixels = PngCodec::decode({ data, size }, limits, &failure);
    if ((pixels != nullptr) != (failure == DecodeFailure::None))
        std::abort();
    if (!pixels)
        return 0;
    if (static_cast<long long>(pixels->width()) * pixels->height() > limits.maximumPixels)
        std::abort();
    if (PngCodec::encode(*pixels).empty())
        std::abort();
    return 0;
}
