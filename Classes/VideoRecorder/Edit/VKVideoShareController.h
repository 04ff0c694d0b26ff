#pragma once

#include "Platform/UI/ViewController.h"

#include <cstdint>
#include <memory>

// A stand-in for the video share screen until the video screens are built: it keeps the id of
// the video it was given and goes back with its "Done" button. The video screen issue replaces it.
class VKVideoShareController : public platform::ViewController {
public:
    static std::shared_ptr<VKVideoShareController> create();

    std::int64_t mActivePhotoId() const { return mActivePhotoId_; }
    void setMActivePhotoId(std::int64_t mediaId) { mActivePhotoId_ = mediaId; }

    void viewDidLoad() override;

private:
    std::int64_t mActivePhotoId_ = 0;
};
