#pragma once

#include "Platform/Foundation/HTTPBodySource.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

// Who follows a streamed upload: told the bytes delivered after every read (on the connection's
// thread) and asked whether the upload was cancelled.
class NXStreamDelegate {
public:
    virtual ~NXStreamDelegate() = default;
    virtual void readBytesTotalByteCount(std::uint64_t delivered, std::uint64_t total) = 0;
    virtual bool mIsUploadCancelled() const = 0;
};

// A multipart body that never holds the movie in memory: the head built beforehand, the movie
// file's bytes, then the closing boundary line. A read never delivers more than asked for; once
// the upload is cancelled the body fails, so the connection stops sending.
class NXStream : public platform::HTTPBodySource {
public:
    // Nothing when the movie cannot be opened.
    static std::shared_ptr<NXStream> initWithFilePathBodyDelegate(const std::filesystem::path& moviePath,
        std::string header, std::string closingLine, std::shared_ptr<NXStreamDelegate> delegate);
    NXStream(std::FILE* file, std::uint64_t fileSize, std::string header, std::string closingLine,
        std::shared_ptr<NXStreamDelegate> delegate);
    ~NXStream() override;
    NXStream(const NXStream&) = delete;
    NXStream& operator=(const NXStream&) = delete;

    std::optional<std::size_t> read(char* buffer, std::size_t capacity) override;
    bool rewind() override;

    // Head, file and closing line: what Content-Length announces.
    std::uint64_t length() const { return mHeader_.size() + mTotalByteCount_ + closingLine_.size(); }
    std::uint64_t mNumberOfBytesRead() const { return mNumberOfBytesRead_; }
    std::uint64_t mTotalByteCount() const { return mTotalByteCount_; }

private:
    std::optional<std::size_t> readPart(char* buffer, std::size_t capacity);
    bool cancelled() const;

    std::FILE* mInputStream_;
    std::string mHeader_;
    std::string closingLine_;
    std::shared_ptr<NXStreamDelegate> mDelegate_;
    std::uint64_t mNumberOfBytesRead_ = 0;
    std::uint64_t mTotalByteCount_ = 0;
};
