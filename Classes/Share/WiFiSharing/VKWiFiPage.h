#pragma once

#include "Classes/Share/WiFiSharing/VKSharedMedia.h"

#include <filesystem>
#include <string>

// The XHTML page the web server shows for "/", "photos" and "videos": the frame with its tab
// bar and count, and one cell per shared medium with its thumbnail, date, size, duration and
// download button. Built in one pass into one text.
class VKWiFiPage {
public:
    enum class Kind { Photos, Videos, FrameOnly };

    // `mediaBase` is the folder holding "Photos" and "Videos" (Documents).
    static std::string build(Kind kind, const VKSharedMedia& media, const std::filesystem::path& mediaBase);
    // "EEE, d MMM, h:m a" in local time, as the cells show a modification date.
    static std::string dateText(std::time_t seconds);
    // Minutes and seconds of a duration, "%.2d:%.2d".
    static std::string durationText(double seconds);
};
