#pragma once

#include "Platform/Foundation/Data.h"

#include <string>

namespace platform {

// Bytes from the operating system's cryptographic generator (salts, nonces, identifiers).
class SecureRandom {
public:
    static Data bytes(std::size_t count);
    // A random (version 4) UUID in upper-case 8-4-4-4-12 form.
    static std::string uuidString();
};

}
