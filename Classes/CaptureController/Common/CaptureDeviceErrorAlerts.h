#pragma once

namespace platform {
struct CaptureError;
}

// The alerts both capture controllers show for a device's errors: the title as it stands, the
// error's own description, and one "OK".
void showAVFoundationErrorAlert(const platform::CaptureError& error);
void showDeviceLockFailureAlert(const platform::CaptureError& error);
