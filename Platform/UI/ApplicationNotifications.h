#pragma once

#include <string_view>

namespace platform {

// Posted by Application::terminate before the delegate hears of it.
inline constexpr std::string_view ApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";

}
