#pragma once

#include "Classes/Model/VKMediaBase.h"
#include "Classes/Model/VKMediaEffects.h"

#include <memory>

// A stored photo: Documents/Photos/<id>/ with original.jpg, medium.jpg and thumbnail.raw, the
// full-size picture held in memory from capture until it is saved, and the editor's effect set.
class VKPhoto : public VKMediaBase, public VKMediaEffects {
public:
    // A record for an existing row.
    static std::shared_ptr<VKPhoto> initWithDataBase();
    // A new photo holding its picture; its folder is not known to exist yet.
    static std::shared_ptr<VKPhoto> initWithUIImage(platform::Image image);

    std::optional<platform::Image> mOriginialImage() const;
    void setMOriginialImage(std::optional<platform::Image> image);

    std::int16_t getResolutionIndex() const;
    void setResolutionIndex(std::int16_t index);

    // Writes "original.jpg" (JPEG quality 1.0) and records full resolution.
    bool saveOrgImage(const platform::Image& image);
    // As saveOrgImage, moving slot 4 through 1 to 2 (which lets the held picture go) only once
    // the file is written; a failed write puts the slot back.
    bool saveOriginalImage(const platform::Image& image) override;
    // The background save's writers: files only, no state change.
    bool saveOriginalImageInBG(const platform::Image& image);
    // The camera's own bytes, unchanged.
    bool saveOriginalImageDataInBG(std::span<const std::uint8_t> jpeg);
    bool saveThumbImageInBG(const platform::Image& image);

    // The held picture, else a fresh read of "original.jpg" (not kept).
    std::optional<platform::Image> generateImage() const override;
    std::optional<platform::Image> generateImageOfAtLeastSize(platform::Size minimumSize) const override;

    // VKMediaEffects
    void resetAllEffects() override;
    void resetDeletedEffect() override;
    _Effects effectSet() const override;
    void setActiveEffect(int effect) override;
    void removeAllEffects() override;
    std::int16_t effectCount() const override;
    bool effectExists(int effect) const override;
    void removeEffect(int effect) override;
    float getValueForEffect(int effect) const override;
    void addEffectWithValues(int effect, float value) override;

protected:
    std::filesystem::path baseFolder() const override { return photoBaseFolder(); }
    std::string_view mediaFileName() const override { return "original.jpg"; }
    platform::Size measureSize() override;
    // Reaching slot 4's "done" lets the held picture go.
    void stateSlotWillChange(int slot, std::int16_t value) override;

private:
    VKPhoto() = default;

    std::optional<platform::Image> mOriginialImage_;
};
