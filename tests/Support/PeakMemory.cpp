/*
 * Measures a piece of work by resetting the kernel's peak resident memory, reading VmRSS at the
 * start and VmHWM later from /proc/self/status, and timing the span with the steady clock.
 */
#include "Support/PeakMemory.h"

#include <fstream>
#include <string>

namespace pelmo::test {

namespace {

// A "Vm...:" line of /proc/self/status, in bytes.
std::size_t statusValue(const std::string& name)
{
    std::ifstream status("/proc/self/status");
    std::string key;
    std::size_t kilobytes = 0;
    std::string unit;
    while (status >> key) {
        // Matches the key with its colon, reads the kilobyte figure and its unit, and scales by
        // 1024; any other line is skipped to its end.
        if (key == name + ":" && status >> kilobytes >> unit)
            return kilobytes * 1024;
        status.ignore(4096, '\n');
    }
    // A field that is not found answers 0.
    return 0;
}

}

PeakMemory::PeakMemory()
    : began_(std::chrono::steady_clock::now())
{
    // "5" sets the peak back to what is resident now.
    std::ofstream("/proc/self/clear_refs") << "5";
    start_ = statusValue("VmRSS");
}

std::size_t PeakMemory::riseInBytes() const
{
    const std::size_t peak = statusValue("VmHWM");
    // A peak below the starting figure answers 0 rather than wrapping around.
    return peak > start_ ? peak - start_ : 0;
}

double PeakMemory::seconds() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - began_).count();
}

}
