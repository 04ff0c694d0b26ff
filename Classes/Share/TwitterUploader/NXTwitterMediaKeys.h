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

// What the upload sends after the path and the message, in this order.
inline constexpr std::array<std::string_view, 10> uploadFieldOrder = { MediaPlayListId, MediaResponseParent,
    MediaYoutubeUserId, MediaYoutubePassword, MediaTags, MediaGeoLattitude, MediaGeoLongitude, MediaPosterImage,
    MediaSource, MediaEventId };

}
