/*
 * Builds socket-close errors: ofLayer gives each layer code a fixed message in its own domain, and
 * fromSystem turns system timeouts into layer codes and passes any other error on under "POSIX"
 * with its value and message.
 */
#include "Classes/Share/FTPTransfer/Asynch/TarnSocketError.h"

#include <asio/error.hpp>

TarnSocketError TarnSocketError::ofLayer(Code code)
{
    switch (code) {
    case CanceledError:
        return { "TarnSocketErrorDomain", code, "Connection canceled" };
    case ReadMaxedOutError:
        return { "TarnSocketErrorDomain", code, "Read operation reached set maximum length" };
    case ReadTimeoutError:
        return { "TarnSocketErrorDomain", code, "Read operation timed out" };
    case WriteTimeoutError:
        return { "TarnSocketErrorDomain", code, "Write operation timed out" };
    case CFSocketError:
        break;
    }
    // CFSocketError, and any value outside the enum, ends here as the general error.
    return { "TarnSocketErrorDomain", CFSocketError, "General CFSocket error" };
}

TarnSocketError TarnSocketError::fromSystem(std::error_code error)
{
    if (error == asio::error::timed_out)
        return ofLayer(ReadTimeoutError);
    if (error == std::errc::stream_timeout)
        return ofLayer(WriteTimeoutError);
    return { "POSIX", error.value(), error.message() };
}
