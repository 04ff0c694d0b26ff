/*
 * Reads each service address, the account to follow and the application keys from the standard
 * user defaults, with a fixed fallback for each key.
 */
#include "TwitterServiceSettings.h"

#include "Classes/Settings/VKSettingsKeys.h"
#include "Platform/Foundation/UserDefaults.h"

namespace {

std::string setting(std::string_view key, std::string_view fallback)
{
    // A key that is missing or holds an empty string gives the fallback, so an emptied setting
    // cannot blank an address. For the three keys the fallback is itself empty.
    auto value = platform::UserDefaults::standard().stringForKey(key);
    return value && !value->empty() ? *value : std::string(fallback);
}

}

std::string TwitterServiceSettings::apiURL()
{
    return setting(VKSettingsKeys::TwitterAPIURL, "https://api.twitter.com/1");
}

std::string TwitterServiceSettings::oauthURL()
{
    return setting(VKSettingsKeys::TwitterOAuthURL, "https://api.twitter.com/oauth");
}

std::string TwitterServiceSettings::twitPicURL()
{
    return setting(VKSettingsKeys::TwitPicAPIURL, "https://api.twitpic.com");
}

std::string TwitterServiceSettings::twitVidURL()
{
    return setting(VKSettingsKeys::TwitVidAPIURL, "https://im.twitvid.com/api");
}

std::string TwitterServiceSettings::followAccount()
{
    return setting(VKSettingsKeys::TwitterFollowAccount, "Quorvel");
}

std::string TwitterServiceSettings::consumerKey()
{
    return setting(VKSettingsKeys::TwitterConsumerKey, "");
}

std::string TwitterServiceSettings::consumerSecret()
{
    return setting(VKSettingsKeys::TwitterConsumerSecret, "");
}

std::string TwitterServiceSettings::twitPicKey()
{
    return setting(VKSettingsKeys::TwitPicAPIKey, "");
}

bool TwitterServiceSettings::hasConsumerKeys()
{
    // Both values must be non-empty. Each call reads the defaults again, since nothing here is
    // cached.
    return !consumerKey().empty() && !consumerSecret().empty();
}
