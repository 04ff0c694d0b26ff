/*
 * Holds the application's key, shared secret and the user's token, reads the service addresses
 * from the defaults with public fallbacks, and signs parameter lists by hashing the secret
 * followed by the sorted names and values.
 */
#include "Clients/FlickrAPIContext.h"

#include "Platform/Foundation/Digest.h"
#include "Platform/Foundation/UserDefaults.h"

#include <algorithm>

namespace {

std::string setting(std::string_view key, const char* fallback)
{
    auto value = platform::UserDefaults::standard().stringForKey(key);
    // An empty setting counts as absent, so the fallback is used.
    return value && !value->empty() ? *value : fallback;
}

}

FlickrAPIContext FlickrAPIContext::fromCredentials()
{
    auto& defaults = platform::UserDefaults::standard();
    return FlickrAPIContext(
        defaults.stringForKey(APIKeyKey).value_or(""), defaults.stringForKey(SharedSecretKey).value_or(""));
}

FlickrAPIContext::FlickrAPIContext(std::string key, std::string sharedSecret)
    : key_(std::move(key))
    , sharedSecret_(std::move(sharedSecret))
{
}

std::string FlickrAPIContext::restURL() const
{
    return setting(RESTURLKey, "https://api.flickr.com/services/rest/");
}

std::string FlickrAPIContext::uploadURL() const
{
    return setting(UploadURLKey, "https://up.flickr.com/services/upload/");
}

std::string FlickrAPIContext::authURL() const
{
    return setting(AuthURLKey, "https://www.flickr.com/services/auth/");
}

std::string FlickrAPIContext::signature(const FormParameters& parameters) const
{
    FormParameters sorted;
    for (const auto& pair : parameters) {
        // Dropping any existing api_sig lets an already signed list be signed again with the same
        // result.
        if (pair.first != "api_sig")
            sorted.push_back(pair);
    }
    // Pairs sort by name, then value; with secret "s" and parameters b=2, a=1, the hashed text is
    // "sa1b2".
    std::sort(sorted.begin(), sorted.end());
    std::string joined = sharedSecret_;
    for (const auto& [name, value] : sorted)
        joined += name + value;
    return platform::Digest::hex(platform::Digest::md5(joined));
}

FormParameters FlickrAPIContext::signedParameters(FormParameters parameters) const
{
    setParameter(parameters, "api_key", key_);
    if (!authToken_.empty())
        setParameter(parameters, "auth_token", authToken_);
    // Signed after api_key and the token are set, so the signature covers both.
    setParameter(parameters, "api_sig", signature(parameters));
    return parameters;
}

std::string FlickrAPIContext::loginURLForPermission(const std::string& permission) const
{
    // Only the key and the permission are signed here, never the token.
    FormParameters parameters { { "api_key", key_ }, { "perms", permission } };
    setParameter(parameters, "api_sig", signature(parameters));
    return addressWithQuery(authURL(), parameters);
}
