#pragma once

#include "Classes/Model/VKGeoTagDelegate.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The geocoding service at the setting "GeocodingServiceURL": a place's coordinates from its
// name, and the address of a point, both answered in comma-separated text. A fetch blocks its
// caller (the geotag screen's main thread) for at most the deadline, connection and answer
// together; an answer longer than maxAnswerLength is refused.
class GeocodingService {
public:
    static constexpr std::size_t maxAnswerLength = 64 * 1024;
    static constexpr double defaultDeadline = 15.0;

    // Nothing when the service is not set, not http(s), or does not answer in time with a place.
    static std::optional<VKCoordinate> searchPlace(std::string_view placeName);
    static std::optional<std::string> addressOfPoint(VKCoordinate point);

    // The request addresses under a service address; nothing when it is not http or https.
    static std::optional<std::string> placeSearchURL(std::string_view service, std::string_view placeName);
    static std::optional<std::string> addressURL(std::string_view service, VKCoordinate point);
    // Every byte outside RFC 3986's unreserved set as %XX, so that no character of a place's
    // name can change the query.
    static std::string percentEncoded(std::string_view text);

    // What an answer says: "200,<accuracy>,<latitude>,<longitude>", the numbers whole and on the
    // earth; for an address, its text between the answer's first two double quotes.
    static std::optional<VKCoordinate> placeFromAnswer(std::string_view answer);
    static std::optional<std::string> addressFromAnswer(std::string_view answer);

    // Seconds a fetch may take; tests shorten it.
    static double deadline();
    static void setDeadline(double seconds);

private:
    static std::optional<std::string> serviceAddress();
    static std::optional<std::string> fetch(const std::string& url);
};
