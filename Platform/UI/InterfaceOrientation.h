#pragma once

namespace platform {

// The handset's interface orientations, in its numbering.
enum class InterfaceOrientation { Portrait = 1, PortraitUpsideDown = 2, LandscapeRight = 3, LandscapeLeft = 4 };

}
