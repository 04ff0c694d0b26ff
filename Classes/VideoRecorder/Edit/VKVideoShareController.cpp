#include "Classes/VideoRecorder/Edit/VKVideoShareController.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/View.h"

std::shared_ptr<VKVideoShareController> VKVideoShareController::create()
{
    return std::make_shared<VKVideoShareController>();
}

void VKVideoShareController::viewDidLoad()
{
    view()->setBackgroundColor(platform::Color { 0.1, 0.1, 0.1, 1 });
    setTitle(platform::localizedString("Share Video"));
    std::weak_ptr<ViewController> weak = shared_from_this();
    navigationItem().rightBarButtonItem = platform::BarButtonItem::withTitle(
        platform::localizedString("Done"), platform::BarButtonItemStyle::Done, [weak](platform::BarButtonItem&) {
            auto strong = weak.lock();
            if (auto navigation = strong ? strong->navigationController() : nullptr)
                navigation->dismissModalViewController(true);
        });
}
