/*
 * Counts this process's threads by listing /proc/self/task, either all of them or those whose comm
 * name matches. It blocks thread creation by swapping the process-wide default pthread attributes
 * for ones that ask for an impossibly large stack, and restores the saved defaults when destroyed.
 */
#include "Support/ThreadCount.h"

#include <filesystem>
#include <fstream>
#include <functional>

namespace pelmo::test {

namespace {

// Far past the 128 TB a process can address, so the stack's mapping always fails.
constexpr std::size_t unmappableStack = std::size_t(1) << 50;

int threadsWhere(const std::function<bool(const std::filesystem::path& task)>& counts)
{
    std::error_code error;
    int count = 0;
    // If the task directory can't be read, the loop ends with the count so far, which is zero if
    // the directory never opened.
    for (auto it = std::filesystem::directory_iterator("/proc/self/task", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error))
        count += counts(it->path());
    return count;
}

}

int threadCount()
{
    return threadsWhere([](const std::filesystem::path&) { return true; });
}

int threadsNamed(const std::string& name)
{
    // The kernel keeps at most 15 bytes of a thread's name, so the wanted name is cut the same way
    // before comparing.
    const std::string wanted = name.substr(0, 15);
    return threadsWhere([&](const std::filesystem::path& task) {
        std::string seen;
        std::getline(std::ifstream(task / "comm"), seen);
        return seen == wanted;
    });
}

NoNewThreads::NoNewThreads()
    : saved_(pthread_getattr_default_np(&previous_) == 0)
{
    pthread_attr_t refusing;
    if (!saved_ || pthread_getattr_default_np(&refusing) != 0)
        return;
    pthread_attr_setstacksize(&refusing, unmappableStack);
    pthread_setattr_default_np(&refusing);
    pthread_attr_destroy(&refusing);
}

NoNewThreads::~NoNewThreads()
{
    if (!saved_)
        return;
    pthread_setattr_default_np(&previous_);
    pthread_attr_destroy(&previous_);
}

}
