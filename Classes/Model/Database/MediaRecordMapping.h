#pragma once

#include "Classes/Model/Database/MediaRow.h"

#include <filesystem>
#include <memory>

class VKMediaBase;
class VKPhoto;
class VKVideo;

// What the database needs of the media records, which live in the model above it: a new record
// made from a row, the row fields of a record, and the folders a lost database is rebuilt from.
// The model implements it (PhotoVideoMapping) and hands it to the database it opens.
class MediaRecordMapping {
public:
    virtual ~MediaRecordMapping() = default;

    virtual std::shared_ptr<VKMediaBase> recordForRow(const MediaRow& row) const = 0;
    // Id and lock flag; a video's also carry its duration and orientation.
    virtual MediaRow rowForPhoto(const VKPhoto& photo) const = 0;
    virtual MediaRow rowForVideo(const VKVideo& video) const = 0;
    virtual MediaRow rowForMedia(const VKMediaBase& media) const = 0;

    virtual std::filesystem::path photoBaseFolder() const = 0;
    virtual std::filesystem::path videoBaseFolder() const = 0;
};
