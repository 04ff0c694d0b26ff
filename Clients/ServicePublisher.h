#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace clients {

// Announces a service on the local network through the Avahi daemon, so that browsers that look
// for "_http._tcp." find the web server. Without a daemon it says so on the console and the
// caller carries on unannounced.
class ServicePublisher {
public:
    ServicePublisher();
    ~ServicePublisher();
    ServicePublisher(const ServicePublisher&) = delete;
    ServicePublisher& operator=(const ServicePublisher&) = delete;

    // `type` may end in "." as the handset spells it. False when no daemon answers.
    bool publish(const std::string& name, const std::string& type, std::uint16_t port);
    void withdraw();

private:
    struct Avahi;
    std::unique_ptr<Avahi> avahi_;
};

}
