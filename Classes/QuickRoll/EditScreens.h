#pragma once

#include <cstdint>
#include <memory>

namespace platform {
class NavigationController;
}

// The screen the browser screens open to edit a medium, in a navigation controller of its own
// ready to be presented: the photo editor for a photo, the video screen for a video, each told
// that the browser opened it.
std::shared_ptr<platform::NavigationController> makeEditScreen(std::int64_t mediaId, bool isVideo);
