#pragma once

#include <any>
#include <functional>
#include <map>
#include <string>
#include <string_view>

// How the camera hands a captured photo to the media store in the background, and what the
// store adds before it finishes on the main thread. The value under each key:
//   BGPhotoImageKey        platform::Image: the captured picture; always there
//   BGPhotoResolutionKey   platform::Value, a number read as 16-bit: 0 a quarter of each side,
//                          1 a half, 2 full; absent when the camera already prepared the picture
//   BGPhotoImageDataKey    platform::Data: the camera's own JPEG bytes, kept unchanged as
//                          "original.jpg" only at full resolution
//   BGPhotoGLLatitudeKey,
//   BGPhotoGLLongitudeKey  platform::Value numbers, read as doubles; absent or -1 for none
//   BGPhotoTagsKey         std::vector<std::string>: tags for the new medium; may be absent
//   BGPhotoZoomValue       platform::Value number: carried along, not read by the store
//   BGPhotoIDKey           platform::Value long: the new media id (added by the store)
//   BGPhotoKey             std::shared_ptr<VKPhoto>: the new record (added by the store)
using BGPhotoInfo = std::map<std::string, std::any, std::less<>>;

inline constexpr std::string_view BGPhotoImageKey = "BGPhotoImageKey";
inline constexpr std::string_view BGPhotoResolutionKey = "BGPhotoResolutionKey";
inline constexpr std::string_view BGPhotoImageDataKey = "BGPhotoImageDataKey";
inline constexpr std::string_view BGPhotoGLLatitudeKey = "BGPhotoGLLatitudeKey";
inline constexpr std::string_view BGPhotoGLLongitudeKey = "BGPhotoGLLongitudeKey";
inline constexpr std::string_view BGPhotoTagsKey = "BGPhotoTagsKey";
inline constexpr std::string_view BGPhotoZoomValue = "BGPhotoZoomValue";
inline constexpr std::string_view BGPhotoIDKey = "BGPhotoIDKey";
inline constexpr std::string_view BGPhotoKey = "BGPhotoKey";

// The value under `key` when it is there and of type T; null otherwise.
template <typename T> const T* bgPhotoInfoValue(const BGPhotoInfo& info, std::string_view key)
{
    auto found = info.find(key);
    return found == info.end() ? nullptr : std::any_cast<T>(&found->second);
}
