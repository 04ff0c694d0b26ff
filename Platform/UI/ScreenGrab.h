#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

// The handset's screen-image call: the whole screen (320 x 480 points at the screen's scale) with
// only the application's window on it, in the handset's layout: bytes B, G, R, A, rows unpadded,
// top-left first. Composition stays on the main thread; a grab asked from another thread waits
// for a screen composed after it asked, and the screen is composed at most once per display
// refresh however many threads ask, so grabbing never takes the main loop from the user.
class ScreenGrab {
public:
    struct Pixels {
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> bgra;
    };

    // Null when there is no key window, or when the main loop did not answer within a few seconds
    // (it has ended, or is blocked).
    static std::shared_ptr<const Pixels> grab();
};

}
