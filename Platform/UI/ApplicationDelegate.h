#pragma once

#include <string>

namespace platform {

class Application;

// What the application tells its delegate, on the main thread.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;

    virtual void applicationDidFinishLaunching(Application& /*application*/) { }
    virtual void applicationWillTerminate(Application& /*application*/) { }
    virtual void applicationDidBecomeActive(Application& /*application*/) { }
    virtual void applicationWillResignActive(Application& /*application*/) { }
    virtual void applicationDidEnterBackground(Application& /*application*/) { }
    virtual void applicationWillEnterForeground(Application& /*application*/) { }
    virtual bool applicationHandleOpenURL(Application& /*application*/, const std::string& /*url*/) { return false; }
};

}
