/*
 * Both public functions pass only their title to one helper, which builds an alert carrying the
 * error's localised description and a localised OK button, and shows it at once.
 */
#include "Classes/CaptureController/Common/CaptureDeviceErrorAlerts.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Media/CaptureError.h"
#include "Platform/UI/AlertView.h"

namespace {

void showDeviceErrorAlert(std::string title, const platform::CaptureError& error)
{
    platform::AlertView::create(std::move(title), error.localizedDescription, {}, platform::localizedString("OK"))
        ->show();
}

}

void showAVFoundationErrorAlert(const platform::CaptureError& error)
{
    showDeviceErrorAlert("Error", error);
}

void showDeviceLockFailureAlert(const platform::CaptureError& error)
{
    showDeviceErrorAlert("Device Configuration Lock Failure", error);
}
