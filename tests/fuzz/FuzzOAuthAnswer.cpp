// Token-step answers as a service might send them, broken or hostile: nothing may crash, a form
// written back from what was read reads the same, a token found has both halves and survives the
// same round, and signing with it still gives a header.
#include "Clients/OAuthSigner.h"

#include <cstdint>
#include <cstdlib>

namespace {

std::string written(const OAuthSigner::Parameters& pairs)
{
    std::string form;
    for (const auto& [name, value] : pairs)
        form += (form.empty() ? "" : "&") + OAuthSigner::encode(name) + "=" + OAuthSigner::encode(value);
    return form;
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view body(reinterpret_cast<const char*>(data), size);
    const auto pairs = OAuthSigner::decodeForm(body);
    if (OAuthSigner::decodeForm(written(pairs)) != pairs)
        std::abort();

    auto token = OAuthToken::fromHTTPResponseBody(body);
    if (!token)
        return 0;
    if (token->key.empty() || token->secret.empty())
        std::abort();
    if (OAuthToken::fromHTTPResponseBody(
            written({ { "oauth_token", token->key }, { "oauth_token_secret", token->secret } }))
        != token)
        std::abort();
    OAuthSigner signer("consumer", "secret");
    signer.setToken(token);
    if (!signer.authorizationHeader("POST", "https://127.0.0.1/1/statuses/update.xml", pairs).starts_with("OAuth "))
        std::abort();
    return 0;
}
