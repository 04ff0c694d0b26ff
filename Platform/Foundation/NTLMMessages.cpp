/*
 * Builds and reads the NTLM negotiate, challenge and authenticate messages and computes the NTLMv2
 * values behind the last. Integers are little-endian; variable-length fields follow a fixed head
 * that names each by length, capacity and offset. authenticate ties the pieces together: ntowfv2
 * derives the key, serverTimestamp picks the time, lmv2Response and ntv2Response combine the key
 * with both challenges, and names are encoded as UTF-8, then code points, then UTF-16LE.
 */
#include "Platform/Foundation/NTLMMessages.h"

#include "Platform/Foundation/Digest.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <clocale>
#include <cwctype>
#include <locale.h>

namespace platform {

namespace {

constexpr std::string_view signature { "NTLMSSP\0", 8 };
constexpr std::uint32_t negotiateUnicode = 0x00000001;
// Unicode, request target, NTLM, always sign, extended session security, 128- and 56-bit.
constexpr std::uint32_t clientFlags = 0xA0088205;
constexpr std::uint16_t avTimestamp = 7;
constexpr std::uint16_t avEnd = 0;

void appendLittleEndian(Data& out, std::uint64_t value, int bytes)
{
    // Lowest byte first: 0x0102 with 2 bytes appends 02 01.
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint64_t readLittleEndian(const Data& in, std::size_t offset, int bytes)
{
    std::uint64_t value = 0;
    // Reads from the highest byte down, so 02 00 00 00 reads as 2; offset + bytes must lie within
    // in, as indexing is unchecked.
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | in[offset + static_cast<std::size_t>(i)];
    return value;
}

void append(Data& out, const Data& bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// A field's length, capacity and offset into the payload.
void appendField(Data& head, std::size_t length, std::size_t offset)
{
    // Length and capacity are written equal, then the offset: a 5-byte field at 64 gives 05 00 05
    // 00 40 00 00 00.
    appendLittleEndian(head, length, 2);
    appendLittleEndian(head, length, 2);
    appendLittleEndian(head, offset, 4);
}

std::optional<Data> fieldOf(const Data& message, std::size_t at)
{
    auto length = readLittleEndian(message, at, 2);
    auto offset = readLittleEndian(message, at + 4, 4);
    // Two comparisons, so offset + length is formed only after both are known to fit; a field
    // ending past the message yields nullopt.
    if (offset > message.size() || length > message.size() - offset)
        return std::nullopt;
    return Data(message.begin() + static_cast<std::ptrdiff_t>(offset),
        message.begin() + static_cast<std::ptrdiff_t>(offset + length));
}

// Reads one code point of UTF-8; a malformed byte stands for itself.
char32_t nextCodePoint(std::string_view text, std::size_t& i)
{
    auto byte = static_cast<unsigned char>(text[i++]);
    // The lead byte sets how many continuation bytes follow and how many of its own bits count:
    // 0xC3 0xA9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9. A sequence cut short by the text's end
    // keeps the bits read so far.
    int extra = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
    char32_t code = extra == 0 ? byte : byte & (0x3F >> extra);
    for (int k = 0; k < extra && i < text.size(); ++k)
        code = (code << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    return code;
}

std::u32string codePoints(std::string_view utf8)
{
    std::u32string result;
    std::size_t i = 0;
    while (i < utf8.size())
        result += nextCodePoint(utf8, i);
    return result;
}

// The user name is compared in capitals whatever its script, so the case mapping is Unicode's,
// not the process locale's.
std::u32string uppercased(std::u32string text)
{
    // Created once; if C.UTF-8 cannot be created, letters above ASCII stay as they are while ASCII
    // letters are still capitalised.
    static locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    for (auto& code : text) {
        if (code < 0x80)
            code = static_cast<char32_t>(std::toupper(static_cast<int>(code)));
        else if (unicode)
            code = static_cast<char32_t>(towupper_l(static_cast<wint_t>(code), unicode));
    }
    return text;
}

Data utf16(const std::u32string& text)
{
    Data out;
    for (char32_t code : text) {
        // A code point above 0xFFFF becomes a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
        // giving 0xD83D then 0xDE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            appendLittleEndian(out, 0xD800 + (code >> 10), 2);
            appendLittleEndian(out, 0xDC00 + (code & 0x3FF), 2);
        } else {
            appendLittleEndian(out, code, 2);
        }
    }
    return out;
}

std::string_view bytesOf(const Data& data)
{
    return stringView(data);
}

}

Data NTLMMessages::negotiate()
{
    Data message(signature.begin(), signature.end());
    // Type 1, the flags and two empty fields: 32 bytes in all.
    appendLittleEndian(message, 1, 4);
    appendLittleEndian(message, clientFlags, 4);
    appendField(message, 0, 0); // no domain
    appendField(message, 0, 0); // no workstation
    return message;
}

std::optional<NTLMMessages::Challenge> NTLMMessages::parseChallenge(const Data& message)
{
    // 32 bytes cover the signature, type 2, an unread field at 12, the flags at 20 and the server
    // challenge at 24.
    if (message.size() < 32 || !std::equal(signature.begin(), signature.end(), message.begin())
        || readLittleEndian(message, 8, 4) != 2)
        return std::nullopt;
    Challenge challenge;
    challenge.flags = static_cast<std::uint32_t>(readLittleEndian(message, 20, 4));
    challenge.serverChallenge.assign(message.begin() + 24, message.begin() + 32);
    // The target information field at 40 is read only when the 48-byte head holding it is there; a
    // shorter message leaves targetInfo empty.
    if (message.size() >= 48) {
        auto targetInfo = fieldOf(message, 40);
        if (!targetInfo)
            return std::nullopt;
        challenge.targetInfo = std::move(*targetInfo);
    }
    return challenge;
}

Data NTLMMessages::authenticate(const Challenge& challenge, std::string_view user, std::string_view password,
    std::string_view domain, const Data& clientChallenge, std::uint64_t timestamp)
{
    auto key = ntowfv2(user, password, domain);
    if (key.empty())
        return {};
    auto serverTime = serverTimestamp(challenge.targetInfo);
    // With the server's own time in the challenge, LMv2 is left out (zeros), as the protocol asks.
    Data lm = serverTime ? Data(24, 0) : lmv2Response(key, challenge.serverChallenge, clientChallenge);
    // A timestamp from the server replaces the caller's.
    Data nt = ntv2Response(
        key, challenge.serverChallenge, clientChallenge, serverTime.value_or(timestamp), challenge.targetInfo);
    Data domainBytes = utf16LittleEndian(domain);
    Data userBytes = utf16LittleEndian(user);

    // Signature 8, type 4, six 8-byte fields and flags 4 make 64, so the LM response starts at 64
    // and each later field right after the one before.
    constexpr std::size_t headLength = 64;
    Data message(signature.begin(), signature.end());
    appendLittleEndian(message, 3, 4);
    std::size_t offset = headLength;
    for (const Data* field : { &lm, &nt, &domainBytes, &userBytes }) {
        appendField(message, field->size(), offset);
        offset += field->size();
    }
    appendField(message, 0, offset); // workstation
    appendField(message, 0, offset); // no session key
    // Only flags both sides offer are sent, with Unicode always set, since the names are UTF-16LE.
    appendLittleEndian(message, (challenge.flags & clientFlags) | negotiateUnicode, 4);
    for (const Data* field : { &lm, &nt, &domainBytes, &userBytes })
        append(message, *field);
    return message;
}

Data NTLMMessages::ntowfv2(std::string_view user, std::string_view password, std::string_view domain)
{
    // The key is HMAC-MD5, keyed by the MD4 of the UTF-16LE password, over the UTF-16LE of the
    // capitalised user followed by the domain as given.
    auto passwordHash = Digest::md4(bytesOf(utf16LittleEndian(password)));
    if (passwordHash.empty())
        return {};
    auto identity = utf16(uppercased(codePoints(user)) + codePoints(domain));
    return Digest::hmacMd5(bytesOf(passwordHash), bytesOf(identity));
}

Data NTLMMessages::lmv2Response(const Data& responseKey, const Data& serverChallenge, const Data& clientChallenge)
{
    Data challenges = serverChallenge;
    append(challenges, clientChallenge);
    // With an 8-byte client challenge, the 16-byte HMAC plus the challenge makes 24 bytes, the
    // size of the zeros authenticate sends in its place.
    Data response = Digest::hmacMd5(bytesOf(responseKey), bytesOf(challenges));
    append(response, clientChallenge);
    return response;
}

Data NTLMMessages::ntv2Response(const Data& responseKey, const Data& serverChallenge, const Data& clientChallenge,
    std::uint64_t timestamp, const Data& targetInfo)
{
    // The blob is two bytes of 1 and six zeros, the timestamp, the client challenge, four zeros,
    // the server's AV pairs and four more zeros; the NTProofStr is the HMAC of the server
    // challenge followed by the blob.
    Data blob { 1, 1, 0, 0, 0, 0, 0, 0 };
    appendLittleEndian(blob, timestamp, 8);
    append(blob, clientChallenge);
    appendLittleEndian(blob, 0, 4);
    append(blob, targetInfo);
    appendLittleEndian(blob, 0, 4);
    Data proved = serverChallenge;
    append(proved, blob);
    Data response = Digest::hmacMd5(bytesOf(responseKey), bytesOf(proved));
    append(response, blob);
    return response;
}

std::optional<std::uint64_t> NTLMMessages::serverTimestamp(const Data& targetInfo)
{
    std::size_t at = 0;
    while (at + 4 <= targetInfo.size()) {
        auto id = readLittleEndian(targetInfo, at, 2);
        auto length = readLittleEndian(targetInfo, at + 2, 2);
        // Each pair is a 2-byte id, a 2-byte length and the value; the end marker, or a value
        // running past the data, ends the search with no result.
        if (id == avEnd || at + 4 + length > targetInfo.size())
            return std::nullopt;
        if (id == avTimestamp && length == 8)
            return readLittleEndian(targetInfo, at + 4, 8);
        at += 4 + length;
    }
    return std::nullopt;
}

std::uint64_t NTLMMessages::currentTimestamp()
{
    // At the Unix epoch this gives 11644473600 × 10000000 = 116444736000000000 ticks.
    constexpr std::uint64_t secondsFrom1601To1970 = 11644473600;
    auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    auto ticks = std::chrono::duration_cast<std::chrono::duration<std::uint64_t, std::ratio<1, 10000000>>>(sinceEpoch);
    return ticks.count() + secondsFrom1601To1970 * 10000000;
}

Data NTLMMessages::utf16LittleEndian(std::string_view utf8)
{
    return utf16(codePoints(utf8));
}

}
