/*
 * Publishes one DNS-SD service through Avahi on a threaded poll. publish replaces any earlier
 * announcement with a fresh Avahi holder whose client, once running, adds the service to an entry
 * group; on a name collision the name becomes Avahi's alternative and the service is added again.
 * withdraw and the destructor end the announcement by destroying the holder.
 */
#include "Clients/ServicePublisher.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/thread-watch.h>

#include "Platform/Foundation/Console.h"

namespace clients {

// Everything here after the poll thread starts runs on that thread or under its lock.
struct ServicePublisher::Avahi {
    AvahiThreadedPoll* poll = nullptr;
    AvahiClient* client = nullptr;
    AvahiEntryGroup* group = nullptr;
    std::string name;
    std::string type;
    std::uint16_t port = 0;

    // The poll thread stops first so no callback runs while the client is freed; the poll is freed
    // last because the client was made on it.
    ~Avahi()
    {
        if (poll)
            avahi_threaded_poll_stop(poll);
        if (client)
            avahi_client_free(client); // frees the group too
        if (poll)
            avahi_threaded_poll_free(poll);
    }

    void addService(AvahiClient* owner)
    {
        // The group is made once and reused after each reset.
        if (!group)
            group = avahi_entry_group_new(owner, groupChanged, this);
        if (!group)
            return;
        int error = avahi_entry_group_add_service(group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0),
            name.c_str(), type.c_str(), nullptr, nullptr, port, nullptr);
        // A collision at add time is retried at once under the alternative name, each retry taking
        // a new one.
        if (error == AVAHI_ERR_COLLISION) {
            renameAfterCollision();
            avahi_entry_group_reset(group);
            addService(owner);
            return;
        }
        if (error >= 0)
            avahi_entry_group_commit(group);
    }

    void renameAfterCollision()
    {
        char* alternative = avahi_alternative_service_name(name.c_str());
        // The name is copied into the string before Avahi's buffer is freed.
        name = alternative;
        avahi_free(alternative);
    }

    static void clientChanged(AvahiClient* owner, AvahiClientState state, void* context)
    {
        auto* self = static_cast<Avahi*>(context);
        // Any state but running or collision leaves the group as it is.
        if (state == AVAHI_CLIENT_S_RUNNING)
            self->addService(owner);
        else if (state == AVAHI_CLIENT_S_COLLISION && self->group)
            avahi_entry_group_reset(self->group);
    }

    // A collision reported after commit is handled as one at add time: rename, reset, add again.
    static void groupChanged(AvahiEntryGroup* group, AvahiEntryGroupState state, void* context)
    {
        auto* self = static_cast<Avahi*>(context);
        if (state != AVAHI_ENTRY_GROUP_COLLISION)
            return;
        self->renameAfterCollision();
        avahi_entry_group_reset(group);
        self->addService(avahi_entry_group_get_client(group));
    }
};

ServicePublisher::ServicePublisher() = default;
ServicePublisher::~ServicePublisher() = default;

bool ServicePublisher::publish(const std::string& name, const std::string& type, std::uint16_t port)
{
    withdraw();
    auto avahi = std::make_unique<Avahi>();
    avahi->name = name;
    // One trailing dot is dropped: "_http._tcp." becomes "_http._tcp".
    avahi->type = (!type.empty() && type.back() == '.') ? type.substr(0, type.size() - 1) : type;
    avahi->port = port;
    avahi->poll = avahi_threaded_poll_new();
    if (!avahi->poll)
        return false;
    int error = 0;
    avahi->client = avahi_client_new(
        avahi_threaded_poll_get(avahi->poll), AvahiClientFlags(0), Avahi::clientChanged, avahi.get(), &error);
    // On any failure the local holder is destroyed, freeing what it made, and avahi_ stays empty
    // since withdraw ran first.
    if (!avahi->client) {
        platform::log("Not announcing %s on the network (%s); the server runs without it.", avahi->type.c_str(),
            avahi_strerror(error));
        return false;
    }
    if (avahi_threaded_poll_start(avahi->poll) < 0)
        return false;
    // Kept only once the poll thread runs.
    avahi_ = std::move(avahi);
    return true;
}

void ServicePublisher::withdraw()
{
    avahi_.reset();
}

}
