#pragma once

#include "Classes/Model/VKMediaBase.h"

#include <memory>

// A stored photo: Documents/Photos/<id>/ with original.jpg, medium.jpg and thumbnail.raw.
class VKPhoto : public VKMediaBase {
public:
    // A record for an existing row.
    static std::shared_ptr<VKPhoto> initWithDataBase();

protected:
    std::filesystem::path baseFolder() const override { return photoBaseFolder(); }

private:
    VKPhoto() = default;
};
