#pragma once

#include "Platform/UI/ViewController.h"

#include <cstdint>
#include <memory>
#include <optional>

class VKTagUpdateProtocol;

// A stand-in for the tags editor until it is built: it keeps its opener, medium and mode and
// closes with its "Done" button. The tags editor's own issue replaces it.
class VKTagsController : public platform::ViewController {
public:
    // Without a medium the screen edits the tags given to new captures.
    static std::shared_ptr<VKTagsController> initWithDelegatePhotoID(
        std::weak_ptr<VKTagUpdateProtocol> delegate, std::optional<std::int64_t> photoId);

    std::weak_ptr<VKTagUpdateProtocol> mDelegate() const { return mDelegate_; }
    std::optional<std::int64_t> mPhotoID() const { return mPhotoID_; }
    bool mIsEditingAllowed() const { return mIsEditingAllowed_; }
    void setMIsEditingAllowed(bool allowed) { mIsEditingAllowed_ = allowed; }

    void loadView() override;

private:
    std::weak_ptr<VKTagUpdateProtocol> mDelegate_;
    std::optional<std::int64_t> mPhotoID_;
    bool mIsEditingAllowed_ = false;
};
