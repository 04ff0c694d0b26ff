#pragma once

#include <any>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace platform {

// What the image picker hands back: objects by key. The value under each of the platform's keys:
//   ImagePickerMediaTypeKey      std::string: ImageMediaType or MovieMediaType
//   ImagePickerOriginalImageKey  platform::Image: the picture taken
//   ImagePickerMediaURLKey       std::filesystem::path: the movie file
using MediaInfo = std::map<std::string, std::any, std::less<>>;

inline constexpr std::string_view ImagePickerMediaTypeKey = "UIImagePickerControllerMediaType";
inline constexpr std::string_view ImagePickerOriginalImageKey = "UIImagePickerControllerOriginalImage";
inline constexpr std::string_view ImagePickerMediaURLKey = "UIImagePickerControllerMediaURL";

// The media type identifiers.
inline constexpr std::string_view ImageMediaType = "public.image";
inline constexpr std::string_view MovieMediaType = "public.movie";

// The value under `key` when it is there and of type T; null otherwise.
template <typename T> const T* mediaInfoValue(const MediaInfo& info, std::string_view key)
{
    auto found = info.find(key);
    return found == info.end() ? nullptr : std::any_cast<T>(&found->second);
}

}
