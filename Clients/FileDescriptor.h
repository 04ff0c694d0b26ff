#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <sys/stat.h>

namespace clients {

// An open file that closes itself; shared by a reply and the socket that sends from it.
class FileDescriptor {
public:
    // Opens a regular file for reading; empty when it cannot be opened or is not a regular file.
    static std::shared_ptr<FileDescriptor> openForReading(const std::filesystem::path& path);
    // Takes over a descriptor just opened for reading; empty (and the descriptor closed) unless
    // it is a regular file.
    static std::shared_ptr<FileDescriptor> adoptRegularFile(int fd);

    FileDescriptor(int fd, const struct stat& status)
        : fd_(fd)
        , status_(status)
    {
    }
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int fd() const { return fd_; }
    // The file as it was when opened: a reply promises the length the file had then.
    const struct stat& status() const { return status_; }
    std::uint64_t size() const { return static_cast<std::uint64_t>(status_.st_size); }
    // Reads up to `length` bytes at `offset`; fewer at the end of the file, none on failure.
    std::size_t readAt(std::uint64_t offset, char* into, std::size_t length) const;

private:
    int fd_ = -1;
    struct stat status_ { };
};

// A stretch of an open file for a socket to send without copying it into memory.
struct FileRegion {
    std::shared_ptr<FileDescriptor> file;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

}
