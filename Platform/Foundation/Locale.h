#pragma once

#include <string>
#include <vector>

namespace platform {

// The languages the user prefers, most preferred first, as language codes ("en", "fr").
class Locale {
public:
    // The "AppleLanguages" setting when it holds any; otherwise the one language of the process's
    // locale (LC_ALL, LC_MESSAGES, then LANG), English for the C or POSIX locale or none at all.
    static std::vector<std::string> preferredLanguages();
    // The language code of a locale name such as "fr_FR.UTF-8"; "en" for "C", "POSIX" or "".
    static std::string languageOfLocaleName(const std::string& name);
};

}
