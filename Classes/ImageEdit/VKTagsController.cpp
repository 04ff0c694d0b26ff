/*
 * Runs a modal tag editor: a list of tag names, each with a tick. The list is built once at
 * creation, either for one medium (its tags ticked and listed first) or from the "SelectedTags"
 * default. loadView builds the bar, entry row, table and empty-list image, and viewDidLoad then
 * wires the delegates and sets the initial state, so the two must run in that order. Row taps
 * toggle ticks, accessory taps delete, and the Add button appends; each change is passed to the
 * delegate as it happens. Edit mode lives only in the edit button: selected with tag 1 means on,
 * tag 0 means off.
 */
#include "Classes/ImageEdit/VKTagsController.h"

#include "Classes/ImageEdit/VKTagListCell.h"
#include "Classes/ImageEdit/VKTagUpdateProtocol.h"
#include "Classes/Model/VKDataSource.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/BundleImages.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"

#include <algorithm>

using platform::ControlState;

namespace {

// The bar and the entry row stack from the top, so the list begins at their sum, 94, and takes the
// remaining 386 of the 480-high screen.
constexpr double barHeight = 44;
constexpr double entryHeight = 50;
constexpr platform::Color background { 0.08, 0.08, 0.1, 1 };

// The title doubles as the accessibility label; the Selected colour is what marks edit mode on the
// Edit button.
std::shared_ptr<platform::Button> barButton(const std::string& title, platform::Rect frame)
{
    auto button = platform::Button::create(platform::ButtonType::Custom, frame);
    button->setTitle(title, ControlState::Normal);
    button->setTitleColor(platform::Color { 1, 1, 1, 1 }, ControlState::Normal);
    button->setTitleColor(platform::Color { 0, 0.89, 1, 1 }, ControlState::Selected);
    button->setBackgroundColor(platform::Color { 0.25, 0.25, 0.28, 1 });
    button->layer().setCornerRadius(5);
    button->setAccessibilityLabel(title);
    return button;
}

}

// buildTagList runs here, before any view exists, so mIsTagListEmpty_ is settled before
// viewDidLoad reads it. The delegate is held weakly, and tell drops messages once it is gone.
std::shared_ptr<VKTagsController> VKTagsController::initWithDelegatePhotoID(
    std::weak_ptr<VKTagUpdateProtocol> delegate, std::optional<std::int64_t> photoId)
{
    auto controller = std::make_shared<VKTagsController>();
    controller->mDelegate_ = std::move(delegate);
    controller->mPhotoID_ = photoId;
    controller->buildTagList();
    return controller;
}

void VKTagsController::buildTagList()
{
    auto store = VKDataSource::sharedDataSource();
    auto all = store->getAllTags().value_or(std::vector<std::string>());
    // An empty library leaves the list empty in both modes, even when the medium has tags.
    if (all.empty()) {
        mIsTagListEmpty_ = true;
        return;
    }
    if (mPhotoID_) {
        // The medium's own tags first, ticked, then the rest of the library's.
        for (const auto& tag : store->getAllTagsOfMedia(*mPhotoID_).value_or(std::vector<std::string>())) {
            mTagList_.emplace_back(tag, true);
            // Removes every copy of the medium's tag from the rest, so it is not listed twice;
            // library {a, b, c} with medium {b} gives b ticked, then a and c.
            std::erase(all, tag);
        }
        for (const auto& tag : all)
            mTagList_.emplace_back(tag, false);
        return;
    }
    std::vector<std::string> selected;
    for (const auto& value : platform::UserDefaults::standard()
                                 .arrayForKey(VKSettingsKeys::SelectedTags)
                                 .value_or(platform::Value::Array {})) {
        // Entries in the default that are not strings are skipped.
        if (const auto* text = value.string())
            selected.push_back(*text);
    }
    // A saved name ticks a row only if the library still has that tag; saved names that are no
    // longer in the library do not appear.
    for (const auto& tag : all)
        mTagList_.emplace_back(tag, std::ranges::find(selected, tag) != selected.end());
}

void VKTagsController::loadView()
{
    auto root = platform::View::create({ 0, 0, 320, 480 });
    root->setBackgroundColor(background);
    buildBar(*root);
    buildEntry(*root);
    const platform::Rect listFrame { 0, barHeight + entryHeight, 320, 480 - barHeight - entryHeight };
    mTagsListView_ = platform::TableView::create(listFrame);
    mTagsListView_->setBackgroundColor(background);
    mTagsListView_->setRowHeight(40);
    root->addSubview(mTagsListView_);
    // Sits 40 below the top of the list and stays hidden until setNoTagsImage(true).
    mNoTagsImage_ = platform::ImageView::create({ 20, listFrame.origin.y + 40, 280, 170 });
    mNoTagsImage_->setHidden(true);
    root->addSubview(mNoTagsImage_);
    setView(root);
}

