/*
 * Keeps the parameters every search kind shares in one dictionary and writes them into the query
 * in a fixed order. The setters only store values, requestOptions reads them back, and
 * removeParentOptions clears them for a request sent as part of a bundle.
 */
#include "Classes/WebSearch/BingRequest.h"

#include "Classes/WebSearch/BingQueryText.h"
#include "Platform/Foundation/Console.h"

#include <array>
#include <string_view>

namespace {

// A dictionary key paired with the name it takes in the address.
struct Parameter {
    std::string_view key;
    std::string_view name;
};

// The order the service documents its parameters in; the address follows it.
constexpr std::array<Parameter, 8> parentParameters { {
    { "version", "Version" },
    { "market", "Market" },
    { "adult", "Adult" },
    { "options", "Options" },
    { "latitude", "Latitude" },
    { "longitude", "Longitude" },
    { "language", "UILanguage" },
    { "radius", "Radius" },
} };

}

BingRequest::BingRequest()
{
    // A fresh request therefore already yields "&Version=2.2&Market=en-US" from requestOptions.
    setVersion("2.2");
    setMarket("en-US");
}

void BingRequest::setVersion(const std::string& version)
{
    attrDict_.set("version", platform::Value(version));
}
void BingRequest::setMarket(const std::string& market)
{
    attrDict_.set("market", platform::Value(market));
}
void BingRequest::setAdult(const std::string& adult)
{
    attrDict_.set("adult", platform::Value(adult));
}
void BingRequest::setOptions(const std::string& options)
{
    attrDict_.set("options", platform::Value(options));
}
void BingRequest::setLatitude(double latitude)
{
    attrDict_.set("latitude", platform::Value(latitude));
}
void BingRequest::setLongitude(double longitude)
{
    attrDict_.set("longitude", platform::Value(longitude));
}
void BingRequest::setLanguage(const std::string& language)
{
    attrDict_.set("language", platform::Value(language));
}
void BingRequest::setRadius(double radius)
{
    attrDict_.set("radius", platform::Value(radius));
}

std::optional<std::string> BingRequest::requestOptions() const
{
    std::string options;
    for (auto parameter : parentParameters)
        options += BingQueryText::parameter(attrDict_, parameter.key, parameter.name);
    return options;
}

std::optional<std::string> BingRequest::sourceType() const
{
    // Kinds override this with their own source; reaching the base logs and gives nothing.
    platform::log("BingRequest: a request kind must name its source");
    return std::nullopt;
}

void BingRequest::removeParentOptions()
{
    // Removes version and market too, so they stay unset until set again.
    for (auto parameter : parentParameters)
        attrDict_.remove(parameter.key);
}
