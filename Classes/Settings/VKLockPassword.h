#pragma once

#include <string_view>

// The media lock password, kept in the `Password` setting as a salted PBKDF2-SHA256 hash
// rather than as typed. An empty setting still means that no password is set.
class VKLockPassword {
public:
    static bool isSet();
    // Whether the settings' values table takes the text as a password (its length, its characters).
    static bool fits(std::string_view password);
    // An empty password clears it. False when it does not fit, or the settings could not be saved.
    [[nodiscard]] static bool set(std::string_view password);
    [[nodiscard]] static bool clear();
    // Replaces a password that an older version stored as typed by its hash; false when the
    // settings could not be saved. Until then the typed value still verifies.
    [[nodiscard]] static bool upgradePlainPassword();
    // Compares in constant time. With no password set only the empty text matches.
    static bool verify(std::string_view candidate);
};
