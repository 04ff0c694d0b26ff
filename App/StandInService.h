#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// A stand-in service (a Python script of scripts/, such as the geocoding service's) as a child
// process on 127.0.0.1: started with the script's options, it answers the address it serves at;
// it ends with its owner.
class StandInService {
public:
    // What the script prints first: its port, or its port and then, on the next line, the PEM file
    // of the certificate authority that signed its certificate (empty when it serves plain HTTP).
    enum class Announces { Port, PortAndAuthority };

    // Nothing when python3 or the script could not start, or it said no port within 30 s.
    static std::unique_ptr<StandInService> start(
        std::string_view script, const std::vector<std::string>& options = {}, Announces announces = Announces::Port);
    ~StandInService();
    StandInService(const StandInService&) = delete;
    StandInService& operator=(const StandInService&) = delete;

    // "http://127.0.0.1:PORT", or "https://..." when it named a certificate authority.
    const std::string& address() const { return address_; }
    const std::string& certificateAuthority() const { return certificateAuthority_; }
    static std::filesystem::path scriptPath(std::string_view script);

private:
    StandInService(pid_t child, std::string address, std::string certificateAuthority);

    pid_t child_;
    std::string address_;
    std::string certificateAuthority_;
};
