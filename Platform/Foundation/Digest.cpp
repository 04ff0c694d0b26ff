/*
 * Wraps OpenSSL's one-shot digest, HMAC and PBKDF2 functions; each returns the raw bytes, or an
 * empty Data on any failure. Fixed-size results are written into an EVP_MAX_MD_SIZE buffer and
 * trimmed to the length OpenSSL reports. MD4 is fetched from a private library context that holds
 * the legacy provider, built once on first use.
 */
#include "Platform/Foundation/Digest.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/provider.h>

namespace platform {

namespace {

Data digestWith(const EVP_MD* method, std::string_view bytes)
{
    // This buffer is large enough for any digest and is trimmed below, for example to 16 bytes for
    // MD5 or 32 bytes for SHA-256.
    Data out(EVP_MAX_MD_SIZE);
    unsigned length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), out.data(), &length, method, nullptr) != 1)
        return {};
    out.resize(length);
    return out;
}

Data hmacWith(const EVP_MD* method, std::string_view key, std::string_view bytes)
{
    Data out(EVP_MAX_MD_SIZE);
    unsigned length = 0;
    if (!HMAC(method, key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(bytes.data()),
            bytes.size(), out.data(), &length))
        return {};
    out.resize(length);
    return out;
}

}

Data Digest::md5(std::string_view bytes)
{
    return digestWith(EVP_md5(), bytes);
}

Data Digest::md4(std::string_view bytes)
{
    // MD4 lives in OpenSSL's legacy provider; it is loaded into a context of its own so that the
    // rest of the process never picks a legacy algorithm by accident.
    static OSSL_LIB_CTX* legacy = [] {
        OSSL_LIB_CTX* context = OSSL_LIB_CTX_new();
        // A context that fails to load the provider is freed and cached as null, so every later
        // call returns empty without trying again.
        if (context && !OSSL_PROVIDER_load(context, "legacy")) {
            OSSL_LIB_CTX_free(context);
            return static_cast<OSSL_LIB_CTX*>(nullptr);
        }
        return context;
    }();
    if (!legacy)
        return {};
    // The method is fetched on each call and freed after use; digestWith only reads it.
    EVP_MD* method = EVP_MD_fetch(legacy, "MD4", nullptr);
    if (!method)
        return {};
    Data out = digestWith(method, bytes);
    EVP_MD_free(method);
    return out;
}

Data Digest::sha1(std::string_view bytes)
{
    return digestWith(EVP_sha1(), bytes);
}

Data Digest::sha256(std::string_view bytes)
{
    return digestWith(EVP_sha256(), bytes);
}

Data Digest::hmacSha1(std::string_view key, std::string_view bytes)
{
    return hmacWith(EVP_sha1(), key, bytes);
}

Data Digest::hmacMd5(std::string_view key, std::string_view bytes)
{
    return hmacWith(EVP_md5(), key, bytes);
}

Data Digest::pbkdf2Sha256(std::string_view password, const Data& salt, unsigned iterations, std::size_t length)
{
    // Zero counts are rejected here, before OpenSSL sees them.
    if (iterations == 0 || length == 0)
        return {};
    Data out(length);
    // Every size is narrowed to int because the OpenSSL API takes int lengths.
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
            static_cast<int>(salt.size()), static_cast<int>(iterations), EVP_sha256(), static_cast<int>(length),
            out.data())
        != 1)
        return {};
    return out;
}

std::string Digest::hex(const Data& bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (auto byte : bytes) {
        // The high nibble comes first, so byte 0xa5 is spelled "a5".
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

bool Digest::constantTimeEqual(const Data& a, const Data& b)
{
    // Different sizes return false at once; only contents of equal size go through the
    // constant-time comparison.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}
