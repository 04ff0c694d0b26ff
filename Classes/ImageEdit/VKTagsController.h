#pragma once

#include "Classes/ImageEdit/VKTag.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/ViewController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
class Button;
class ImageView;
}

class VKTagUpdateProtocol;

// The tags editor: the library's tag names with a tick each. For one medium the ticks are the
// medium's tags; without one (the settings) they are the tags every new capture gets, and tags
// can be deleted from the whole library. It never writes a tag itself: every change goes to the
// delegate at once, and in the settings the ticks become "SelectedTags" when the screen closes.
class VKTagsController : public platform::ViewController,
                         public platform::TableViewDataSource,
                         public platform::TableViewDelegate,
                         public platform::TextFieldDelegate,
                         public platform::AlertViewDelegate {
public:
    // Without a medium the screen edits the tags given to new captures.
    static std::shared_ptr<VKTagsController> initWithDelegatePhotoID(
        std::weak_ptr<VKTagUpdateProtocol> delegate, std::optional<std::int64_t> photoId);

    const std::shared_ptr<platform::TableView>& mTagsListView() const { return mTagsListView_; }
    const std::shared_ptr<platform::View>& mContainerView() const { return mContainerView_; }
    const std::shared_ptr<platform::TextField>& mTagEntryText() const { return mTagEntryText_; }
    const std::shared_ptr<platform::Button>& mAddButton() const { return mAddButton_; }
    const std::vector<VKTag>& mTagList() const { return mTagList_; }
    std::optional<std::int64_t> mPhotoID() const { return mPhotoID_; }
    std::weak_ptr<VKTagUpdateProtocol> mDelegate() const { return mDelegate_; }
    const std::shared_ptr<platform::Button>& mEditButton() const { return mEditButton_; }
    const std::shared_ptr<platform::ImageView>& mNoTagsImage() const { return mNoTagsImage_; }
    bool mIsTagListEmpty() const { return mIsTagListEmpty_; }
    bool mIsEditingAllowed() const { return mIsEditingAllowed_; }
    void setMIsEditingAllowed(bool allowed) { mIsEditingAllowed_ = allowed; }

    void loadView() override;
    void viewDidLoad() override;

    void addTag();
    void toggleEdit();
    void done();
    void setNoTagsImage(bool shown);

    int tableViewNumberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView& tableView, platform::IndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(platform::TableView& tableView, platform::IndexPath path) override;
    void tableViewAccessoryButtonTappedForRowWithIndexPath(
        platform::TableView& tableView, platform::IndexPath path) override;

    void textFieldDidBeginEditing(platform::TextField& field) override;
    void textFieldDidEndEditing(platform::TextField& field) override;
    bool textFieldShouldReturn(platform::TextField& field) override;

private:
    void buildTagList();
    void buildBar(platform::View& root);
    void buildEntry(platform::View& root);
    void endTyping();
    void tell(void (VKTagUpdateProtocol::*change)(const std::string&), const std::string& tag) const;
    bool isEditOn() const;

    std::shared_ptr<platform::TableView> mTagsListView_;
    std::shared_ptr<platform::View> mContainerView_;
    std::shared_ptr<platform::TextField> mTagEntryText_;
    std::shared_ptr<platform::Button> mAddButton_;
    std::vector<VKTag> mTagList_;
    std::optional<std::int64_t> mPhotoID_;
    std::weak_ptr<VKTagUpdateProtocol> mDelegate_;
    std::shared_ptr<platform::Button> mEditButton_;
    std::shared_ptr<platform::ImageView> mNoTagsImage_;
    bool mIsTagListEmpty_ = false;
    bool mIsEditingAllowed_ = false;
};
