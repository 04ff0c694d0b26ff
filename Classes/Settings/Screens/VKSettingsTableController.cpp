/*
 * Implements the base that settings screens share. loadView makes a grouped table filling the
 * application frame and sets it as the view. viewDidLoad then points the table's data source and
 * delegate at the screen and adds Done, so it depends on loadView having run. Subclasses build
 * fixed rows with fixedCell and valueLabel, get reusable rows from codeCell, store values through
 * settings and writeShort, and open the list editor for one setting with pushSingleChoice.
 */
#include "Classes/Settings/Screens/VKSettingsTableController.h"

#include "Classes/Settings/Screens/VKSingleChoiceSettingsController.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Foundation/WeakCallback.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Screen.h"

platform::UserDefaults& VKSettingsTableController::settings()
{
    return platform::UserDefaults::standard();
}

void VKSettingsTableController::writeShort(int value, std::string_view key)
{
    // The int is narrowed to 16 bits here, so only values in the int16_t range are stored as
    // given.
    settings().setObjectForKey(platform::Value::fromShort(static_cast<std::int16_t>(value)), key);
}

void VKSettingsTableController::loadView()
{
    tableView_ = platform::TableView::create(
        platform::Screen::mainScreen().applicationFrame(), platform::TableViewStyle::Grouped);
    setView(tableView_);
}

void VKSettingsTableController::viewDidLoad()
{
    // self goes through shared_from_this, so the controller must already be owned by a shared_ptr
    // when its view loads.
    tableView_->setDataSource(self<VKSettingsTableController>());
    tableView_->setDelegate(self<VKSettingsTableController>());
    installDoneButton();
}

void VKSettingsTableController::installDoneButton()
{
    navigationItem().rightBarButtonItem = platform::BarButtonItem::withTitle(platform::localizedString("Done"),
        platform::BarButtonItemStyle::Done,
        platform::weakCallback(self<VKSettingsTableController>(), &VKSettingsTableController::done));
}

void VKSettingsTableController::done()
{
    // The navigation controller is what the option strip presented.
    if (auto navigation = navigationController())
        navigation->dismissModalViewController(true);
    else
        dismissModalViewController(true);
}

std::shared_ptr<platform::TableViewCell> VKSettingsTableController::fixedCell(std::string_view label)
{
    auto cell = platform::TableViewCell::create(platform::TableViewCellStyle::Default, "");
    // The label is 180 points wide, leaving the right of the row for a value label or a switch.
    auto text = platform::Label::create({ 10, 0, 180, 44 });
    text->setTag(rowLabelTag);
    text->setBackgroundColor(std::nullopt);
    text->setFont(platform::Font::boldSystemFont(17));
    text->setText(platform::localizedString(label));
    cell->contentView()->addSubview(text);
    return cell;
}

std::shared_ptr<platform::Label> VKSettingsTableController::valueLabel(platform::TableViewCell& cell)
{
    // Spans x 110 to 265 and is right-aligned, so it overlaps the label's 10 to 190 range. Only
    // short texts on both sides keep them apart.
    auto value = platform::Label::create({ 110, 0, 155, 44 });
    value->setBackgroundColor(std::nullopt);
    value->setTextAlignment(platform::TextAlignment::Right);
    value->setTextColor(platform::Color { 0.22, 0.33, 0.53, 1 });
    cell.contentView()->addSubview(value);
    return value;
}

std::shared_ptr<platform::TableViewCell> VKSettingsTableController::codeCell(const std::string& text)
{
    // A dequeued cell still carries the last row's detail text and accessory, so both are reset
    // below before the caller adds its own.
    auto cell = tableView_->dequeueReusableCellWithIdentifier(std::string(cellIdentifier));
    if (!cell)
        cell = platform::TableViewCell::create(platform::TableViewCellStyle::Value1, std::string(cellIdentifier));
    cell->textLabel()->setText(text);
    cell->textLabel()->setFont(platform::Font::boldSystemFont(17));
    cell->detailTextLabel()->setText("");
    cell->setAccessoryType(platform::TableViewCellAccessoryType::None);
    return cell;
}

void VKSettingsTableController::deselect(platform::IndexPath path)
{
    // Not animated, so the highlight is gone before any push or reload that follows.
    tableView_->deselectRowAtIndexPath(path, false);
}

void VKSettingsTableController::pushSingleChoice(std::int16_t choice)
{
    auto list = std::make_shared<VKSingleChoiceSettingsController>();
    // The choice is set before the push because the list reads it when its view loads.
    list->setMChoiceSettings(choice);
    if (auto navigation = navigationController())
        navigation->pushViewController(list, true);
}
