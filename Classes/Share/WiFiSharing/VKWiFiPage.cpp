/*
 * Builds the sharing page as one string: a fixed head with style sheets and scripts, a tab bar
 * marking the current kind, a count, one cell per shared medium of that kind, and a fixed tail.
 * Each cell reads the original's size and date from its file on disk, and the shape and duration
 * from the shared media. It then links the thumbnail and the download.
 */
#include "Classes/Share/WiFiSharing/VKWiFiPage.h"

#include "Classes/Share/WiFiSharing/HTTPRequestPath.h"

#include <cstdio>
#include <ctime>

namespace fs = std::filesystem;

namespace {

const char* const pageStart
    = R"(<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Transitional//EN" "http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd">
<html xmlns="http://www.w3.org/1999/xhtml">
<head>
<meta http-equiv="Content-Type" content="text/html; charset=UTF-8" />
<title>WiFi Sharing</title>
<link href="WiFi/Css/style.css" rel="stylesheet" type="text/css" />
<script type="text/javascript" src="WiFi/Scripts/jquery.js"></script>
<script type="text/javascript" src="WiFi/Scripts/jquery.pngFix.js"></script>
<script type="text/javascript" src="WiFi/Scripts/overlay.js"></script>
<script type="text/javascript">
$(document).ready(function(){
$(document).pngFix();
});
</script>
<link href="WiFi/Css/st.css" rel="stylesheet" type="text/css" />
</head>
<body>
<div id="container">
<div id="header"><img src="WiFi/Images/BrowserPreview_01.jpg" alt="logo" width="372" height="99" /></div><!-- end of header -->
<div id="nav">
<div id="navlt">)";

const char* const photosTabs
    = R"(<img src="WiFi/Images/Photos_Selected.jpg" alt="photos tab" width="102" height="32" /><a href="videos"><img src="WiFi/Images/Videos.jpg" alt="Videos" width="103" height="32" border="0" /></a>)";
const char* const videosTabs
    = R"(<a href="photos"><img src="WiFi/Images/Photos.jpg" alt="photos tab" width="102" height="32" border="0" /></a><img src="WiFi/Images/Video_Selected.jpg" alt="Videos" width="103" height="32" />)";

const char* const pageEnd = R"(<div class="c_lear"></div>
</div><!-- end of wrapper -->
</div><!-- end of content -->
</div><!-- end of container -->
</body>
</html>
)";

std::string format(const char* pattern, auto... values)
{
    // Output longer than 511 bytes is cut short by snprintf, which keeps the terminator.
    char text[512];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

void appendCell(std::string& page, long id, VKSharedMedia::Kind kind, const VKSharedMedia& media, const fs::path& base)
{
    // Paths are relative to the page, e.g. "Photos/42/original.jpg".
    std::string folder = std::string(VKSharedMedia::folderName(kind)) + "/" + std::to_string(id) + "/";
    std::string original = folder + VKSharedMedia::originalName(kind);
    // What a link there leads to is not this medium's (and cannot be downloaded): it shows as
    // an original that cannot be read.
    auto info = HTTPRequestPath::statusWithoutLinks(base / original);
    // An unreadable original shows as 0.00 MB with no date; 3,145,728 bytes show as "3.00 MB".
    double megabytes = info ? static_cast<double>(info->st_size) / (1024.0 * 1024.0) : 0.0;
    std::string date = info ? VKWiFiPage::dateText(info->st_mtime) : std::string();
    VKSharedMedia::Shape shape = media.mediaSize(id);
    // A square shape, or an unknown (0, 0) one, counts as tall.
    bool wide = shape.width > shape.height;
    std::string sizeLine = kind == VKSharedMedia::Kind::Video
        ? VKWiFiPage::durationText(media.mediaDuration(id)) + format(", %.2f MB", megabytes)
        : format("%.2f MB", megabytes);

    page += "<div class=\"cell\">\n";
    // Wide thumbnails are drawn 125 by 94, tall ones 125 by 167.
    page += format(
        "<div class=\"%s\"><img src=\"%sthumbnail.raw\" width=\"125\" height=\"%d\" border=\"0\" alt=\"\" /></div>\n",
        wide ? "image1" : "image", folder.c_str(), wide ? 94 : 167);
    page += format("<div class=\"img_overlay\"><img src=\"WiFi/Images/%s\" width=\"125\" height=\"167\" border=\"0\" "
                   "alt=\"\" /></div>\n",
        kind == VKSharedMedia::Kind::Video ? "Play.png" : "ph_overlay.png");
    // The download button links the original itself, with an "?is_download" query.
    page += "<p>" + date + "<br />" + sizeLine + "<br /><br /><a href=\"" + original
        + "?is_download\"><img src=\"WiFi/Images/Download.png\" width=\"130\" height=\"28\" border=\"0\" alt=\"\" "
          "/></a></p>\n";
    page += "</div><!-- end of cell -->\n";
}

}

std::string VKWiFiPage::build(Kind kind, const VKSharedMedia& media, const fs::path& mediaBase)
{
    auto mediaKind = kind == Kind::Videos ? VKSharedMedia::Kind::Video : VKSharedMedia::Kind::Photo;
    // The bare frame lists nothing and shows no count.
    std::vector<long> ids = kind == Kind::FrameOnly ? std::vector<long> {} : media.sharedMediaIDs(mediaKind);
    std::string count;
    if (kind != Kind::FrameOnly)
        count = format(kind == Kind::Photos ? "%d Photos Total" : "%d Videos Total", static_cast<int>(ids.size()));

    std::string page = pageStart;
    // The bare frame gets no tabs.
    page += kind == Kind::Photos ? photosTabs : kind == Kind::Videos ? videosTabs : "";
    page += "</div>\n<div id=\"navrt\">" + count + "</div>\n";
    page += "<div class=\"c_lear\"></div>\n</div><!-- end of navigation -->\n<div id=\"content\">\n<div "
            "id=\"wrapper\">\n";
    for (long id : ids)
        appendCell(page, id, mediaKind, media, mediaBase);
    return page + pageEnd;
}

std::string VKWiFiPage::dateText(std::time_t seconds)
{
    static const char* const days[] = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
    static const char* const months[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov",
        "Dec" };
    std::tm local {};
    localtime_r(&seconds, &local);
    // The hour uses a twelve-hour clock: hour 0 shows as 12 AM, 12 as 12 PM, and 13 as 1 PM.
    int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
    return format("%s, %d %s, %d:%d %s", days[local.tm_wday], local.tm_mday, months[local.tm_mon], hour, local.tm_min,
        local.tm_hour < 12 ? "AM" : "PM");
}

std::string VKWiFiPage::durationText(double seconds)
{
    // Fractions are dropped, and the precision pads each number to two digits, so 125.7 seconds
    // gives "02:05".
    long whole = static_cast<long>(seconds);
    return format("%.2ld:%.2ld", whole / 60, whole % 60);
}
