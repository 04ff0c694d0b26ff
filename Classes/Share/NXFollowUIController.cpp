#include "Classes/Share/NXFollowUIController.h"

std::shared_ptr<NXFollowUIController> NXFollowUIController::initWithOwner(
    const std::shared_ptr<platform::ViewController>&)
{
    return std::make_shared<NXFollowUIController>();
}
