#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform {
class View;
}

// The view of a screen that a later issue builds: its title in the middle and a "Done" button
// that runs `done`.
std::shared_ptr<platform::View> makeStandInScreenView(const std::string& title, std::function<void()> done);
