#include "Classes/Flickr/NXFlickrManager.h"

#include "Platform/Foundation/Singleton.h"

std::shared_ptr<NXFlickrManager> NXFlickrManager::sharedManager()
{
    static platform::Singleton<NXFlickrManager> instance;
    return instance.get([] { return std::make_shared<NXFlickrManager>(); });
}

bool NXFlickrManager::applicationHandleOpenURL(platform::Application&, const std::string&)
{
    return true;
}
