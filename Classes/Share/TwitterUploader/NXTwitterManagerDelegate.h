#pragma once

#include "Classes/Share/TwitterUploader/NXTwitterQueryDelegate.h"

#include <memory>

namespace platform {
class ViewController;
}

// What the Twitter manager tells the screen that uses it, besides the query controller's own
// reports (a screen that posts a video hears those directly). Every operation is optional.
class NXTwitterManagerDelegate : public NXTwitterQueryDelegate {
public:
    virtual void queryExecutionCancelled() { }
    virtual void queryExecutionFailed(const ZWTwitterError& /*error*/) { }
    virtual void queryExecutedWithInfo(const platform::Value& /*info*/) { }
    virtual void networkError() { }
    virtual void twitterDidLogin() { }
    // Presents the PIN sign-in screen.
    virtual void presentModalViewControllerAnimated(const std::shared_ptr<platform::ViewController>&, bool /*animated*/)
    {
    }
};
