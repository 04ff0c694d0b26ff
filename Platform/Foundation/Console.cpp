/*
 * Routes formatted console text either to an installed sink or to standard output and error, using
 * one process-wide settings object guarded by a mutex. The printf-style helpers measure the text,
 * format it and hand it to Console::write. Console::write copies the sink under the lock and calls
 * it after the lock is released, so a sink that calls setSink or setQuiet does not deadlock.
 */
#include "Platform/Foundation/Console.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

namespace platform {

namespace {

struct Settings {
    std::mutex mutex;
    bool quiet = false;
    Console::Sink sink;
};

Settings& settings()
{
    // Allocated once and never deleted, so a write made during static destruction still finds the
    // settings.
    static auto* instance = new Settings;
    return *instance;
}

void writeFormatted(Console::Stream stream, const char* format, va_list arguments, std::string_view ending)
{
    va_list copy;
    va_copy(copy, arguments);
    // This is a measuring pass on a copy, because vsnprintf consumes the va_list it is given; a
    // negative length from an encoding error yields an empty text.
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // Reserves one extra byte for the terminator that vsnprintf writes; pop_back removes it
    // afterwards.
    std::string text(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, arguments);
    text.pop_back();
    Console::write(stream, text.append(ending));
}

}

void Console::write(Stream stream, std::string_view text)
{
    auto& current = settings();
    Console::Sink sink;
    {
        std::lock_guard lock(current.mutex);
        // Quiet silences only the real streams, so a message still reaches an installed sink.
        if (!current.sink && current.quiet)
            return;
        sink = current.sink;
    }
    if (sink) {
        sink(stream, text);
        return;
    }
    auto* file = stream == Stream::Output ? stdout : stderr;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fflush(file);
}

void Console::setQuiet(bool quiet)
{
    auto& current = settings();
    std::lock_guard lock(current.mutex);
    current.quiet = quiet;
}

void Console::setSink(Sink sink)
{
    auto& current = settings();
    std::lock_guard lock(current.mutex);
    current.sink = std::move(sink);
}

void log(const char* text, ...)
{
    va_list arguments;
    va_start(arguments, text);
    writeFormatted(Console::Stream::Error, text, arguments, "\n");
    va_end(arguments);
}

void printError(const char* text, ...)
{
    va_list arguments;
    va_start(arguments, text);
    writeFormatted(Console::Stream::Error, text, arguments, "");
    va_end(arguments);
}

void print(const char* text, ...)
{
    va_list arguments;
    va_start(arguments, text);
    writeFormatted(Console::Stream::Output, text, arguments, "");
    va_end(arguments);
}

}
