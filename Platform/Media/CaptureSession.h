#pragma once

#include "Platform/Media/CaptureError.h"
#include "Platform/Media/CaptureTypes.h"

#include <memory>
#include <vector>

namespace platform {

class CaptureDevice;
class CaptureDeviceInput;
class CaptureOutput;

// Joins inputs (a camera, the microphone) to outputs (stills, movies) and the live preview.
// Main thread only.
//
// A runtime error is posted as CaptureSessionRuntimeErrorNotification with the session as object
// and the CaptureError under CaptureSessionErrorKey; tests and the simulator inject one with
// postRuntimeError.
class CaptureSession : public std::enable_shared_from_this<CaptureSession> {
public:
    static constexpr const char* CaptureSessionRuntimeErrorNotification = "CaptureSessionRuntimeErrorNotification";
    static constexpr const char* CaptureSessionErrorKey = "CaptureSessionErrorKey";

    static std::shared_ptr<CaptureSession> create();

    // One camera and one input per device; refused too for a device the session is told to refuse.
    bool canAddInput(const std::shared_ptr<CaptureDeviceInput>& input) const;
    // Answers whether it was added.
    bool addInput(const std::shared_ptr<CaptureDeviceInput>& input);
    void removeInput(const std::shared_ptr<CaptureDeviceInput>& input);
    const std::vector<std::shared_ptr<CaptureDeviceInput>>& inputs() const { return inputs_; }
    // The first camera input, or none.
    std::shared_ptr<CaptureDeviceInput> videoInput() const;

    bool canAddOutput(const std::shared_ptr<CaptureOutput>& output) const;
    bool addOutput(const std::shared_ptr<CaptureOutput>& output);
    void removeOutput(const std::shared_ptr<CaptureOutput>& output);
    const std::vector<std::shared_ptr<CaptureOutput>>& outputs() const { return outputs_; }

    CaptureSessionPreset sessionPreset() const { return preset_; }
    void setSessionPreset(CaptureSessionPreset preset);
    // How many times the preset was set: a test's way to see that a preparation left it alone.
    int presetChangeCount() const { return presetChanges_; }

    void beginConfiguration() { ++configurationDepth_; }
    void commitConfiguration();
    bool isInConfiguration() const { return configurationDepth_ > 0; }

    void startRunning();
    void stopRunning();
    bool isRunning() const { return running_; }

    // For tests and the simulator.
    void postRuntimeError(const CaptureError& error);
    void setRefusedDevice(std::shared_ptr<CaptureDevice> device) { refusedDevice_ = std::move(device); }

private:
    std::vector<std::shared_ptr<CaptureDeviceInput>> inputs_;
    std::vector<std::shared_ptr<CaptureOutput>> outputs_;
    CaptureSessionPreset preset_ = CaptureSessionPreset::High;
    int presetChanges_ = 0;
    int configurationDepth_ = 0;
    bool running_ = false;
    std::shared_ptr<CaptureDevice> refusedDevice_;
};

}
