#pragma once

#include <cstddef>
#include <string>

// A text made of `times` copies of `text`, for inputs that must reach a size or a limit.
inline std::string repeated(const std::string& text, int times)
{
    std::string out;
    out.reserve(text.size() * static_cast<std::size_t>(times > 0 ? times : 0));
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}
