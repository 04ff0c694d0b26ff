#pragma once

#include "Platform/Graphics/Geometry.h"
#include "Platform/Media/CameraFrame.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {

// What the cameras see, fed by a test or the simulator: a built-in pattern that moves from frame
// to frame (so that successive shots differ), or image files shown one after the other. Frames
// are upright; the sensor itself lies on its side, which is why the video format's clean
// aperture is given landscape (CaptureDeviceInput). Safe from any thread.
class CameraFeed {
public:
    static CameraFeed& shared();

    // The pattern at `size` pixels (portrait; the default is 960 x 1280).
    void usePattern(Size size = { 960, 1280 });
    // The pattern, moving on only when a still capture takes a frame, its time strip counting
    // shots (a second each) instead of showing the clock: the same steps then show the same
    // frames however fast the machine draws, as screenshots need.
    void useStillPattern(Size size = { 960, 1280 });
    // False, and the feed unchanged, when the list is empty or a file is not a readable image.
    [[nodiscard]] bool useFiles(const std::vector<std::filesystem::path>& paths);

    // The next frame in full with its JPEG bytes, as a still capture takes it.
    CameraFrame nextFrame();
    // The next frame reduced to fit `size` pixels (never enlarged) and without JPEG bytes, as the
    // live preview and a movie take it.
    CameraFrame nextFrameFitting(Size size);
    // The same, reduced only as far as it still covers `size` (what an aspect-filled view needs).
    CameraFrame nextFrameCovering(Size size);
    // The size of the full frames, in pixels.
    Size frameSize() const;

private:
    struct FileFrame {
        Image image;
        std::shared_ptr<const Data> jpeg;
    };

    void setPattern(Size size, bool still);
    // The number of the next frame; only a still capture moves a still pattern on.
    std::uint64_t takeNumber(bool capture);
    CameraFrame frameNumbered(std::uint64_t number, std::optional<Size> size, bool withJpeg);

    mutable std::mutex mutex_;
    Size patternSize_ { 960, 1280 };
    std::vector<FileFrame> files_;
    bool still_ = false;
    std::uint64_t nextNumber_ = 0;
};

}
