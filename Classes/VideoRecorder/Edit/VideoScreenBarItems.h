#pragma once

#include <functional>
#include <memory>

namespace platform {
class View;
}

// The "Done" picture button that the video screen and the video share screen put at the right of
// their navigation bars: a view a navigation bar is high, the button at its natural size six
// points from the top.
namespace VideoScreenBarItems {

enum class DoneAlignment { Centre, Right };

std::shared_ptr<platform::View> doneButtonView(double width, DoneAlignment alignment, std::function<void()> action);

}
