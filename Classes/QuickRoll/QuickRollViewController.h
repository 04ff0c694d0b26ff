#pragma once

#include "Classes/Model/VKProcessPhoto.h"
#include "Platform/UI/ViewController.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
class Label;
}

// A stand-in for the media browser screen until the browser is built: it keeps its display mode
// and the media handed to it, shows their number under the mode's title, and goes back to the
// camera with its "Camera" button. The browser issue replaces it.
class QuickRollViewController : public platform::ViewController, public VKProcessPhoto {
public:
    static std::shared_ptr<QuickRollViewController> create();

    // 0 burst review, 1 normal (the value after creation), 2 options.
    std::int32_t mDisplayMode() const { return mDisplayMode_; }
    void setMDisplayMode(std::int32_t mode) { mDisplayMode_ = mode; }

    void preProcessPhoto(std::int64_t mediaId) override;
    const std::vector<std::int64_t>& processedMediaIds() const { return processedMediaIds_; }

    void loadView() override;
    void viewWillAppear(bool animated) override;

private:
    std::int32_t mDisplayMode_ = 1;
    std::vector<std::int64_t> processedMediaIds_;
    std::shared_ptr<platform::Label> countLabel_;
};
