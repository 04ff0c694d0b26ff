#pragma once

#include "Classes/OpenGL/NXMediaData.h"

#include <memory>

class VKMedia;

// One medium of the browser's list: wraps its record for drawing, with its index, selection,
// texture names and the paths to draw. Its running-time label ("mm:ss") becomes a texture of the
// cache on first request, under a name of its own. Main thread only.
class NXMedia : public NXMediaData {
public:
    NXMedia();
    ~NXMedia() override;
    NXMedia(const NXMedia&) = delete;
    NXMedia& operator=(const NXMedia&) = delete;

    const std::shared_ptr<VKMedia>& mMedia() const { return mMedia_; }
    void setMMedia(std::shared_ptr<VKMedia> media) { mMedia_ = std::move(media); }
    void setIndex(int index) { mIndex_ = index; }

    void setPhotoSource(std::weak_ptr<NXMediaDataSource> source) override { mPhotoSource_ = std::move(source); }
    std::shared_ptr<NXMediaDataSource> photoSource() const override { return mPhotoSource_.lock(); }
    int index() const override { return mIndex_; }
    void setIsSelected(bool selected) override { mIsSelected_ = selected; }
    bool isSelected() const override { return mIsSelected_; }
    bool isSynched() const override;
    bool isLocked() const override;
    bool isSaved() const override;
    void setIsVideo(bool video) override { mIsVideo_ = video; }
    bool isVideo() const override { return mIsVideo_; }
    platform::Size size() const override;
    void setIsThumbnailLoaded(bool loaded) override { mThumbnailLoaded_ = loaded; }
    bool isThumbnailLoaded() const override { return mThumbnailLoaded_; }
    void setThumbnailTextureID(int textureID) override { mThumbnailTextureID_ = textureID; }
    int thumbnailTextureID() const override { return mThumbnailTextureID_; }
    void setVideoDurationTextureID(int textureID) override { mVideoDurationTextureID_ = textureID; }
    // The label's texture, made the first time it is asked for.
    int videoDurationTextureID() override;
    void unloadVideoDurationTextureID() override;
    // The medium image when the medium is saved, else the thumbnail.
    std::optional<std::string> imagePath() const override;
    // The raw thumbnail once it is written.
    std::optional<std::string> thumbnailPath() const override;

    // The texture cache's name of this item's running-time label.
    std::string videoDurationTextureKey() const;
    // "mm:ss": whole minutes (any number of them) and the seconds left over.
    static std::string durationText(double seconds);

private:
    std::shared_ptr<VKMedia> mMedia_;
    std::weak_ptr<NXMediaDataSource> mPhotoSource_;
    int mIndex_ = 0;
    bool mIsSelected_ = false;
    bool mIsVideo_ = false;
    bool mThumbnailLoaded_ = false;
    int mThumbnailTextureID_ = 0;
    int mVideoDurationTextureID_ = 0;
    // Unique among the items the process makes, so two items never share a label texture.
    const unsigned long identity_;
};
