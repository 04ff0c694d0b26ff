/*
 * Calls each category accessor and discards the result, only so their function-local static
 * objects are constructed now; the order of the calls carries no meaning.
 */
#include "Platform/Foundation/HTTPErrorCategories.h"

#include <asio/error.hpp>
#include <asio/ssl/error.hpp>

#include <system_error>

namespace platform {

void makeHTTPErrorCategories()
{
    (void)std::system_category();
    (void)std::generic_category();
    (void)asio::error::get_misc_category();
    (void)asio::error::get_netdb_category();
    (void)asio::error::get_addrinfo_category();
    (void)asio::error::get_ssl_category();
    (void)asio::ssl::error::get_stream_category();
}

}
