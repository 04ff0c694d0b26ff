#pragma once

#include "Classes/Model/Database/MediaRecordMapping.h"

// The database's rows as the model's records: a row whose `column5` is set is a VKVideo, any
// other a VKPhoto. Stateless, so one instance serves every database.
class PhotoVideoMapping final : public MediaRecordMapping {
public:
    static const PhotoVideoMapping& shared();

    std::shared_ptr<VKMediaBase> recordForRow(const MediaRow& row) const override;
    MediaRow rowForPhoto(const VKPhoto& photo) const override;
    MediaRow rowForVideo(const VKVideo& video) const override;
    MediaRow rowForMedia(const VKMediaBase& media) const override;

    std::filesystem::path photoBaseFolder() const override;
    std::filesystem::path videoBaseFolder() const override;
};
