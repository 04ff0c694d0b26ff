#include "Platform/Foundation/URLConnection.h"

#include "Platform/Foundation/HTTPCancellation.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Thread.h"
#include "Platform/Foundation/URLConnectionDelegate.h"
#include "Platform/Foundation/URLLoader.h"

#include <mutex>

namespace platform {

namespace {

std::mutex authorityMutex;
// Never destroyed: a connection's thread may still read it while the process exits.
std::string& extraAuthority()
{
    static auto* file = new std::string;
    return *file;
}

}

void URLConnection::setExtraTrustedCertificateAuthority(std::string pemFile)
{
    std::lock_guard lock(authorityMutex);
    extraAuthority() = std::move(pemFile);
}

std::string URLConnection::extraTrustedCertificateAuthority()
{
    std::lock_guard lock(authorityMutex);
    return extraAuthority();
}

std::shared_ptr<URLConnection> URLConnection::create(URLRequest request, std::weak_ptr<URLConnectionDelegate> delegate)
{
    return std::shared_ptr<URLConnection>(new URLConnection(std::move(request), std::move(delegate)));
}

URLConnection::URLConnection(URLRequest request, std::weak_ptr<URLConnectionDelegate> delegate)
    : request_(std::move(request))
    , delegate_(std::move(delegate))
    , cancellation_(std::make_shared<HTTPCancellation>())
{
}

URLConnection::~URLConnection() = default;

void URLConnection::start()
{
    if (started_.exchange(true))
        return;
    origin_ = RunLoop::current().handle();
    running_ = true;
    Thread::detach([self = shared_from_this()] {
        Thread::setName("URL connection");
        URLLoader(*self, self->request_, self->cancellation_).run();
        self->running_ = false;
    });
}

void URLConnection::cancel()
{
    ended_ = true;
    cancellation_->cancel();
}

void URLConnection::deliver(Event event, Ending ending, std::function<void()> dropped)
{
    origin_->post([self = shared_from_this(), event = std::move(event), ending, dropped = std::move(dropped)] {
        auto delegate = self->delegate_.lock();
        if (self->ended_ || !delegate) {
            if (dropped)
                dropped();
            return;
        }
        if (ending == Ending::Yes)
            self->ended_ = true;
        event(*self, *delegate);
    });
}

}
