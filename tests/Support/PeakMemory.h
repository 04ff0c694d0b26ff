#pragma once

#include <chrono>
#include <cstddef>

namespace pelmo::test {

// What one piece of work cost the whole process: the rise of its peak resident memory over what
// was resident when the measure began, and the wall-clock time. The kernel's peak is reset at the
// start, so earlier work does not hide later peaks.
class PeakMemory {
public:
    PeakMemory();

    std::size_t riseInBytes() const;
    double seconds() const;

private:
    std::size_t start_ = 0;
    std::chrono::steady_clock::time_point began_;
};

}
