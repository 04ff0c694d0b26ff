#pragma once

#include "Platform/Foundation/Console.h"

#include <memory>
#include <mutex>
#include <string>

namespace pelmo::test {

// Takes every console message for itself while it lives, so that a case can check what the
// application wrote and where.
class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    std::string output() const;
    std::string error() const;

private:
    struct Texts {
        std::mutex mutex;
        std::string output;
        std::string error;
    };
    std::shared_ptr<Texts> texts_ = std::make_shared<Texts>();
};

}
