/*
 * Serves a multipart HTTP body in three consecutive parts: the header string, the movie file's
 * bytes and the closing line. One counter, mNumberOfBytesRead_, gives the position across all
 * three. read fills the caller's buffer by calling readPart repeatedly until the buffer is full or
 * the announced length is reached, reporting progress and checking the delegate for cancellation.
 * rewind returns both the file and the counter to the start.
 */
#include "Classes/Share/NXStream.h"

#include <algorithm>
#include <cstring>

std::shared_ptr<NXStream> NXStream::initWithFilePathBodyDelegate(const std::filesystem::path& moviePath,
    std::string header, std::string closingLine, std::shared_ptr<NXStreamDelegate> delegate)
{
    std::error_code error;
    // The size is measured once, and it fixes the announced length for the whole upload.
    const auto size = std::filesystem::file_size(moviePath, error);
    if (error)
        return nullptr;
    // The stream owns the opened file and closes it in its destructor.
    std::FILE* file = std::fopen(moviePath.c_str(), "rb");
    if (!file)
        return nullptr;
    return std::make_shared<NXStream>(file, size, std::move(header), std::move(closingLine), std::move(delegate));
}

NXStream::NXStream(std::FILE* file, std::uint64_t fileSize, std::string header, std::string closingLine,
    std::shared_ptr<NXStreamDelegate> delegate)
    : mInputStream_(file)
    , mHeader_(std::move(header))
    , closingLine_(std::move(closingLine))
    , mDelegate_(std::move(delegate))
    , mTotalByteCount_(fileSize)
{
}

NXStream::~NXStream()
{
    std::fclose(mInputStream_);
}

std::optional<std::size_t> NXStream::read(char* buffer, std::size_t capacity)
{
    // Cancellation is checked once per read, before any bytes are copied.
    if (cancelled())
        return std::nullopt;
    std::size_t delivered = 0;
    // The file's end moves straight on to the closing line within the same read, so the body is
    // exactly as long as announced whatever pieces the connection asks for.
    while (delivered < capacity && mNumberOfBytesRead_ < length()) {
        auto part = readPart(buffer + delivered, capacity - delivered);
        if (!part)
            return std::nullopt;
        delivered += *part;
        mNumberOfBytesRead_ += *part;
    }
    // Progress is reported only after a read that delivered something; a read at the end returns 0
    // without reporting.
    if (mDelegate_ && delivered > 0)
        mDelegate_->readBytesTotalByteCount(mNumberOfBytesRead_, mTotalByteCount_);
    return delivered;
}

std::optional<std::size_t> NXStream::readPart(char* buffer, std::size_t capacity)
{
    // Example with a 100-byte header, a 1000-byte file and a 20-byte closing line: positions 0–99
    // are header, 100–1099 file and 1100–1119 closing line. A read at position 90 asking for 50
    // bytes gets 10 header bytes here, then 40 file bytes on the loop's next pass.
    const std::uint64_t headEnd = mHeader_.size();
    const std::uint64_t fileEnd = headEnd + mTotalByteCount_;
    const std::uint64_t at = mNumberOfBytesRead_;
    if (at < headEnd) {
        const std::size_t count = std::min<std::uint64_t>(capacity, headEnd - at);
        std::memcpy(buffer, mHeader_.data() + at, count);
        return count;
    }
    if (at < fileEnd) {
        const std::size_t wanted = std::min<std::uint64_t>(capacity, fileEnd - at);
        // fread continues from the file's own position, which matches the counter because only
        // this call reads the file and rewind seeks both back to the start.
        const std::size_t count = std::fread(buffer, 1, wanted, mInputStream_);
        // A movie cut short since it was measured cannot fill the announced length.
        if (count == 0)
            return std::nullopt;
        return count;
    }
    // The offset into the closing line is the position past the file's end, for example 1105 −
    // 1100 = 5.
    const std::size_t count = std::min<std::uint64_t>(capacity, length() - at);
    std::memcpy(buffer, closingLine_.data() + (at - fileEnd), count);
    return count;
}

bool NXStream::rewind()
{
    // If the seek fails, the counter is left where it was and false is returned.
    if (std::fseek(mInputStream_, 0, SEEK_SET) != 0)
        return false;
    mNumberOfBytesRead_ = 0;
    return true;
}

bool NXStream::cancelled() const
{
    return mDelegate_ && mDelegate_->mIsUploadCancelled();
}
