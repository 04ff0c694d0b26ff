#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// The stand-in geocoding service (scripts/geocoder-standin.py) as a child process on 127.0.0.1:
// started with the script's options, it answers the address it serves at; it ends with its owner.
class GeocoderStandIn {
public:
    // Nothing when python3 or the script could not start, or it said no port within 30 s.
    static std::unique_ptr<GeocoderStandIn> start(const std::vector<std::string>& options = {});
    ~GeocoderStandIn();
    GeocoderStandIn(const GeocoderStandIn&) = delete;
    GeocoderStandIn& operator=(const GeocoderStandIn&) = delete;

    // "http://127.0.0.1:PORT".
    const std::string& address() const { return address_; }
    static std::filesystem::path scriptPath();

private:
    GeocoderStandIn(pid_t child, std::string address);

    pid_t child_;
    std::string address_;
};
