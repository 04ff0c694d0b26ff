#pragma once

#include "Platform/Foundation/Value.h"

#include <string_view>

// The defaults of every registered setting, registered in one call before the application
// delegate's first use (and so before any screen, the media store or the id generator reads).
class VKDefaultSettings {
public:
    // The maker's product page that the information screen's More tab shows.
    static constexpr std::string_view defaultProductPageURL = "https://pelmo.example/more/";

    // The table in registration order, each value with the number width its readers expect.
    static platform::Dictionary defaults();
    // Also the point where settings an older version wrote are brought up to date (the secrets
    // among them move out when the store first reads its files).
    static void registerDefaults();
    // "© " followed by the localised "Copyright"; also what the copyright screen writes back
    // when the user clears its text.
    static std::string defaultCopyrightText();
};
