#pragma once

#include "Platform/Foundation/Data.h"

#include <string>
#include <string_view>

namespace platform {

// Message digests and keyed hashes over OpenSSL. Results are raw bytes; hex() spells them.
class Digest {
public:
    static Data md5(std::string_view bytes);
    // Only for NTLM, whose password hash is defined on it; empty when OpenSSL lacks it.
    static Data md4(std::string_view bytes);
    static Data sha1(std::string_view bytes);
    static Data sha256(std::string_view bytes);
    static Data hmacSha1(std::string_view key, std::string_view bytes);
    static Data hmacMd5(std::string_view key, std::string_view bytes);
    // Empty when OpenSSL refuses (zero iterations or length).
    static Data pbkdf2Sha256(std::string_view password, const Data& salt, unsigned iterations, std::size_t length);

    static std::string hex(const Data& bytes);
    // Takes the same time whatever the contents, so a comparison leaks no prefix length.
    static bool constantTimeEqual(const Data& a, const Data& b);
};

}
