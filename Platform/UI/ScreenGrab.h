#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class Image;

// The handset's screen-image call: the frame the display last presented (320 x 480 points at the
// screen's scale, the status bar included), in the handset's layout: bytes B, G, R, A, rows
// unpadded, top-left first. Changes made since the last refresh are not in it, as on the handset,
// so a view shown just before the grab is not yet in its own picture. Safe from any thread; a
// frame is converted once however many threads ask for it.
class ScreenGrab {
public:
    struct Pixels {
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> bgra;
    };

    // Null when nothing has been presented: no key window yet, or (off the main thread) no frame
    // composed yet. On the main thread a screen never presented is composed at once.
    static std::shared_ptr<const Pixels> grab();
    // For a thread that records the screen: the first frame presented after the call, so that
    // each grab holds the picture of its own refresh (waits for the main loop to present it).
    static std::shared_ptr<const Pixels> grabNext();
    // The same frame as an image at the screen's scale, for code that crops or shows it.
    static std::shared_ptr<const Image> frame();
};

}
