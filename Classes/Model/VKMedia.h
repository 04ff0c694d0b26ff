#pragma once

#include "Platform/Foundation/Data.h"
#include "Platform/Graphics/Geometry.h"
#include "Platform/Graphics/Image.h"

#include <cstdint>
#include <filesystem>
#include <optional>

// What every subsystem may ask of a stored medium, photo or video: its files, its state slots,
// its lock flag and its id. The media store makes the records; everyone else holds them by this
// interface. Every member is safe from any thread.
class VKMedia {
public:
    virtual ~VKMedia() = default;

    // Fields as a database row fills them; nothing is written back.
    virtual void setSize(platform::Size size) = 0;
    virtual void setSavedState(std::int16_t state) = 0;
    virtual void setStates(const platform::Data* blob) = 0;
    virtual void setLocked(bool locked) = 0;
    virtual void setID(std::int64_t mediaId) = 0;

    virtual std::filesystem::path getMediumImagePath() const = 0;
    virtual std::filesystem::path getAbsouluteThumbnailPath() = 0;
    virtual std::filesystem::path getAbsouluteMediaPath() = 0;
    virtual void createDirectoryForMedia() = 0;
    virtual void removeDirectoryForMedia() = 0;

    // The medium image's size, measured from the files when not yet known.
    virtual platform::Size getSize() = 0;
    // Queues the raw thumbnail's creation when it is not written yet.
    virtual void generateThumbnail() = 0;
    // Writers answer whether the file is on disk.
    virtual bool saveThumbImage(const platform::Image& image) = 0;
    virtual bool saveMediumImage(const platform::Image& image) = 0;
    // A video's movie is in place: marks it saved. Photos save through their image instead.
    virtual void saveMedia() = 0;
    // The full-size picture; none for a video or an unreadable file.
    virtual std::optional<platform::Image> generateImage() const = 0;

    virtual bool isThumnailGenerated() const = 0;
    virtual bool isImageGenerated() const = 0;
    virtual bool isSynched() const = 0;
    // Sets the flag and writes it to the row.
    virtual void setLockedState(bool locked) = 0;
    virtual std::int16_t getMediaState(int slot) const = 0;
    virtual void upDateStateTypeWithState(int slot, std::int16_t value) = 0;
    virtual bool getLockedState() const = 0;
    virtual std::int64_t getPrimaryID() const = 0;
    // The row's kind, read from the database each time.
    virtual bool isVideo() const = 0;
};
