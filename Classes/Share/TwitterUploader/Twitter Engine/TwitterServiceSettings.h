#pragma once

#include <string>

// Where the Twitter classes find the services and the application's keys: settings with the
// public addresses as defaults (tests and `services local` point them at the stand-ins) and
// credentials-file entries for the keys, empty unless someone supplies them.
class TwitterServiceSettings {
public:
    // "https://api.twitter.com/1": the REST interface.
    static std::string apiURL();
    // "https://api.twitter.com/oauth": request_token, authorize and access_token below it.
    static std::string oauthURL();
    // "https://api.twitpic.com": the picture service, whose upload is "/1/upload.xml" below it.
    static std::string twitPicURL();
    // "https://im.twitvid.com/api": the video service.
    static std::string twitVidURL();
    // The account the follow prompt offers.
    static std::string followAccount();
    static std::string consumerKey();
    static std::string consumerSecret();
    static std::string twitPicKey();
    // Both consumer values are there: without them no sign-in is tried.
    static bool hasConsumerKeys();
};
