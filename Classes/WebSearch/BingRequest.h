#pragma once

#include "Platform/Foundation/Value.h"

#include <optional>
#include <string>

// One kind of search and its parameters. Every request starts with the service version and
// market the client speaks; each kind adds the source it searches and parameters of its own.
class BingRequest {
public:
    BingRequest();
    virtual ~BingRequest() = default;

    void setVersion(const std::string& version);
    void setMarket(const std::string& market);
    void setAdult(const std::string& adult);
    void setOptions(const std::string& options);
    void setLatitude(double latitude);
    void setLongitude(double longitude);
    void setLanguage(const std::string& language);
    void setRadius(double radius);

    // The query parameters, each "&Name=value", in a fixed order; nothing when none is set.
    virtual std::optional<std::string> requestOptions() const;
    // The source the service searches ("image", ...); the base class searches none.
    virtual std::optional<std::string> sourceType() const;
    // Drops the parameters every kind shares, for a request sent as part of a bundle.
    void removeParentOptions();

    const platform::Dictionary& attrDict() const { return attrDict_; }

protected:
    platform::Dictionary attrDict_;
};
