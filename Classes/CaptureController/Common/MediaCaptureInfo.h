#pragma once

#include "Platform/Media/MediaInfo.h"

#include <string_view>

// The dictionaries that carry a capture result (didCaptureMediaWithInfo) and the start of a
// video (captureMediaWithStateInfo with VKCaptureStateStartVideo). The value under each key:
//   UIImagePickerControllerOriginalImage      platform::Image: the picture
//   UIImagePickerControllerOriginalImageData  platform::Data: the still output's JPEG bytes, as
//                                             they came (session stills only)
//   UIImagePickerControllerMediaURL           std::filesystem::path: the recorded movie
//   VideoRecordError                          platform::CaptureError: why the movie failed
//   VideoModel                                std::shared_ptr<VKVideo>: the record a recording fills
//   SelectedFilterIndex                       int: the video filter index
// A picker's result comes as the picker gave it, with its own keys besides these.
using MediaCaptureInfo = platform::MediaInfo;

inline constexpr std::string_view UIImagePickerControllerOriginalImage = platform::ImagePickerOriginalImageKey;
inline constexpr std::string_view UIImagePickerControllerOriginalImageData = "UIImagePickerControllerOriginalImageData";
inline constexpr std::string_view UIImagePickerControllerMediaURL = platform::ImagePickerMediaURLKey;
inline constexpr std::string_view VideoRecordError = "VideoRecordError";
inline constexpr std::string_view VideoModel = "VideoModel";
inline constexpr std::string_view SelectedFilterIndex = "SelectedFilterIndex";

// The media type identifiers that createImagePickerWithViewType takes.
inline constexpr std::string_view kUTTypeImage = platform::ImageMediaType;
inline constexpr std::string_view kUTTypeMovie = platform::MovieMediaType;
