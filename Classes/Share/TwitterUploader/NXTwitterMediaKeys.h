#pragma once

#include <array>
#include <string_view>

// The keys of a video post's information.
namespace NXTwitterMediaKeys {

inline constexpr std::string_view MediaPath = "MediaPath";
inline constexpr std::string_view MediaMessage = "MediaMessage";
inline constexpr std::string_view MediaPlayListId = "MediaPlayListId";
inline constexpr std::string_view MediaResponseParent = "MediaResponseParent";
inline constexpr std::string_view MediaYoutubeUserId = "MediaYoutubeUserId";
inline constexpr std::string_view MediaYoutubePassword = "MediaYoutubePassword";
inline constexpr std::string_view MediaTags = "MediaTags";
inline constexpr std::string_view MediaGeoLattitude = "MediaGeoLattitude";
inline constexpr std::string_view MediaGeoLongitude = "MediaGeoLongitude";
inline constexpr std::string_view MediaPosterImage = "MediaPosterImage";
inline constexpr std::string_view MediaSource = "MediaSource";
inline constexpr std::string_view MediaEventId = "MediaEventId";

// What the upload sends after the path and the message, in this order: each key with the name the
// video service gives that field (it drops fields it does not know without a word).
struct UploadField {
    std::string_view key;
    std::string_view serviceName;
};
inline constexpr std::array<UploadField, 10> uploadFields = { {
    { MediaPlayListId, "playlist_id" },
    { MediaResponseParent, "vidResponse_parent" },
    { MediaYoutubeUserId, "yt_username" },
    { MediaYoutubePassword, "yt_password" },
    { MediaTags, "user_tags" },
    { MediaGeoLattitude, "geo_latitude" },
    { MediaGeoLongitude, "geo_longitude" },
    { MediaPosterImage, "thumbnail" },
    { MediaSource, "source" },
    { MediaEventId, "event_id" },
} };

}