void VKTagsController::buildBar(platform::View& root)
{
    auto title = platform::Label::create({ 90, 0, 140, barHeight });
    title->setBackgroundColor(std::nullopt);
    title->setTextColor(platform::Color { 1, 1, 1, 1 });
    title->setFont(platform::Font::boldSystemFont(20));
    title->setTextAlignment(platform::TextAlignment::Center);
    title->setText(platform::localizedString("Tags"));
    root.addSubview(title);
    // shared_from_this needs the controller to be owned by a shared_ptr, which
    // initWithDelegatePhotoID provides. The actions capture it weakly, because the controller owns
    // the buttons that hold them.
    auto me = std::static_pointer_cast<VKTagsController>(shared_from_this());
    std::weak_ptr<VKTagsController> weak = me;
    mEditButton_ = barButton("Edit", { 8, 7, 64, 30 });
    mEditButton_->addAction(
        [weak](platform::Control&) {
            if (auto screen = weak.lock())
                screen->toggleEdit();
        },
        platform::ControlEvents::TouchUpInside);
    root.addSubview(mEditButton_);
    auto doneButton = barButton("Done", { 248, 7, 64, 30 });
    doneButton->addAction(
        [weak](platform::Control&) {
            if (auto screen = weak.lock())
                screen->done();
        },
        platform::ControlEvents::TouchUpInside);
    root.addSubview(doneButton);
}

void VKTagsController::buildEntry(platform::View& root)
{
    mContainerView_ = platform::View::create({ 0, barHeight, 320, entryHeight });
    mContainerView_->setBackgroundColor(platform::Color { 0.16, 0.16, 0.19, 1 });
    mTagEntryText_ = platform::TextField::create({ 10, 8, 254, 34 });
    mTagEntryText_->setBorderStyle(platform::TextBorderStyle::RoundedRect);
    mTagEntryText_->setPlaceholder("New tag");
    mTagEntryText_->setAccessibilityLabel("New tag");
    mContainerView_->addSubview(mTagEntryText_);
    mAddButton_ = platform::Button::create(platform::ButtonType::Custom, { 272, 5, 40, 40 });
    mAddButton_->setAccessibilityLabel("Add");
    std::weak_ptr<VKTagsController> weak = std::static_pointer_cast<VKTagsController>(shared_from_this());
    mAddButton_->addAction(
        [weak](platform::Control&) {
            if (auto screen = weak.lock())
                screen->addTag();
        },
        platform::ControlEvents::TouchUpInside);
    mContainerView_->addSubview(mAddButton_);
    root.addSubview(mContainerView_);
}

void VKTagsController::viewDidLoad()
{
    // mIsEditingAllowed_ has to be set before the view loads, or the Edit button keeps the hidden
    // state chosen here.
    mEditButton_->setHidden(!mIsEditingAllowed_);
    mEditButton_->setSelected(false);
    mEditButton_->setTag(0);
    auto me = std::static_pointer_cast<VKTagsController>(shared_from_this());
    mTagsListView_->setDelegate(me);
    mTagsListView_->setDataSource(me);
    mTagEntryText_->setDelegate(me);
    mContainerView_->setHidden(false);
    mAddButton_->setImage(platform::BundleImages::named("Plus.png"), ControlState::Normal);
    // Stays disabled until typing begins in the entry field.
    mAddButton_->setEnabled(false);
    if (mIsTagListEmpty_) {
        setNoTagsImage(true);
    } else {
        mTagsListView_->setHidden(false);
        mTagsListView_->reloadData();
    }
}

void VKTagsController::setNoTagsImage(bool shown)
{
    mNoTagsImage_->setHidden(!shown);
    mTagsListView_->setHidden(shown);
    // With no rows, edit mode is turned off and the Edit button disabled, so no delete buttons can
    // be shown.
    if (shown) {
        mNoTagsImage_->setImage(platform::BundleImages::named("NoTagsDisplay.png"));
        mEditButton_->setSelected(false);
        mEditButton_->setTag(0);
        mEditButton_->setEnabled(false);
    } else {
        mNoTagsImage_->setImage(std::nullopt);
        mEditButton_->setEnabled(true);
    }
}

bool VKTagsController::isEditOn() const
{
    // Before loadView there is no button, so edit mode reads as off.
    return mEditButton_ && mEditButton_->isSelected();
}

// Calls the chosen protocol method through a member pointer; nothing is sent once the delegate has
// been released.
void VKTagsController::tell(void (VKTagUpdateProtocol::*change)(const std::string&), const std::string& tag) const
{
    if (auto delegate = mDelegate_.lock())
        ((*delegate).*change)(tag);
}

int VKTagsController::tableViewNumberOfRowsInSection(platform::TableView&, int)
{
    return static_cast<int>(mTagList_.size());
}

std::shared_ptr<platform::TableViewCell> VKTagsController::tableViewCellForRowAtIndexPath(
    platform::TableView& tableView, platform::IndexPath path)
{
    auto cell = std::dynamic_pointer_cast<VKTagListCell>(
        tableView.dequeueReusableCellWithIdentifier(VKTagListCell::cellIdentifier));
    if (!cell)
        cell = VKTagListCell::create();
    // at() throws if the table asks for a row past the list.
    const auto& tag = mTagList_.at(static_cast<std::size_t>(path.row));
    cell->mCellText()->setText(tag.mTagName());
    cell->mCellText()->setAccessibilityLabel(tag.mTagName());
    cell->mCellStateButton()->setSelected(tag.mTagState());
    // Delete buttons show only in edit mode, which is why toggleEdit reloads the table.
    cell->mDeleteButton()->setHidden(!isEditOn());
    return cell;
}

