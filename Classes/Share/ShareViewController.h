#pragma once

#include "Platform/UI/ViewController.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
class Label;
}

// A stand-in for the photo share screen until sharing to web services is built: it keeps the
// ids of the photos it was given, says how many there are, and goes back with its "Done" button.
// The sharing issue replaces it.
class ShareViewController : public platform::ViewController {
public:
    static std::shared_ptr<ShareViewController> create();

    // The photos to share, in the order they were selected.
    void sharePhotos(std::vector<std::int64_t> mediaIds) { mediaIds_ = std::move(mediaIds); }
    const std::vector<std::int64_t>& sharedMediaIds() const { return mediaIds_; }

    void loadView() override;
    void viewDidLoad() override;

private:
    std::vector<std::int64_t> mediaIds_;
    std::shared_ptr<platform::Label> countLabel_;
};
