/*
 * Shows a localized "Save Failed" alert whose body is chosen by the failure kind, always on the
 * main thread. If an alert with the same title and message is already visible, nothing new is
 * shown.
 */
#include "Classes/Model/SaveFailureAlert.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Thread.h"
#include "Platform/UI/AlertView.h"

#include <algorithm>
#include <string>

namespace {

// In the order of SaveFailureAlert::Failure.
constexpr const char* messageKeys[] = { "PHOTO_NOT_WRITTEN_ALERT_BODY", "PHOTO_NOT_RECORDED_ALERT_BODY",
    "VIDEO_NOT_RECORDED_ALERT_BODY" };

void showOnMainThread(const std::string& title, const std::string& message)
{
    // This check runs only on the main thread, which is also the thread that shows alerts, so
    // checks and shows take turns.
    const auto showing = platform::AlertView::visibleAlerts();
    if (std::any_of(showing.begin(), showing.end(),
            [&](const auto& alert) { return alert->title() == title && alert->message() == message; }))
        return;
    platform::AlertView::create(title, message, {}, platform::localizedString("OK"))->show();
}

}

void SaveFailureAlert::show(Failure failure)
{
    auto title = platform::localizedString("Save Failed");
    // The enum's value indexes messageKeys; for example, PhotoNotRecorded (1) picks
    // "PHOTO_NOT_RECORDED_ALERT_BODY".
    auto message = platform::localizedString(messageKeys[static_cast<int>(failure)]);
    // From another thread, the title and message are copied into the closure that runs on the main
    // thread.
    if (platform::Thread::isMainThread())
        showOnMainThread(title, message);
    else
        platform::performOnMainThread([title, message] { showOnMainThread(title, message); });
}
