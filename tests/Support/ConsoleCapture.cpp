/*
 * Sends the console's messages into two shared buffers while the object lives; the readers copy
 * them out under the same mutex the sink writes under.
 */
#include "Support/ConsoleCapture.h"

namespace pelmo::test {

ConsoleCapture::ConsoleCapture()
{
    // The sink captures the shared pointer by value, so its own copy keeps the buffers alive for
    // as long as the sink itself exists.
    platform::Console::setSink([texts = texts_](platform::Console::Stream stream, std::string_view text) {
        std::lock_guard lock(texts->mutex);
        (stream == platform::Console::Stream::Output ? texts->output : texts->error).append(text);
    });
}

ConsoleCapture::~ConsoleCapture()
{
    platform::Console::setSink(nullptr);
}

std::string ConsoleCapture::output() const
{
    std::lock_guard lock(texts_->mutex);
    return texts_->output;
}

std::string ConsoleCapture::error() const
{
    std::lock_guard lock(texts_->mutex);
    return texts_->error;
}

}
