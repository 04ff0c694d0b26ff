/*
 * Builds the error values a request fails with. make fills in a code and a text under the client's
 * default domain; the named constructors supply the fixed text of each code. connectionFailure
 * adds a note for TLS categories and keeps the system error underneath through withUnderlying.
 */
#include "KLQHTTPRequestError.h"

#include <string_view>

KLQHTTPRequestError KLQHTTPRequestError::make(Code code, std::string description)
{
    KLQHTTPRequestError error;
    error.code = code;
    error.localizedDescription = std::move(description);
    return error;
}

KLQHTTPRequestError KLQHTTPRequestError::timedOut()
{
    return make(RequestTimedOutErrorType, "The request timed out");
}

KLQHTTPRequestError KLQHTTPRequestError::authenticationNeeded()
{
    return make(AuthenticationErrorType, "Authentication needed");
}

KLQHTTPRequestError KLQHTTPRequestError::cancelled()
{
    return make(RequestCancelledErrorType, "The request was cancelled");
}

KLQHTTPRequestError KLQHTTPRequestError::unableToCreateRequest()
{
    return make(UnableToCreateRequestErrorType, "Unable to create request (bad url?)");
}

KLQHTTPRequestError KLQHTTPRequestError::tooManyRedirects()
{
    return make(TooMuchRedirectionErrorType, "The request failed because it redirected too many times");
}

KLQHTTPRequestError KLQHTTPRequestError::connectionFailure(std::error_code cause)
{
    std::string description = "A connection failure occurred";
    // The transport names its TLS categories "asio.ssl" and "asio.ssl.stream".
    if (std::string_view(cause.category().name()).starts_with("asio.ssl"))
        description += ": SSL problem (possibily a bad/expired/self-signed certificate)";
    return make(ConnectionFailureErrorType, description).withUnderlying(cause);
}

// The underlying error takes its domain from the error's category name, its code from the value
// and its text from the category's message; the error it is called on is left unchanged.
KLQHTTPRequestError KLQHTTPRequestError::withUnderlying(std::error_code cause) const
{
    KLQHTTPRequestError copy = *this;
    auto underlying = std::make_shared<KLQHTTPRequestError>();
    underlying->domain = cause.category().name();
    underlying->code = cause.value();
    underlying->localizedDescription = cause.message();
    copy.underlyingError = std::move(underlying);
    return copy;
}