void VKTagsController::tableViewDidSelectRowAtIndexPath(platform::TableView& tableView, platform::IndexPath path)
{
    auto& tag = mTagList_.at(static_cast<std::size_t>(path.row));
    // The delegate is told the new state: a tick turning on sends selectTag, turning off sends
    // deSelectTag.
    tag.setMTagState(!tag.mTagState());
    tell(tag.mTagState() ? &VKTagUpdateProtocol::selectTag : &VKTagUpdateProtocol::deSelectTag, tag.mTagName());
    tableView.reloadData();
}

void VKTagsController::tableViewAccessoryButtonTappedForRowWithIndexPath(
    platform::TableView& tableView, platform::IndexPath path)
{
    const auto index = static_cast<std::size_t>(path.row);
    if (index >= mTagList_.size())
        return;
    // The name is copied because the erase below destroys the tag. The delegate hears of the
    // removal before the row goes.
    const std::string name = mTagList_[index].mTagName();
    tell(&VKTagUpdateProtocol::removeSelectedTag, name);
    mTagList_.erase(mTagList_.begin() + static_cast<std::ptrdiff_t>(index));
    tableView.deleteRowsAtIndexPaths({ path }, platform::TableViewRowAnimation::Fade);
    // Deleting the last row shows the empty-list image and ends edit mode.
    if (mTagList_.empty())
        setNoTagsImage(true);
}

// While typing, the list and the Edit button ignore touches, so the rows cannot change under the
// entry. Return or endTyping unlocks them.
void VKTagsController::textFieldDidBeginEditing(platform::TextField&)
{
    mAddButton_->setEnabled(true);
    mTagsListView_->setUserInteractionEnabled(false);
    mEditButton_->setUserInteractionEnabled(false);
}

void VKTagsController::textFieldDidEndEditing(platform::TextField& field)
{
    // Add stays enabled while text remains in the field.
    if (field.text().empty())
        mAddButton_->setEnabled(false);
}

// Return only dismisses the keyboard; the tag is added only by the Add button.
bool VKTagsController::textFieldShouldReturn(platform::TextField& field)
{
    if (&field != mTagEntryText_.get())
        return false;
    field.resignFirstResponder();
    mTagsListView_->setUserInteractionEnabled(true);
    mEditButton_->setUserInteractionEnabled(true);
    return true;
}

void VKTagsController::addTag()
{
    const std::string text = mTagEntryText_->text();
    if (text.empty())
        return;
    // Compared against the library rather than this list. A known name adds nothing, but the field
    // is still cleared by endTyping.
    auto known = VKDataSource::sharedDataSource()->getAllTags().value_or(std::vector<std::string>());
    // Names are told apart case by case: "Beach" is not "beach".
    if (std::ranges::find(known, text) == known.end()) {
        if (!mNoTagsImage_->isHidden())
            setNoTagsImage(false);
        // A new tag is appended ticked, then the list scrolls to show it as its last row.
        mTagList_.emplace_back(text, true);
        tell(&VKTagUpdateProtocol::addNewTag, text);
        mTagsListView_->reloadData();
        mTagsListView_->scrollToRowAtIndexPath(
            { 0, static_cast<int>(mTagList_.size()) - 1 }, platform::TableViewScrollPosition::Bottom, true);
    }
    endTyping();
}

// Undoes everything textFieldDidBeginEditing set and clears the entry.
void VKTagsController::endTyping()
{
    mTagEntryText_->setText("");
    mTagEntryText_->resignFirstResponder();
    mAddButton_->setEnabled(false);
    mTagsListView_->setUserInteractionEnabled(true);
    mEditButton_->setUserInteractionEnabled(true);
}

void VKTagsController::toggleEdit()
{
    // Tag 0 means edit is off. Turning it on shows the warning every time, since deletions reach
    // every photo.
    if (mEditButton_->tag() == 0) {
        mEditButton_->setSelected(true);
        mEditButton_->setTag(1);
        auto alert = platform::AlertView::create("",
            platform::localizedString("Deleting the tags will delete them from all the existing photos"), {},
            platform::localizedString("OK"));
        alert->show();
    } else {
        mEditButton_->setSelected(false);
        mEditButton_->setTag(0);
    }
    mTagsListView_->reloadData();
}

void VKTagsController::done()
{
    // Only when editing is allowed are the ticked names saved to "SelectedTags", in list order.
    // The screen is dismissed either way.
    if (mIsEditingAllowed_) {
        platform::Value::Array ticked;
        for (const auto& tag : mTagList_) {
            if (tag.mTagState())
                ticked.emplace_back(tag.mTagName());
        }
        platform::UserDefaults::standard().setObjectForKey(
            platform::Value(std::move(ticked)), VKSettingsKeys::SelectedTags);
    }
    dismissModalViewController(true);
}
