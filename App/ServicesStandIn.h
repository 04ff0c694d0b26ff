#pragma once

#include "Platform/Foundation/Value.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class StandInService;

// The one stand-in server of every web service (scripts/services-standin.py) as a child process
// on 127.0.0.1, with the calls that control it. The simulator's `services` commands and the tests
// start it the same way and point the application's settings at it.
class ServicesStandIn {
public:
    // Nothing when the server did not start or did not say what to point the settings at. The
    // log file, when given, collects every request as a JSON line.
    static std::unique_ptr<ServicesStandIn> start(const std::filesystem::path& logFile = {});
    ~ServicesStandIn();
    ServicesStandIn(const ServicesStandIn&) = delete;
    ServicesStandIn& operator=(const ServicesStandIn&) = delete;

    // "https://127.0.0.1:PORT".
    const std::string& address() const;
    const std::string& certificateAuthority() const;
    // Setting key -> full address of the stand-in.
    const platform::Dictionary& settings() const { return settings_; }
    // Credentials-file entry -> test key, for this run only.
    const platform::Dictionary& credentials() const { return credentials_; }

    // Points the settings and credentials at the stand-in for this run only, and trusts its
    // certificate authority.
    void pointApplicationHere() const;
    // Undoes pointApplicationHere: the settings answer their public addresses again.
    static void pointApplicationAtPublicServices();

    // The next answer of `service` fails as `code` says (several calls queue up); false for a
    // service or a code the stand-ins do not know.
    [[nodiscard]] bool fail(const std::string& service, const std::string& code) const;
    // Service -> (code -> what it does to the next answer), in the stand-ins' order; "NUMBER"
    // stands for any number. Nothing when the server did not answer.
    std::optional<platform::Dictionary> failures() const;
    static constexpr std::string_view anyNumber = "NUMBER";
    // Every request the stand-ins received so far, each a dictionary (service, method, path,
    // query, headers, body_size, verdict); nothing when the server did not answer.
    std::optional<platform::Array> log() const;

private:
    ServicesStandIn(
        std::unique_ptr<StandInService> service, platform::Dictionary settings, platform::Dictionary credentials);

    std::unique_ptr<StandInService> service_;
    platform::Dictionary settings_;
    platform::Dictionary credentials_;
};
