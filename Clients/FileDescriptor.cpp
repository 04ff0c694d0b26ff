/*
 * Owns a POSIX descriptor opened for reading, accepts only regular files, records their fstat
 * status when adopted and closes the descriptor when destroyed.
 */
#include "Clients/FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace clients {

std::shared_ptr<FileDescriptor> FileDescriptor::openForReading(const std::filesystem::path& path)
{
    // With O_NONBLOCK, opening a FIFO for reading returns at once instead of waiting for a writer,
    // and fstat then rejects it.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    return fd < 0 ? nullptr : adoptRegularFile(fd);
}

std::shared_ptr<FileDescriptor> FileDescriptor::adoptRegularFile(int fd)
{
    struct stat status { };
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::make_shared<FileDescriptor>(fd, status);
}

FileDescriptor::~FileDescriptor()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::size_t FileDescriptor::readAt(std::uint64_t offset, char* into, std::size_t length) const
{
    std::size_t done = 0;
    while (done < length) {
        // pread reads at an absolute offset without moving the file position, so readers sharing
        // the descriptor do not disturb each other; EINTR is retried, and end of file or an error
        // returns the bytes read so far.
        ssize_t n = ::pread(fd_, into + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

}
