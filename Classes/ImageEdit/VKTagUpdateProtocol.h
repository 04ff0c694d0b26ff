#pragma once

#include <string>

// What the tags editor tells its opener, one tag name at a time, as the user changes the list.
class VKTagUpdateProtocol {
public:
    virtual ~VKTagUpdateProtocol() = default;

    virtual void addNewTag(const std::string& tag) = 0;
    virtual void selectTag(const std::string& tag) = 0;
    virtual void deSelectTag(const std::string& tag) = 0;
    virtual void removeSelectedTag(const std::string& tag) = 0;
};
