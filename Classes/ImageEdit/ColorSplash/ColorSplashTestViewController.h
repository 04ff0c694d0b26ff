#pragma once

#include "Platform/UI/ViewController.h"

#include <memory>

class VKImageManager;
class VKPhoto;

// A stand-in for the colour splash tool until it is built: it keeps the photo and the editor's
// image manager and goes back with its "Done" button, changing nothing. The colour splash
// issue replaces it.
class ColorSplashTestViewController : public platform::ViewController {
public:
    static std::shared_ptr<ColorSplashTestViewController> initWithPhoto(std::shared_ptr<VKPhoto> photo);

    std::shared_ptr<VKImageManager> mImageManager() const { return mImageManager_; }
    void setMImageManager(std::shared_ptr<VKImageManager> manager) { mImageManager_ = std::move(manager); }

    void loadView() override;

private:
    std::shared_ptr<VKPhoto> mPhoto_;
    std::shared_ptr<VKImageManager> mImageManager_;
};
