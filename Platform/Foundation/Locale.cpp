/*
 * Works out the user's preferred language codes: first from the stored "AppleLanguages" array, and
 * only when that yields nothing from the locale variables of the process.
 */
#include "Platform/Foundation/Locale.h"

#include "Platform/Foundation/UserDefaults.h"

#include <cstdlib>

namespace platform {

namespace {

std::string localeName()
{
    // The first variable that is set and not empty wins, so LC_ALL overrides LANG; with none set
    // the result is empty, which languageOfLocaleName turns into "en".
    for (const char* variable : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        if (const char* value = std::getenv(variable); value && *value)
            return value;
    }
    return {};
}

}

std::vector<std::string> Locale::preferredLanguages()
{
    std::vector<std::string> languages;
    if (auto stored = UserDefaults::standard().arrayForKey("AppleLanguages")) {
        for (const Value& language : *stored) {
            if (language.type() == Value::Type::String && !language.stringValue().empty())
                languages.push_back(language.stringValue());
        }
    }
    if (languages.empty())
        languages.push_back(languageOfLocaleName(localeName()));
    return languages;
}

std::string Locale::languageOfLocaleName(const std::string& name)
{
    // Cuts at the first '_', '.' or '@': "fr_FR.UTF-8" gives "fr" and "de@euro" gives "de".
    const std::string language = name.substr(0, name.find_first_of("_.@"));
    if (language.empty() || language == "C" || language == "POSIX")
        return "en";
    return language;
}

}
