/*
 * Talks to a geocoding service over HTTP. The base address comes from user defaults, and
 * placeSearchURL and addressURL build the query. fetch waits for the answer on a worker thread
 * within the deadline, and the parsers split the answer at commas. The public calls chain these
 * steps, so the first step that answers nothing ends the call with nothing. The deadline is
 * process-wide state, read afresh at each fetch.
 */
#include "Classes/ImageEdit/GeocodingService.h"

#include "Classes/Settings/VKSettingsKeys.h"
#include "Classes/Share/TwitterUploader/Twitter Engine/KLQHTTPRequest/KLQHTTPRequest.h"
#include "Platform/Foundation/Thread.h"
#include "Platform/Foundation/UserDefaults.h"

#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <future>
#include <vector>

namespace {

// Atomic so that a deadline set on one thread is read whole by a fetch on another.
std::atomic<double> fetchDeadline = GeocodingService::defaultDeadline;

// Every comma starts a new field, so "200,,1" gives three fields with an empty middle one, and an
// empty answer gives one empty field.
std::vector<std::string_view> fieldsOf(std::string_view answer)
{
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        std::size_t comma = answer.find(',', start);
        fields.push_back(answer.substr(start, comma == std::string_view::npos ? comma : comma - start));
        if (comma == std::string_view::npos)
            return fields;
        start = comma + 1;
    }
}

std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r\n";
    auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Read whole: "12.5x" or "" is no number, and neither is anything outside ±limit.
std::optional<double> degreesIn(std::string_view field, double limit)
{
    field = trimmed(field);
    double value = 0;
    // from_chars takes no leading plus sign, so "+12.5" is no number here.
    auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (field.empty() || error != std::errc() || end != field.data() + field.size() || !std::isfinite(value)
        || std::fabs(value) > limit)
        return std::nullopt;
    return value;
}

bool isAnsweredOK(const std::vector<std::string_view>& fields)
{
    // At least four fields are needed so that placeFromAnswer can read fields 2 and 3.
    return fields.size() > 3 && trimmed(fields[0]) == "200";
}

// "%f" as the handset prints it, with "." whatever the locale.
std::string sixDecimals(double value)
{
    char text[64];
    // to_chars ignores the locale, so 55.75 always prints as 55.750000; a number too long for the
    // buffer gives 0.000000.
    auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    return error == std::errc() ? std::string(text, end) : std::string("0.000000");
}

}

std::optional<VKCoordinate> GeocodingService::searchPlace(std::string_view placeName)
{
    auto service = serviceAddress();
    auto url = service ? placeSearchURL(*service, placeName) : std::nullopt;
    auto answer = url ? fetch(*url) : std::nullopt;
    return answer ? placeFromAnswer(*answer) : std::nullopt;
}

std::optional<std::string> GeocodingService::addressOfPoint(VKCoordinate point)
{
    auto service = serviceAddress();
    auto url = service ? addressURL(*service, point) : std::nullopt;
    auto answer = url ? fetch(*url) : std::nullopt;
    return answer ? addressFromAnswer(*answer) : std::nullopt;
}

std::optional<std::string> GeocodingService::placeSearchURL(std::string_view service, std::string_view placeName)
{
    if (!service.starts_with("http://") && !service.starts_with("https://"))
        return std::nullopt;
    while (service.ends_with('/'))
        service.remove_suffix(1);
    return std::string(service) + "/maps/geo?q=" + percentEncoded(placeName) + "&output=csv";
}

std::optional<std::string> GeocodingService::addressURL(std::string_view service, VKCoordinate point)
{
    // The search address with an empty name ends in "q=&output=csv"; the coordinates go right
    // after "q=", so 55.75, 37.62 gives "q=55.750000,37.620000&output=csv" with the comma
    // unencoded.
    auto url = placeSearchURL(service, "");
    if (!url)
        return std::nullopt;
    const std::string query = "q=";
    return url->insert(
        url->find(query) + query.size(), sixDecimals(point.latitude) + "," + sixDecimals(point.longitude));
}

std::string GeocodingService::percentEncoded(std::string_view text)
{
    constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char byte : text) {
        bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')
            || byte == '-' || byte == '.' || byte == '_' || byte == '~';
        if (unreserved) {
            encoded += static_cast<char>(byte);
            continue;
        }
        encoded += '%';
        encoded += hex[byte >> 4];
        encoded += hex[byte & 0x0F];
    }
    return encoded;
}

std::optional<VKCoordinate> GeocodingService::placeFromAnswer(std::string_view answer)
{
    auto fields = fieldsOf(answer);
    if (!isAnsweredOK(fields))
        return std::nullopt;
    auto latitude = degreesIn(fields[2], 90.0);
    auto longitude = degreesIn(fields[3], 180.0);
    if (!latitude || !longitude)
        return std::nullopt;
    return VKCoordinate { *latitude, *longitude };
}

std::optional<std::string> GeocodingService::addressFromAnswer(std::string_view answer)
{
    if (!isAnsweredOK(fieldsOf(answer)))
        return std::nullopt;
    // The quotes are looked for in the whole answer, not in one field, so an address with commas
    // inside its quotes comes back whole.
    auto open = answer.find('"');
    auto close = open == std::string_view::npos ? open : answer.find('"', open + 1);
    if (close == std::string_view::npos)
        return std::nullopt;
    return std::string(answer.substr(open + 1, close - open - 1));
}

double GeocodingService::deadline()
{
    return fetchDeadline.load();
}

void GeocodingService::setDeadline(double seconds)
{
    fetchDeadline = seconds;
}

std::optional<std::string> GeocodingService::serviceAddress()
{
    auto address = platform::UserDefaults::standard().stringForKey(VKSettingsKeys::GeocodingServiceURL);
    if (!address || address->empty())
        return std::nullopt;
    return address;
}

std::optional<std::string> GeocodingService::fetch(const std::string& url)
{
    auto request = KLQHTTPRequest::requestWithURL(url);
    const double seconds = deadline();
    request->setTimeOutSeconds(seconds);
    // The length cap holds for the bytes as they come; an inflated body would slip past it.
    request->setAllowCompressedResponse(false);
    request->setShouldPresentProxyAuthenticationDialog(false);
    request->setUseCookiePersistance(false);
    // The request's own time-out bounds each read; this bounds the whole wait of the caller.
    std::promise<void> finished;
    auto done = finished.get_future();
    // The request runs synchronously on a worker so this thread can poll it; the worker is joined
    // before returning, which keeps the promise it holds by reference alive while it runs.
    auto worker = platform::Thread::start([request, &finished] {
        request->startSynchronous();
        finished.set_value();
    });
    if (!worker)
        return std::nullopt;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // Polls every 10 ms; once past the deadline or the length cap, cancel is called on every poll
    // until the worker finishes.
    while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        if (std::chrono::steady_clock::now() >= end || request->totalBytesRead() > maxAnswerLength)
            request->cancel();
    }
    worker->join();
    // Both the bytes read and the body's size are checked against the cap, because a request
    // cancelled at the cap may end without an error.
    if (request->error() || request->totalBytesRead() > maxAnswerLength)
        return std::nullopt;
    auto body = request->responseData();
    if (body.size() > maxAnswerLength)
        return std::nullopt;
    return body;
}
