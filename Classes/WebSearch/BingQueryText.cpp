/*
 * Turns one dictionary entry into an "&Name=value" piece of a search address, writing the value by
 * its stored type and percent-encoding text through the geocoding service's encoder.
 */
#include "Classes/WebSearch/BingQueryText.h"

#include "Classes/ImageEdit/GeocodingService.h"

#include <cstdio>

std::string BingQueryText::parameter(const platform::Dictionary& values, std::string_view key, std::string_view name)
{
    const platform::Value* value = values.find(key);
    // An absent key gives an empty piece, so callers can append every parameter unconditionally.
    if (!value)
        return {};
    std::string text;
    switch (value->type()) {
    case platform::Value::Type::Float:
    case platform::Value::Type::Double: {
        char decimals[64];
        // "%f" always writes six decimals: a latitude of 47.6 becomes "47.600000".
        std::snprintf(decimals, sizeof decimals, "%f", value->doubleValue());
        text = decimals;
        break;
    }
    case platform::Value::Type::String:
        text = escaped(*value->string());
        break;
    default:
        // Any other type is written as its whole-number value.
        text = std::to_string(value->longValue());
        break;
    }
    return "&" + std::string(name) + "=" + text;
}

std::string BingQueryText::escaped(std::string_view text)
{
    // The geocoding service's query needs the same strict escaping.
    return GeocodingService::percentEncoded(text);
}
