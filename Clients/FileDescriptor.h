#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace clients {

// An open file that closes itself; shared by a reply and the socket that sends from it.
class FileDescriptor {
public:
    // Opens a regular file for reading; empty when it cannot be opened or is not a regular file.
    static std::shared_ptr<FileDescriptor> openForReading(const std::filesystem::path& path);

    explicit FileDescriptor(int fd)
        : fd_(fd)
    {
    }
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int fd() const { return fd_; }
    std::uint64_t size() const;
    // Reads up to `length` bytes at `offset`; fewer at the end of the file, none on failure.
    std::size_t readAt(std::uint64_t offset, char* into, std::size_t length) const;

private:
    int fd_ = -1;
};

// A stretch of an open file for a socket to send without copying it into memory.
struct FileRegion {
    std::shared_ptr<FileDescriptor> file;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

}
