/*
 * Builds the root settings screen. loadView makes three disclosure rows once, the table hands them
 * back by row index, and a tap pushes a new General, Photos or Videos screen. settingsStack wraps
 * a new root in a navigation controller of its own, and that navigation controller is what the
 * base class's done dismisses.
 */
#include "Classes/Settings/Screens/VKSettingsController.h"

#include "Classes/Settings/Screens/SListCell.h"
#include "Classes/Settings/Screens/VKGeneralSettingsController.h"
#include "Classes/Settings/Screens/VKPhotoSettingsController.h"
#include "Classes/Settings/Screens/VKVideoSettingsController.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"

namespace {

// Unlike the base's fixedCell, this row uses SListCell, a 250-point-wide label and a disclosure
// arrow.
std::shared_ptr<platform::TableViewCell> rootRow(std::string_view label)
{
    auto cell = SListCell::initWithFrameReuseIdentifier({ 0, 0, 300, 44 }, "");
    auto text = platform::Label::create({ 10, 0, 250, 44 });
    text->setTag(VKSettingsTableController::rowLabelTag);
    text->setBackgroundColor(std::nullopt);
    text->setFont(platform::Font::boldSystemFont(17));
    text->setText(platform::localizedString(label));
    cell->contentView()->addSubview(text);
    cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
    return cell;
}

// Does nothing when the screen is not inside a navigation controller. Each tap makes a new screen,
// so nothing a pushed screen holds survives going back.
template <typename Screen> void pushNew(platform::ViewController& from)
{
    if (auto navigation = from.navigationController())
        navigation->pushViewController(std::make_shared<Screen>(), true);
}

}

std::shared_ptr<platform::NavigationController> VKSettingsController::settingsStack()
{
    return platform::NavigationController::create(std::make_shared<VKSettingsController>());
}

void VKSettingsController::loadView()
{
    // The base runs first because it creates the table that every row is shown in.
    VKSettingsTableController::loadView();
    mGeneralCell_ = rootRow("General");
    mPhotosCell_ = rootRow("Photos");
    mVideosCell_ = rootRow("Videos");
}

void VKSettingsController::viewDidLoad()
{
    VKSettingsTableController::viewDidLoad();
    setTitle(platform::localizedString("Settings"));
}

int VKSettingsController::tableViewNumberOfRowsInSection(platform::TableView&, int)
{
    // Matches the three cases handled in the two switches below.
    return 3;
}

std::shared_ptr<platform::TableViewCell> VKSettingsController::tableViewCellForRowAtIndexPath(
    platform::TableView&, platform::IndexPath path)
{
    switch (path.row) {
    case 0:
        return mGeneralCell_;
    case 1:
        return mPhotosCell_;
    // Any row past 1 falls here, so a larger row count would show the Videos row again.
    default:
        return mVideosCell_;
    }
}

void VKSettingsController::tableViewDidSelectRowAtIndexPath(platform::TableView&, platform::IndexPath path)
{
    // The highlight comes off at once, so the row is plain when the pushed screen is popped.
    deselect(path);
    switch (path.row) {
    case 0:
        pushNew<VKGeneralSettingsController>(*this);
        break;
    case 1:
        pushNew<VKPhotoSettingsController>(*this);
        break;
    default:
        pushNew<VKVideoSettingsController>(*this);
        break;
    }
}
