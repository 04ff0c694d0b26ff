#include "App/ServicesStandIn.h"

#include "App/StandInService.h"
#include "Classes/Share/TwitterUploader/Twitter Engine/KLQHTTPRequest/KLQHTTPRequest.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/URLConnection.h"
#include "Platform/Foundation/URLConnectionDelegate.h"
#include "Platform/Foundation/URLError.h"
#include "Platform/Foundation/URLResponse.h"
#include "Platform/Foundation/UserDefaults.h"

#include <cctype>

namespace {

constexpr std::string_view script = "services-standin.py";
constexpr double controlTimeout = 30;

// One control call's answer, gathered on the calling thread's run loop.
class ControlCall : public platform::URLConnectionDelegate {
public:
    void connectionDidReceiveResponse(platform::URLConnection&, const platform::URLResponse& response) override
    {
        // Only the status is kept here; the body accumulates over every data callback.
        status = response.statusCode;
    }
    void connectionDidReceiveData(platform::URLConnection&, std::string_view data) override { body.append(data); }
    void connectionDidFinishLoading(platform::URLConnection&) override { done = true; }
    void connectionDidFailWithError(platform::URLConnection&, const platform::URLError&) override
    {
        // A failure resets the status to 0, so call rejects it even when a response had already
        // arrived.
        status = 0;
        done = true;
    }

    int status = 0;
    std::string body;
    bool done = false;
};

// The body of a 2xx answer, or nothing.
std::optional<std::string> call(const std::string& address, const std::string& method = "GET")
{
    auto url = platform::URL::parse(address);
    // An address that does not parse gives nothing, and no request is made.
    if (!url)
        return std::nullopt;
    platform::URLRequest request(*url);
    request.method = method;
    request.shouldHandleCookies = false;
    auto answer = std::make_shared<ControlCall>();
    auto connection = platform::URLConnection::create(request, answer);
    connection->start();
    // A false result means no finish or failure came within controlTimeout seconds; the connection
    // is then cancelled and the call yields nothing.
    if (!platform::RunLoop::current().runUntil([&] { return answer->done; }, controlTimeout)) {
        connection->cancel();
        return std::nullopt;
    }
    // Only 2xx counts; 3xx, 4xx, 5xx and a failed connection (status 0) give nothing, while a 204
    // gives its empty body.
    if (answer->status < 200 || answer->status > 299)
        return std::nullopt;
    return answer->body;
}

std::optional<platform::Value> plistAt(const std::string& address)
{
    auto body = call(address);
    // No answer and an answer that does not parse as a property list both give nothing.
    return body ? platform::PropertyList::parse(*body) : std::nullopt;
}

// Keeps the query's value to one plain word, so that nothing but the code reaches the server.
std::string escaped(const std::string& text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.')
            out += static_cast<char>(c);
        else
            out += { '%', hex[c >> 4], hex[c & 15] };
    }
    return out;
}

void trust(const std::string& authority)
{
    platform::URLConnection::setExtraTrustedCertificateAuthority(authority);
    KLQHTTPRequest::setExtraTrustedCertificateAuthorityFile(authority);
}

}

std::unique_ptr<ServicesStandIn> ServicesStandIn::start(const std::filesystem::path& logFile)
{
    std::vector<std::string> options;
    // Without a log file the script gets no --log option.
    if (!logFile.empty())
        options = { "--log", logFile.string() };
    auto service = StandInService::start(script, options, StandInService::Announces::PortAndAuthority);
    if (!service)
        return nullptr;
    // The control calls themselves go over the stand-in's TLS.
    trust(service->certificateAuthority());
    auto answer = plistAt(service->address() + "/_standin/settings?format=plist");
    auto* settings = answer ? answer->dictionary() : nullptr;
    // Returning here destroys the started service along with its unique_ptr.
    if (!settings)
        return nullptr;
    auto* keys = settings->get("settings").dictionary();
    auto* credentials = settings->get("credentials").dictionary();
    if (!keys || !credentials)
        return nullptr;
    // The constructor is private, so make_unique cannot reach it and plain new is used.
    return std::unique_ptr<ServicesStandIn>(new ServicesStandIn(std::move(service), *keys, *credentials));
}

ServicesStandIn::ServicesStandIn(
    std::unique_ptr<StandInService> service, platform::Dictionary settings, platform::Dictionary credentials)
    : service_(std::move(service))
    , settings_(std::move(settings))
    , credentials_(std::move(credentials))
{
}

ServicesStandIn::~ServicesStandIn() = default;

const std::string& ServicesStandIn::address() const
{
    return service_->address();
}

const std::string& ServicesStandIn::certificateAuthority() const
{
    return service_->certificateAuthority();
}

void ServicesStandIn::pointApplicationHere() const
{
    auto& defaults = platform::UserDefaults::standard();
    for (const auto* table : { &settings_, &credentials_ }) {
        for (std::size_t index = 0; index < table->size(); ++index)
            defaults.setTransientObjectForKey(table->valueAt(index), table->keyAt(index));
    }
    trust(certificateAuthority());
}

void ServicesStandIn::pointApplicationAtPublicServices()
{
    platform::UserDefaults::standard().removeTransientObjects();
    trust("");
}

bool ServicesStandIn::fail(const std::string& service, const std::string& code) const
{
    // POST; true only for a 2xx answer, and the body is ignored.
    return call(address() + "/_standin/fail?service=" + escaped(service) + "&code=" + escaped(code), "POST")
        .has_value();
}

std::optional<platform::Dictionary> ServicesStandIn::failures() const
{
    auto answer = plistAt(address() + "/_standin/failures?format=plist");
    // An answer that is not a dictionary gives nothing.
    if (auto* services = answer ? answer->dictionary() : nullptr)
        return *services;
    return std::nullopt;
}

std::optional<platform::Array> ServicesStandIn::log() const
{
    auto answer = plistAt(address() + "/_standin/log?format=plist");
    if (auto* entries = answer ? answer->array() : nullptr)
        return *entries;
    return std::nullopt;
}
