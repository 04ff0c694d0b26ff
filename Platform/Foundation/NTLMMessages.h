#pragma once

#include "Platform/Foundation/Data.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The three NTLM messages as bytes, and the NTLMv2 computation behind the third. Pure: the
// client challenge and time are arguments, so results can be checked against published examples.
class NTLMMessages {
public:
    struct Challenge {
        std::uint32_t flags = 0;
        Data serverChallenge; // 8 bytes
        Data targetInfo; // the AV pairs, as sent
    };

    static Data negotiate();
    // Null when the bytes are not a well-formed challenge message.
    static std::optional<Challenge> parseChallenge(const Data& message);
    // Empty when a hash could not be computed.
    static Data authenticate(const Challenge& challenge, std::string_view user, std::string_view password,
        std::string_view domain, const Data& clientChallenge, std::uint64_t timestamp);

    // The pieces, in the order the protocol defines them.
    static Data ntowfv2(std::string_view user, std::string_view password, std::string_view domain);
    static Data lmv2Response(const Data& responseKey, const Data& serverChallenge, const Data& clientChallenge);
    // NTProofStr followed by the blob it proves.
    static Data ntv2Response(const Data& responseKey, const Data& serverChallenge, const Data& clientChallenge,
        std::uint64_t timestamp, const Data& targetInfo);
    // The timestamp the server gave in its target information, if any.
    static std::optional<std::uint64_t> serverTimestamp(const Data& targetInfo);
    // Now, in the 100 ns ticks since 1601 the protocol counts in.
    static std::uint64_t currentTimestamp();
    static Data utf16LittleEndian(std::string_view utf8);
};

}
