#pragma once

#include <pthread.h>

#include <string>

namespace pelmo::test {

// This process's threads, as the system lists them in /proc/self/task.
int threadCount();
// Those whose system name (the first 15 bytes of what Thread::setName gave) is `name`.
int threadsNamed(const std::string& name);

// While one lives, the system starts no new thread: the stack a new thread asks for by default is
// larger than the whole address space.
class NoNewThreads {
public:
    NoNewThreads();
    ~NoNewThreads();
    NoNewThreads(const NoNewThreads&) = delete;
    NoNewThreads& operator=(const NoNewThreads&) = delete;

private:
    pthread_attr_t previous_;
    bool saved_ = false;
};

}
