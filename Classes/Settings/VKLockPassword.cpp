/*
 * Keeps the media lock password in the Password setting as four fields joined by '$': the scheme
 * name, the iteration count, the base64 salt and the base64 hash. set draws a fresh random salt
 * and derives the hash with PBKDF2-SHA256. verify splits the stored text with parse, derives again
 * with the stored salt, count and hash length, and compares in constant time. A setting without
 * the scheme prefix is a password stored as typed: verify still accepts it, and
 * upgradePlainPassword rewrites it as a hash.
 */
#include "Classes/Settings/VKLockPassword.h"

#include "Classes/Settings/VKSettingValues.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/Digest.h"
#include "Platform/Foundation/SecureRandom.h"
#include "Platform/Foundation/UserDefaults.h"

#include <charconv>
#include <optional>
#include <string>

namespace {

// "pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>"
constexpr std::string_view scheme = "pbkdf2-sha256";
constexpr unsigned iterations = 100000;
// parse refuses larger counts, so a stored text cannot make verify run an unbounded derivation.
constexpr unsigned maxIterations = 10000000;
constexpr std::size_t saltLength = 16;
constexpr std::size_t hashLength = 32;

struct StoredHash {
    unsigned iterations = 0;
    platform::Data salt;
    platform::Data hash;
};

// Returns the text up to the next '$' and removes it, with the '$', from text; the last field has
// no '$' and empties text. "a$" gives "a", then none.
std::optional<std::string_view> nextField(std::string_view& text)
{
    if (text.empty())
        return std::nullopt;
    auto end = text.find('$');
    std::string_view field = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return field;
}

std::optional<StoredHash> parse(std::string_view text)
{
    auto name = nextField(text);
    auto count = nextField(text);
    auto salt = nextField(text);
    auto hash = nextField(text);
    // Exactly four fields: "s$1$x$y$z" leaves "z" in text and is refused.
    if (!name || *name != scheme || !count || !salt || !hash || !text.empty())
        return std::nullopt;
    StoredHash stored;
    auto [end, error] = std::from_chars(count->data(), count->data() + count->size(), stored.iterations);
    // from_chars must consume the whole count, so "100000x" or " 1" is refused, and so is zero.
    if (error != std::errc() || end != count->data() + count->size() || stored.iterations == 0
        || stored.iterations > maxIterations)
        return std::nullopt;
    auto saltBytes = platform::Base64::decode(*salt);
    auto hashBytes = platform::Base64::decode(*hash);
    // The hash's size sets how many bytes verify derives, so an empty one is refused.
    if (!saltBytes || !hashBytes || hashBytes->empty())
        return std::nullopt;
    stored.salt = std::move(*saltBytes);
    stored.hash = std::move(*hashBytes);
    return stored;
}

// Anything else is a password stored as typed by an older version.
bool isHashed(std::string_view setting)
{
    // Only the prefix is checked here; parse does the full check when verifying.
    return setting.starts_with(scheme) && setting.substr(scheme.size()).starts_with('$');
}

std::string storedSetting()
{
    return platform::UserDefaults::standard().stringForKey(VKSettingsKeys::Password).value_or("");
}

bool store(std::string text)
{
    auto& defaults = platform::UserDefaults::standard();
    defaults.setObjectForKey(platform::Value(std::move(text)), VKSettingsKeys::Password);
    // Reports success only when synchronize says the store was written.
    return defaults.synchronize();
}

}

bool VKLockPassword::isSet()
{
    return !storedSetting().empty();
}

bool VKLockPassword::fits(std::string_view password)
{
    const auto range = VKSettingValues::rangeOf(VKSettingsKeys::Password);
    return range && VKSettingValues::parse(*range, password);
}

bool VKLockPassword::set(std::string_view password)
{
    if (!fits(password))
        return false;
    // After fits, so the empty text clears the setting rather than hashing an empty password.
    if (password.empty())
        return clear();
    platform::Data salt = platform::SecureRandom::bytes(saltLength);
    platform::Data hash = platform::Digest::pbkdf2Sha256(password, salt, iterations, hashLength);
    // With the 100000 count this reads "pbkdf2-sha256$100000$", then the base64 of the 16 salt
    // bytes, '$', and the base64 of the 32 hash bytes.
    return store(std::string(scheme) + "$" + std::to_string(iterations) + "$" + platform::Base64::encode(salt) + "$"
        + platform::Base64::encode(hash));
}

bool VKLockPassword::clear()
{
    return store("");
}

bool VKLockPassword::upgradePlainPassword()
{
    std::string setting = storedSetting();
    if (setting.empty() || isHashed(setting))
        return true;
    // set rehashes the plain text; when it no longer fits the range, set returns false and the
    // plain text stays.
    return set(setting);
}

bool VKLockPassword::verify(std::string_view candidate)
{
    std::string setting = storedSetting();
    if (setting.empty())
        return candidate.empty();
    if (!isHashed(setting)) // Digests first, so that not even the length is compared in the clear.
        return platform::Digest::constantTimeEqual(
            platform::Digest::sha256(candidate), platform::Digest::sha256(setting));
    auto stored = parse(setting);
    if (!stored)
        return false;
    platform::Data computed = platform::Digest::pbkdf2Sha256(
        candidate, stored->salt, stored->iterations, stored->hash.size());
    return platform::Digest::constantTimeEqual(computed, stored->hash);
}
