#pragma once

#include "Platform/Graphics/Geometry.h"

#include <memory>
#include <optional>
#include <string>

class NXMediaDataSource;

// One medium of a browser list as the screens draw it: its place in the list, whether it is
// selected, the state icons it gets, its textures and the files to draw.
class NXMediaData {
public:
    virtual ~NXMediaData() = default;

    virtual void setPhotoSource(std::weak_ptr<NXMediaDataSource> source) = 0;
    virtual std::shared_ptr<NXMediaDataSource> photoSource() const = 0;
    virtual int index() const = 0;
    virtual void setIsSelected(bool selected) = 0;
    virtual bool isSelected() const = 0;
    virtual bool isSynched() const = 0;
    virtual bool isLocked() const = 0;
    virtual bool isSaved() const = 0;
    virtual void setIsVideo(bool video) = 0;
    virtual bool isVideo() const = 0;
    virtual platform::Size size() const = 0;
    virtual void setIsThumbnailLoaded(bool loaded) = 0;
    virtual bool isThumbnailLoaded() const = 0;
    virtual void setThumbnailTextureID(int textureID) = 0;
    virtual int thumbnailTextureID() const = 0;
    virtual void setVideoDurationTextureID(int textureID) = 0;
    virtual int videoDurationTextureID() = 0;
    virtual void unloadVideoDurationTextureID() = 0;
    virtual std::optional<std::string> imagePath() const = 0;
    virtual std::optional<std::string> thumbnailPath() const = 0;
};
