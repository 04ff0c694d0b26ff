#pragma once

#include "Clients/FormEncoding.h"

#include <string>
#include <string_view>

// The application's standing with the Flickr service: its key and shared secret, the user's token
// once signed in, and the service's addresses (settings defaulting to the public ones).
class FlickrAPIContext {
public:
    static constexpr std::string_view RESTURLKey = "FlickrRESTURL";
    static constexpr std::string_view UploadURLKey = "FlickrUploadURL";
    static constexpr std::string_view AuthURLKey = "FlickrAuthURL";
    // Credentials-file entries: the application's key and shared secret.
    static constexpr std::string_view APIKeyKey = "FlickrAPIKey";
    static constexpr std::string_view SharedSecretKey = "FlickrSharedSecret";

    // With the key and secret of the credentials file.
    static FlickrAPIContext fromCredentials();
    FlickrAPIContext(std::string key, std::string sharedSecret);

    const std::string& key() const { return key_; }
    const std::string& authToken() const { return authToken_; }
    void setAuthToken(std::string token) { authToken_ = std::move(token); }

    std::string restURL() const;
    std::string uploadURL() const;
    std::string authURL() const;

    // MD5 of the secret and every name and value, sorted by name.
    std::string signature(const FormParameters& parameters) const;
    // The parameters with api_key (and the token, when there is one) added and api_sig last.
    FormParameters signedParameters(FormParameters parameters) const;
    // The web sign-in page for a permission ("read", "write", "delete").
    std::string loginURLForPermission(const std::string& permission) const;

private:
    std::string key_;
    std::string sharedSecret_;
    std::string authToken_;
};
