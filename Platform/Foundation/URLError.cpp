/*
 * Turns URL error codes into URLError values with a fixed English description, and maps transport
 * failures reported as std::error_code onto those codes. fromErrorCode tests the error against
 * conditions and categories in a fixed order, and the first match wins. Anything it does not
 * recognise becomes a lost network connection.
 */
#include "Platform/Foundation/URLError.h"

#include <asio/error.hpp>
#include <asio/ssl/error.hpp>

namespace platform {

namespace {

// Any code without a case reads "unknown error"; withCode still keeps the number it was given.
const char* describe(int code)
{
    switch (code) {
    case URLError::cancelled:
        return "cancelled";
    case URLError::badURL:
        return "bad URL";
    case URLError::timedOut:
        return "The request timed out.";
    case URLError::cannotFindHost:
        return "A server with the specified hostname could not be found.";
    case URLError::cannotConnectToHost:
        return "Could not connect to the server.";
    case URLError::networkConnectionLost:
        return "The network connection was lost.";
    case URLError::httpTooManyRedirects:
        return "too many HTTP redirects";
    case URLError::resourceUnavailable:
        return "A requested resource couldn't be retrieved.";
    case URLError::notConnectedToInternet:
        return "The Internet connection appears to be offline.";
    case URLError::badServerResponse:
        return "bad server response";
    case URLError::userCancelledAuthentication:
        return "The operation couldn't be completed. Authentication was cancelled.";
    case URLError::dataLengthExceedsMaximum:
        return "The resource exceeds the maximum size.";
    case URLError::secureConnectionFailed:
        return "An SSL error has occurred and a secure connection to the server cannot be made.";
    default:
        return "unknown error";
    }
}

}

URLError URLError::withCode(int code)
{
    return { code, describe(code) };
}

URLError URLError::fromErrorCode(const std::error_code& error)
{
    // Asio reports a cancelled wait or socket operation as operation_aborted, so this is tested
    // before anything else.
    if (error == asio::error::operation_aborted)
        return withCode(cancelled);
    if (error == asio::error::timed_out || error == std::errc::timed_out)
        return withCode(timedOut);
    // Any error of the resolver's netdb category counts as an unknown host, not only the two
    // host_not_found values.
    if (error.category() == asio::error::get_netdb_category() || error == asio::error::host_not_found
        || error == asio::error::host_not_found_try_again)
        return withCode(cannotFindHost);
    // Asio's own system category does not compare equal to std::errc, so both spellings are checked.
    if (error == std::errc::connection_refused || error == asio::error::connection_refused)
        return withCode(cannotConnectToHost);
    if (error == std::errc::network_unreachable || error == std::errc::host_unreachable
        || error == std::errc::network_down || error == asio::error::network_unreachable
        || error == asio::error::host_unreachable || error == asio::error::network_down)
        return withCode(notConnectedToInternet);
    // TLS failures, whether from the SSL library's own codes or from the stream's category (such
    // as a truncated stream), all become secureConnectionFailed.
    if (error.category() == asio::error::get_ssl_category()
        || error.category() == asio::ssl::error::get_stream_category())
        return withCode(secureConnectionFailed);
    if (error == std::errc::resource_unavailable_try_again)
        return withCode(resourceUnavailable);
    if (error == std::errc::bad_message || error == std::errc::invalid_argument)
        return withCode(badServerResponse);
    // For example asio::error::eof or a connection reset in the middle of a response matches
    // nothing above and lands here.
    return withCode(networkConnectionLost);
}

}
