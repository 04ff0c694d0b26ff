#pragma once

#include "Platform/Media/CaptureConnection.h"

#include <memory>
#include <vector>

namespace platform {

class CaptureSession;

// What a session delivers its camera's pictures to. An output has one connection while it
// belongs to a session, none otherwise.
class CaptureOutput {
public:
    virtual ~CaptureOutput() = default;

    const std::vector<std::shared_ptr<CaptureConnection>>& connections() const { return connections_; }
    std::shared_ptr<CaptureSession> session() const { return session_.lock(); }

    // Called by the session as the output joins or leaves it.
    void attachToSession(const std::shared_ptr<CaptureSession>& session);
    void detachFromSession();

private:
    std::weak_ptr<CaptureSession> session_;
    std::vector<std::shared_ptr<CaptureConnection>> connections_;
};

}
