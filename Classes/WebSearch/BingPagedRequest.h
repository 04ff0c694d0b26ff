#pragma once

#include "Classes/WebSearch/BingRequest.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A request of one source whose answers come a page at a time: after the shared parameters,
// "<Source>.Count" and "<Source>.Offset", then the kind's own parameters in the order it lists
// them. Each kind names its source's parameter prefix ("Image", "Web", ...).
class BingPagedRequest : public BingRequest {
public:
    void setCount(std::uint32_t count);
    void setOffset(std::uint32_t offset);

    std::optional<std::string> requestOptions() const override;

protected:
    // A key of the request's values and the name the service knows it by, after the prefix.
    struct OwnParameter {
        std::string_view key;
        std::string_view name;
    };

    explicit BingPagedRequest(std::string_view prefix, std::vector<OwnParameter> ownParameters);
    void setText(std::string_view key, const std::string& value);

private:
    std::string prefix_;
    std::vector<OwnParameter> ownParameters_;
};
