#pragma once

#include <cctype>
#include <map>
#include <sstream>
#include <string>

// One HTTP reply as a test reads it off the wire.
struct HTTPReply {
    int status = 0;
    std::map<std::string, std::string> headers; // names lower-cased
    std::string body;

    // Whether `wire` holds `count` whole replies (bodies by their Content-Length).
    static bool complete(std::string wire, int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            std::size_t end = wire.find("\r\n\r\n");
            if (end == std::string::npos)
                return false;
            std::size_t before = wire.size();
            HTTPReply reply = parse(wire);
            std::size_t wanted = reply.headers.count("content-length") ? std::stoul(reply.headers["content-length"])
                                                                       : 0;
            if (before - (end + 4) < wanted)
                return false;
        }
        return true;
    }

    // Splits one reply off the front of `wire`; a reply to HEAD has no body whatever its length.
    static HTTPReply parse(std::string& wire, bool headOnly = false)
    {
        HTTPReply reply;
        std::size_t end = wire.find("\r\n\r\n");
        if (end == std::string::npos)
            return reply;
        std::istringstream lines(wire.substr(0, end));
        wire.erase(0, end + 4);
        std::string line;
        std::getline(lines, line);
        reply.status = std::stoi(line.substr(9, 3));
        while (std::getline(lines, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            auto colon = line.find(": ");
            std::string name = line.substr(0, colon);
            for (auto& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            reply.headers[name] = line.substr(colon + 2);
        }
        std::size_t length = reply.headers.count("content-length") && !headOnly
            ? std::stoul(reply.headers["content-length"])
            : 0;
        reply.body = wire.substr(0, length);
        wire.erase(0, std::min(length, wire.size()));
        return reply;
    }
};
