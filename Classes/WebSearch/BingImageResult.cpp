/*
 * Reads and archives the thumbnail attributes of a picture result.
 */
#include "Classes/WebSearch/BingImageResult.h"

std::optional<std::string> BingImageResult::thumbnailURL() const
{
    // An absent or non-text "Url" gives nothing.
    const std::string* value = mThumbDictionary_.get("Url").string();
    return value ? std::optional<std::string>(*value) : std::nullopt;
}

platform::Dictionary BingImageResult::encodeWithCoder() const
{
    platform::Dictionary archive = BingResult::encodeWithCoder();
    // Only the attributes are archived, not the fetched image.
    archive.set("ThumbDictionary", platform::Value(mThumbDictionary_));
    return archive;
}
