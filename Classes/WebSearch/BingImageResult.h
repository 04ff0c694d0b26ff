#pragma once

#include "Classes/WebSearch/BingResult.h"
#include "Platform/Graphics/Image.h"

#include <cstdint>
#include <optional>
#include <string>

// A picture found by a search, with the attributes of its thumbnail. The thumbnail picture
// itself is fetched later by the screen and never archived.
class BingImageResult : public BingResult {
public:
    using BingResult::BingResult;

    std::optional<std::string> title() const { return text("Title"); }
    // The page that shows the picture.
    std::optional<std::string> url() const { return text("Url"); }
    // The full picture.
    std::optional<std::string> mediaUrl() const { return text("MediaUrl"); }
    std::optional<std::string> displayUrl() const { return text("DisplayUrl"); }
    std::optional<std::string> contentType() const { return text("ContentType"); }
    std::uint32_t fileSize() const { return number("FileSize"); }
    std::uint32_t width() const { return number("Width"); }
    std::uint32_t height() const { return number("Height"); }
    std::optional<std::string> thumbnailURL() const;

    const platform::Dictionary& mThumbDictionary() const { return mThumbDictionary_; }
    void setMThumbDictionary(platform::Dictionary attributes) { mThumbDictionary_ = std::move(attributes); }
    const std::optional<platform::Image>& mThumbnailImage() const { return mThumbnailImage_; }
    void setMThumbnailImage(std::optional<platform::Image> image) { mThumbnailImage_ = std::move(image); }

    platform::Dictionary encodeWithCoder() const override;

    static constexpr std::string_view className = "BingImageResult";

protected:
    std::string_view archivedClassName() const override { return className; }

private:
    platform::Dictionary mThumbDictionary_;
    std::optional<platform::Image> mThumbnailImage_;
};
