/*
 * Adapts one library record to the browser's drawing interface. State queries and file paths read
 * through to the held record, and answer false, an empty size or none when no record is held. The
 * running-time label is drawn through one shared label into a bitmap and loaded into the shared
 * texture cache under a name built from the item's number. Its id is then kept in the item until
 * unloadVideoDurationTextureID or the destructor gives it back.
 */
#include "Classes/OpenGL/NXMedia.h"

#include "Classes/Model/VKMedia.h"
#include "Classes/Model/VKVideo.h"
#include "Classes/OpenGL/CTextureManager.h"
#include "Platform/Graphics/BitmapContext.h"
#include "Platform/UI/Label.h"

#include <atomic>
#include <cmath>
#include <cstdio>

namespace {

// Starts at 1 and is incremented atomically at each construction, so items made in this process
// get distinct numbers and so distinct cache names.
std::atomic<unsigned long> nextIdentity = 1;

// One label draws every item's running time, as the items draw one at a time.
platform::Label& durationLabel()
{
    // Built on first use and kept for the whole process. Each texture request sets its text before
    // drawing, so no item's text carries over to another's texture.
    static auto* label = [] {
        auto* made = new platform::Label({ 0, 0, 63, 21 });
        made->setNumberOfLines(1);
        made->setBackgroundColor(std::nullopt);
        made->setTextAlignment(platform::TextAlignment::Center);
        made->setLineBreakMode(platform::LineBreakMode::TailTruncation);
        made->setFont(platform::Font::named("Verdana", 16.0));
        made->setTextColor(platform::Color { 0.0, 0.89, 1.0, 1.0 });
        return made;
    }();
    return *label;
}

// Draws the label's bounds (63 x 21 for the shared label) into a bitmap at scale 1. Gives none
// when the bitmap context cannot be made.
std::optional<platform::Image> renderedLabel(platform::Label& label)
{
    auto context = platform::BitmapContext::createImageContext(label.bounds().size, false, 1.0);
    if (!context)
        return std::nullopt;
    label.drawRect(*context, label.bounds());
    return context->makeImage();
}

}

NXMedia::NXMedia()
    : identity_(nextIdentity++)
{
}

NXMedia::~NXMedia()
{
    unloadVideoDurationTextureID();
}

bool NXMedia::isSynched() const
{
    return mMedia_ && mMedia_->isSynched();
}

bool NXMedia::isLocked() const
{
    return mMedia_ && mMedia_->getLockedState();
}

bool NXMedia::isSaved() const
{
    return mMedia_ && mMedia_->isImageGenerated();
}

platform::Size NXMedia::size() const
{
    return mMedia_ ? mMedia_->getSize() : platform::Size {};
}

std::optional<std::string> NXMedia::thumbnailPath() const
{
    if (!mMedia_ || !mMedia_->isThumnailGenerated())
        return std::nullopt;
    return mMedia_->getAbsouluteThumbnailPath().string();
}

std::optional<std::string> NXMedia::imagePath() const
{
    if (mMedia_ && mMedia_->isImageGenerated())
        return mMedia_->getMediumImagePath().string();
    // Falls back to the thumbnail, which is itself none when no record is held or the thumbnail is
    // not yet written.
    return thumbnailPath();
}

std::string NXMedia::videoDurationTextureKey() const
{
    // For example, identity 7 gives "mVideoDurationTextureID - 7".
    return "mVideoDurationTextureID - " + std::to_string(identity_);
}

std::string NXMedia::durationText(double seconds)
{
    char text[32];
    // Truncates both parts: 125.7 s gives 2 minutes and fmod 5.7, so "02:05"; 3725 s gives
    // "62:05".
    std::snprintf(
        text, sizeof text, "%.2d:%.2d", static_cast<int>(seconds / 60.0), static_cast<int>(std::fmod(seconds, 60.0)));
    return text;
}

int NXMedia::videoDurationTextureID()
{
    // Zero means no texture yet, so a nonzero id is returned without drawing again; unloading
    // resets it to zero.
    if (mVideoDurationTextureID_ != 0)
        return mVideoDurationTextureID_;
    // A record that is not a video gets 0 seconds and is drawn as "00:00".
    auto video = std::dynamic_pointer_cast<VKVideo>(mMedia_);
    auto& label = durationLabel();
    label.setText(durationText(video ? video->getDuration() : 0.0));
    auto& textures = *CTextureManager::sharedManager();
    const std::string key = videoDurationTextureKey();
    // Renders only when the cache has nothing under this item's name. If rendering fails, nothing
    // is loaded and the id read back below stays falsy.
    if (!textures.textureIDWithName(key)) {
        if (auto image = renderedLabel(label))
            (void)textures.LoadTextureWithImage(key, image);
    }
    // The id is read back from the cache either way. If it is still 0, the next call tries to
    // render again.
    mVideoDurationTextureID_ = static_cast<int>(textures.textureIDWithName(key));
    return mVideoDurationTextureID_;
}

void NXMedia::unloadVideoDurationTextureID()
{
    if (mVideoDurationTextureID_ == 0)
        return;
    // Unloads by this item's own name, so other items' labels stay in the cache.
    CTextureManager::sharedManager()->UnloadTexture(videoDurationTextureKey());
    mVideoDurationTextureID_ = 0;
}
