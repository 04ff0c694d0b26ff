/*
 * Checks that both capture-error alert functions show an alert with their own fixed title, the
 * error's description as the message and a single OK button, which each pass then presses to
 * dismiss the alert.
 */
#include "Classes/CaptureController/Common/CaptureDeviceErrorAlerts.h"

#include "Platform/Media/CaptureError.h"
#include "Platform/UI/AlertView.h"
#include "Support/TestHome.h"

#include <functional>

using namespace platform;

namespace {

TEST(CaptureDeviceErrorAlerts, ShowTheirFixedTitleTheErrorsTextAndOneOK)
{
    TestHome home;
    const CaptureError error { "Domain", 5, "The camera stopped" };
    const std::pair<const char*, std::function<void(const CaptureError&)>> cases[] = {
        { "Error", showAVFoundationErrorAlert },
        { "Device Configuration Lock Failure", showDeviceLockFailureAlert },
    };
    for (const auto& [title, show] : cases) {
        SCOPED_TRACE(title);
        show(error);
        // The newest visible alert is taken, so each case reads the alert that its own call just
        // showed.
        const auto alert = AlertView::visibleAlerts().back();
        EXPECT_EQ(alert->title(), title);
        EXPECT_EQ(alert->message(), "The camera stopped");
        ASSERT_EQ(alert->numberOfButtons(), 1);
        EXPECT_EQ(alert->buttonTitleAtIndex(0), "OK");
        alert->pressButtonAtIndex(0);
    }
}

}
