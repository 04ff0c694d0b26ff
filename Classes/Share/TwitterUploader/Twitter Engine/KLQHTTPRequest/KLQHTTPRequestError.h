#pragma once

#include <memory>
#include <string>
#include <system_error>

// A failed request, in the client's own domain "KLQHTTPRequestErrorDomain", with the cause below it
// when there is one (a system error, or for an unexpected failure an error of the same code).
struct KLQHTTPRequestError {
    enum Code {
        ConnectionFailureErrorType = 1,
        RequestTimedOutErrorType = 2,
        AuthenticationErrorType = 3,
        RequestCancelledErrorType = 4,
        UnableToCreateRequestErrorType = 5,
        InternalErrorWhileBuildingRequestType = 6,
        InternalErrorWhileApplyingCredentialsType = 7,
        FileManagementError = 8,
        TooMuchRedirectionErrorType = 9,
        UnhandledExceptionError = 10,
    };

    static constexpr const char* domainName = "KLQHTTPRequestErrorDomain";

    std::string domain = domainName;
    int code = 0;
    std::string localizedDescription;
    std::shared_ptr<const KLQHTTPRequestError> underlyingError;

    static KLQHTTPRequestError make(Code code, std::string description);
    // The standard texts of the codes that have exactly one.
    static KLQHTTPRequestError timedOut();
    static KLQHTTPRequestError authenticationNeeded();
    static KLQHTTPRequestError cancelled();
    static KLQHTTPRequestError unableToCreateRequest();
    static KLQHTTPRequestError tooManyRedirects();
    // A connection that failed, the system's error kept underneath; TLS failures say so.
    static KLQHTTPRequestError connectionFailure(std::error_code cause);
    KLQHTTPRequestError withUnderlying(std::error_code cause) const;
};
