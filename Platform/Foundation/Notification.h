#pragma once

#include <any>
#include <map>
#include <string>
#include <string_view>

namespace platform {

// What a notification carries besides its name: objects by key, as the poster and its observers
// agree (a record, an error report, a number).
using UserInfo = std::map<std::string, std::any>;

// The name a notification was posted under. It views the poster's text, so it lives as long as
// the post; an observer that keeps it past its handler keeps a copy (it converts to a string).
class NotificationName {
public:
    constexpr NotificationName(std::string_view name = {})
        : name_(name)
    {
    }
    constexpr operator std::string_view() const { return name_; }
    operator std::string() const { return std::string(name_); }
    friend constexpr bool operator==(NotificationName a, std::string_view b) { return a.name_ == b; }

private:
    std::string_view name_;
};

struct Notification {
    NotificationName name;
    // Who posted it; only compared, never used.
    const void* object = nullptr;
    UserInfo userInfo;
};

}
