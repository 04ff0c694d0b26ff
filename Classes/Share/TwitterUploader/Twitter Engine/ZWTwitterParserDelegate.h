#pragma once

#include "ZWTwitterEngineDelegate.h"

// Told by a Twitter reply parser how its parse ended.
class ZWTwitterParserDelegate {
public:
    virtual ~ZWTwitterParserDelegate() = default;
    virtual void parsingSucceededForRequestOfResponseTypeWithParsedObjects(
        const std::string& identifier, int responseType, const ZWTwitterRecords& records)
        = 0;
    virtual void parsingFailedForRequestOfResponseTypeWithError(
        const std::string& identifier, int responseType, const ZWTwitterError& error)
        = 0;
};
