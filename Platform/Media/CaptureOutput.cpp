/*
 * Joining a session replaces the connections with one fresh connection; leaving drops the session
 * and every connection.
 */
#include "Platform/Media/CaptureOutput.h"

namespace platform {

void CaptureOutput::attachToSession(const std::shared_ptr<CaptureSession>& session)
{
    session_ = session;
    connections_ = { std::make_shared<CaptureConnection>() };
}

void CaptureOutput::detachFromSession()
{
    session_.reset();
    connections_.clear();
}

}
