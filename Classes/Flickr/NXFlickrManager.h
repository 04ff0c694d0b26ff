#pragma once

#include <memory>
#include <string>

namespace platform {
class Application;
}

// A stand-in for the Flickr account until the sharing code arrives: it takes the URLs the
// application is opened with (the service's sign-in answer) and nothing else.
class NXFlickrManager {
public:
    static std::shared_ptr<NXFlickrManager> sharedManager();

    // Answers YES whatever the URL.
    bool applicationHandleOpenURL(platform::Application& application, const std::string& url);
};
