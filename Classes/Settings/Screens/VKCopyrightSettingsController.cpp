#include "Classes/Settings/Screens/VKCopyrightSettingsController.h"

#include "Classes/Settings/Screens/VKSettingsRows.h"
#include "Classes/Settings/VKDefaultSettings.h"
#include "Classes/Settings/VKSettingValues.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Foundation/WeakCallback.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/ColorBox.h"

namespace Key = VKSettingsKeys;

void VKCopyrightSettingsController::loadView()
{
    VKSettingsTableController::loadView();
    mCopyrightTextCell_ = platform::TableViewCell::create(platform::TableViewCellStyle::Default, "");
    mCopyrightTextfield_ = platform::TextField::create({ 10, 10, 280, 26 });
    mCopyrightTextfield_->setAccessibilityLabel(platform::localizedString("Copyright Text"));
    mCopyrightTextCell_->contentView()->addSubview(mCopyrightTextfield_);
    mCopyrightColorCell_ = platform::TableViewCell::create(platform::TableViewCellStyle::Default, "");
    // The row of colour boxes is 300 wide, and each tapped box calls setCopyrightColor on this
    // screen through the callback built from self.
    mCopyrightView_ = VKSettingsRows::colorBoxes(300,
        platform::weakCallback(
            self<VKCopyrightSettingsController>(), &VKCopyrightSettingsController::setCopyrightColor));
    mCopyrightColorCell_->contentView()->addSubview(mCopyrightView_);
}

void VKCopyrightSettingsController::viewDidLoad()
{
    VKSettingsTableController::viewDidLoad();
    // "Copyright" itself is the owner name of the default stamp; the screen has a key of its own.
    setTitle(platform::localizedString("Copyright Screen"));
    mCopyrightTextfield_->setDelegate(self<VKCopyrightSettingsController>());
    mCopyrightTextfield_->setPlaceholder(VKDefaultSettings::defaultCopyrightText());
    mCopyrightTextfield_->setText(settings().stringForKey(Key::CopyrightText).value_or(""));
    // The stored tag is narrowed to 16 bits before the lookup. When no box carries it, nothing is
    // selected, the field keeps its own colour and the colour keys are left as stored.
    const auto tag = static_cast<std::int16_t>(settings().integerForKey(Key::CopyrightColorTag));
    if (auto box = VKSettingsRows::boxWithTag(*mCopyrightView_, tag)) {
        box->setSelected(true);
        const auto color = VKSettingsRows::opaqueColorOf(*box);
        mCopyrightTextfield_->setTextColor(color);
        // Rewrites the colour keys from the box even when the field is empty, unlike
        // setCopyrightColor.
        updateCopyrightColor(color);
    }
}

void VKCopyrightSettingsController::setCopyrightColor(platform::ColorBox& box)
{
    // Clears every box first, so only the tapped one stays selected.
    VKSettingsRows::resetColorBoxSelectionForView(*mCopyrightView_);
    box.setSelected(true);
    const auto color = VKSettingsRows::opaqueColorOf(box);
    mCopyrightTextfield_->setTextColor(color);
    // With no text the pick stays on screen only: neither the colour keys nor the tag change, so
    // reopening the screen shows the stored colour again.
    if (mCopyrightTextfield_->text().empty())
        return;
    updateCopyrightColor(color);
    settings().setObjectForKey(platform::Value::fromInt(box.tag()), Key::CopyrightColorTag);
}

void VKCopyrightSettingsController::updateCopyrightColor(const platform::Color& color)
{
    VKSettingsRows::writeColor(Key::CopyrightColor, Key::CopyrightRed, Key::CopyrightGreen, Key::CopyrightBlue, color);
}

bool VKCopyrightSettingsController::textFieldShouldReturn(platform::TextField& field)
{
    if (&field != mCopyrightTextfield_.get())
        return false;
    field.resignFirstResponder();
    return true;
}

void VKCopyrightSettingsController::textFieldDidEndEditing(platform::TextField& field)
{
    if (&field != mCopyrightTextfield_.get())
        return;
    // Clearing the field puts the default stamp back before storing, so an empty text is never
    // handed to storeText.
    if (field.text().empty())
        field.setText(VKDefaultSettings::defaultCopyrightText());
    // When storeText refuses the value, the field goes back to the stored text (or the default
    // when none is stored), and the alert names what the key accepts.
    if (VKSettingValues::storeText(Key::CopyrightText, field.text()))
        return;
    field.setText(settings().stringForKey(Key::CopyrightText).value_or(VKDefaultSettings::defaultCopyrightText()));
    auto alert = platform::AlertView::create(platform::localizedString("The copyright text was not kept"),
        "It takes " + VKSettingValues::takes(*VKSettingValues::rangeOf(Key::CopyrightText)) + ".", {},
        platform::localizedString("OK"));
    alert->show();
}

void VKCopyrightSettingsController::touchesBegan(const platform::Touches& touches, const platform::Event& event)
{
    // Any touch on the screen ends editing, so a tap outside the field puts the keyboard away.
    mCopyrightTextfield_->resignFirstResponder();
    VKSettingsTableController::touchesBegan(touches, event);
}

int VKCopyrightSettingsController::numberOfSectionsInTableView(platform::TableView&)
{
    return 2;
}

int VKCopyrightSettingsController::tableViewNumberOfRowsInSection(platform::TableView&, int)
{
    return 1;
}

std::string VKCopyrightSettingsController::tableViewTitleForHeaderInSection(platform::TableView&, int section)
{
    return platform::localizedString(section == 0 ? "Copyright Text" : "Color");
}

std::shared_ptr<platform::TableViewCell> VKCopyrightSettingsController::tableViewCellForRowAtIndexPath(
    platform::TableView&, platform::IndexPath path)
{
    return path.section == 0 ? mCopyrightTextCell_ : mCopyrightColorCell_;
}
