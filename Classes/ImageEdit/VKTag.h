#pragma once

#include <string>

// One row of the tags editor: a tag's name and whether it is ticked.
class VKTag {
public:
    VKTag(std::string tagName, bool tagState)
        : mTagName_(std::move(tagName))
        , mTagState_(tagState)
    {
    }

    const std::string& mTagName() const { return mTagName_; }
    void setMTagName(std::string name) { mTagName_ = std::move(name); }
    bool mTagState() const { return mTagState_; }
    void setMTagState(bool state) { mTagState_ = state; }

private:
    std::string mTagName_;
    bool mTagState_;
};
