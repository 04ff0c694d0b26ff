#pragma once

#include <any>
#include <map>
#include <string>

namespace platform {

// What a notification carries besides its name: objects by key, as the poster and its observers
// agree (a record, an error report, a number).
using UserInfo = std::map<std::string, std::any>;

struct Notification {
    std::string name;
    // Who posted it; only compared, never used.
    const void* object = nullptr;
    UserInfo userInfo;
};

}
