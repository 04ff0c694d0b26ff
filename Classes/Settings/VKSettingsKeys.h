#pragma once

#include <array>
#include <string_view>

// The keys under which settings, counters and account data live in the user defaults.
// Every screen reads and writes the store directly with these names.
namespace VKSettingsKeys {

// Registered with a default (VKDefaultSettings).
inline constexpr std::string_view CopyrightText = "CopyrightText";
inline constexpr std::string_view CopyrightColorTag = "CopyrightColorTag";
inline constexpr std::string_view CopyrightColor = "CopyrightColor";
inline constexpr std::string_view TimerLimit = "TimerLimit";
inline constexpr std::string_view BurstModeLimit = "BurstModeLimit";
inline constexpr std::string_view ResolutionIndex = "ResolutionIndex";
inline constexpr std::string_view ToggleDate = "ToggleDate";
inline constexpr std::string_view DateFormatIndex = "DateFormatIndex";
inline constexpr std::string_view DateColorTag = "DateColorTag";
inline constexpr std::string_view DateColor = "DateColor";
inline constexpr std::string_view DocumentKey = "DocumentKey";
inline constexpr std::string_view ToggleAntiShake = "ToggleAntiShake";
inline constexpr std::string_view ToggleAutoSave = "ToggleAutoSave";
inline constexpr std::string_view Password = "Password";
inline constexpr std::string_view QualityKey = "QualityKey";
inline constexpr std::string_view ToggleAudioCaptureKey = "ToggleAudioCaptureKey";
inline constexpr std::string_view TimeLapseVideoEnabledKey = "TimeLapseVideoEnabledKey";
inline constexpr std::string_view TimeLapseDurationKey = "TimeLapseDurationKey";
inline constexpr std::string_view SelectedTags = "SelectedTags";
inline constexpr std::string_view ShowDefaultCamera = "ShowDefaultCamera";
inline constexpr std::string_view BurstModeState = "BurstModeState";
inline constexpr std::string_view TimerModeState = "TimerModeState";
inline constexpr std::string_view GridlineState = "GridlineState";
inline constexpr std::string_view BigButtonState = "BigButtonState";
inline constexpr std::string_view TagState = "TagState";
inline constexpr std::string_view GeoTagState = "GeoTagState";
inline constexpr std::string_view VideoFilterKey = "VideoFilterKey";
inline constexpr std::string_view LEDFlashMode = "LEDFlashMode";
inline constexpr std::string_view SwapCameraMode = "SwapCameraMode";

// Components of the two colour dictionaries (float numbers, 0.0 to 1.0).
inline constexpr std::string_view CopyrightRed = "CopyrightRed";
inline constexpr std::string_view CopyrightGreen = "CopyrightGreen";
inline constexpr std::string_view CopyrightBlue = "CopyrightBlue";
inline constexpr std::string_view DateRed = "DateRed";
inline constexpr std::string_view DateGreen = "DateGreen";
inline constexpr std::string_view DateBlue = "DateBlue";

// Written without a registered default: a read before the first write finds nothing.
inline constexpr std::string_view CurrentApplicationVersionNumber = "CurrentApplicationVersionNumber";
inline constexpr std::string_view Version = "Version";
inline constexpr std::string_view FlickrAuthToken = "FlickrAuthToken";
inline constexpr std::string_view PicasaUsername = "PicasaUsername";
inline constexpr std::string_view PicasaPassword = "PicasaPassword";
inline constexpr std::string_view YTUsername = "YTUsername";
inline constexpr std::string_view YTUserPassword = "YTUserPassword";
inline constexpr std::string_view TAT = "TAT";
inline constexpr std::string_view ShouldFollow = "ShouldFollow";
inline constexpr std::string_view LaunchCount = "LaunchCount";
// Where the geotag screen looks places up (an http or https address); unset, there is no service.
inline constexpr std::string_view GeocodingServiceURL = "GeocodingServiceURL";
// The maker's product page that the information screen shows (an http or https address).
inline constexpr std::string_view ProductPageURL = "ProductPageURL";
// The web image search's service address (ending where its first parameter follows) and the
// application ID it issued (a key, kept in the credentials file); unset, the built-in values.
inline constexpr std::string_view BingServiceURL = "BingServiceURL";
inline constexpr std::string_view BingAppID = "BingAppID";
// Twitter's REST interface ("https://host/1"), its OAuth sign-in ("https://host/oauth"), the
// picture service TwitPic ("https://host", which serves "/1/upload.xml") and the video service
// TwitVid ("https://host/api"); unset, the public addresses. The account the follow prompt offers.
inline constexpr std::string_view TwitterAPIURL = "TwitterAPIURL";
inline constexpr std::string_view TwitterOAuthURL = "TwitterOAuthURL";
inline constexpr std::string_view TwitPicAPIURL = "TwitPicAPIURL";
inline constexpr std::string_view TwitVidAPIURL = "TwitVidAPIURL";
inline constexpr std::string_view TwitterFollowAccount = "TwitterFollowAccount";
// The application's keys at Twitter and TwitPic, kept in the credentials file; none ships, and
// while they are empty every Twitter sign-in fails at once.
inline constexpr std::string_view TwitterConsumerKey = "TwitterConsumerKey";
inline constexpr std::string_view TwitterConsumerSecret = "TwitterConsumerSecret";
inline constexpr std::string_view TwitPicAPIKey = "TwitPicAPIKey";

// The platform's own list of preferred languages; read, never written.
inline constexpr std::string_view AppleLanguages = "AppleLanguages";

// Every key above: what the application reads or writes under these names.
inline constexpr std::array AllKeys = { CopyrightText, CopyrightColorTag, CopyrightColor, TimerLimit, BurstModeLimit,
    ResolutionIndex, ToggleDate, DateFormatIndex, DateColorTag, DateColor, DocumentKey, ToggleAntiShake, ToggleAutoSave,
    Password, QualityKey, ToggleAudioCaptureKey, TimeLapseVideoEnabledKey, TimeLapseDurationKey, SelectedTags,
    ShowDefaultCamera, BurstModeState, TimerModeState, GridlineState, BigButtonState, TagState, GeoTagState,
    VideoFilterKey, LEDFlashMode, SwapCameraMode, CurrentApplicationVersionNumber, Version, FlickrAuthToken,
    PicasaUsername, PicasaPassword, YTUsername, YTUserPassword, TAT, ShouldFollow, LaunchCount, GeocodingServiceURL,
    ProductPageURL, BingServiceURL, BingAppID, TwitterAPIURL, TwitterOAuthURL, TwitPicAPIURL, TwitVidAPIURL,
    TwitterFollowAccount, TwitterConsumerKey, TwitterConsumerSecret, TwitPicAPIKey, AppleLanguages };

}
