#pragma once

#include <functional>
#include <string_view>

namespace platform {

// Where the application's few console messages go: standard error and output, unless a test
// silences them or takes them for itself.
class Console {
public:
    enum class Stream { Output, Error };
    using Sink = std::function<void(Stream, std::string_view)>;

    static void write(Stream stream, std::string_view text);
    // Quiet drops what would reach the real streams; a sink still hears it.
    static void setQuiet(bool quiet);
    // Hears every message instead of the real streams; an empty sink restores them.
    static void setSink(Sink sink);
};

// A console message: the text and a line feed, on standard error.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Exactly the text, on standard error.
void printError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Exactly the text, on standard output.
void print(const char* format, ...) __attribute__((format(printf, 1, 2)));

}
