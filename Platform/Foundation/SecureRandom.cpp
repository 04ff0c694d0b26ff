#include "Platform/Foundation/SecureRandom.h"

#include <openssl/rand.h>

#include <cstdio>
#include <cstdlib>

namespace platform {

Data SecureRandom::bytes(std::size_t count)
{
    Data out(count);
    // Without randomness no salt or nonce is safe to hand out, so there is nothing to fall back on.
    if (count > 0 && RAND_bytes(out.data(), static_cast<int>(count)) != 1)
        std::abort();
    return out;
}

std::string SecureRandom::uuidString()
{
    Data raw = bytes(16);
    raw[6] = static_cast<std::uint8_t>((raw[6] & 0x0F) | 0x40);
    raw[8] = static_cast<std::uint8_t>((raw[8] & 0x3F) | 0x80);
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", raw[0],
        raw[1], raw[2], raw[3], raw[4], raw[5], raw[6], raw[7], raw[8], raw[9], raw[10], raw[11], raw[12], raw[13],
        raw[14], raw[15]);
    return text;
}

}
