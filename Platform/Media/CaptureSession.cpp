/*
 * Keeps a session's inputs, outputs, preset and running state. Adds go through the matching canAdd
 * check, and outputs are told when they join or leave so they can reach the session. A runtime
 * error stops the session before it is posted.
 */
#include "Platform/Media/CaptureSession.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Media/CaptureDevice.h"
#include "Platform/Media/CaptureDeviceInput.h"
#include "Platform/Media/CaptureOutput.h"

#include <algorithm>

namespace platform {

std::shared_ptr<CaptureSession> CaptureSession::create()
{
    return std::make_shared<CaptureSession>();
}

bool CaptureSession::canAddInput(const std::shared_ptr<CaptureDeviceInput>& input) const
{
    if (!input || (refusedDevice_ && input->device() == refusedDevice_))
        return false;
    return std::none_of(inputs_.begin(), inputs_.end(), [&](const auto& existing) {
        // Refused for the same input object, another input on the same device, or a second camera;
        // the microphone beside a camera is allowed.
        return existing == input || existing->device() == input->device()
            || (existing->device()->mediaType() == CaptureMediaType::Video
                && input->device()->mediaType() == CaptureMediaType::Video);
    });
}

bool CaptureSession::addInput(const std::shared_ptr<CaptureDeviceInput>& input)
{
    if (!canAddInput(input))
        return false;
    inputs_.push_back(input);
    return true;
}

void CaptureSession::removeInput(const std::shared_ptr<CaptureDeviceInput>& input)
{
    std::erase(inputs_, input);
}

std::shared_ptr<CaptureDeviceInput> CaptureSession::videoInput() const
{
    for (const auto& input : inputs_) {
        if (input->device()->mediaType() == CaptureMediaType::Video)
            return input;
    }
    return nullptr;
}

bool CaptureSession::canAddOutput(const std::shared_ptr<CaptureOutput>& output) const
{
    // An output already in any session, this one or another, is refused, because session() is set
    // while it belongs to one.
    return output && !output->session() && std::find(outputs_.begin(), outputs_.end(), output) == outputs_.end();
}

bool CaptureSession::addOutput(const std::shared_ptr<CaptureOutput>& output)
{
    if (!canAddOutput(output))
        return false;
    outputs_.push_back(output);
    output->attachToSession(shared_from_this());
    return true;
}

void CaptureSession::removeOutput(const std::shared_ptr<CaptureOutput>& output)
{
    // Only an output that was in this session is detached, so removing one that belongs elsewhere
    // leaves its session link alone.
    if (std::erase(outputs_, output) > 0)
        output->detachFromSession();
}

void CaptureSession::setSessionPreset(CaptureSessionPreset preset)
{
    preset_ = preset;
    ++presetChanges_;
}

void CaptureSession::commitConfiguration()
{
    // Commits beyond the begins are ignored, so the depth never drops below zero.
    if (configurationDepth_ > 0)
        --configurationDepth_;
}

void CaptureSession::startRunning()
{
    running_ = true;
}

void CaptureSession::stopRunning()
{
    running_ = false;
}

void CaptureSession::postRuntimeError(const CaptureError& error)
{
    // Running is cleared before the post, so observers already see the session stopped.
    running_ = false;
    NotificationCenter::defaultCenter().post(
        CaptureSessionRuntimeErrorNotification, this, { { CaptureSessionErrorKey, error } });
}

}
