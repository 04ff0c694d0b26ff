#pragma once

#include "Classes/Share/TwitterUploader/Twitter Engine/ZWTwitterError.h"
#include "Platform/Foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>

// What the Twitter query controller and its photo requests report. Every operation is optional.
// An "info" is what the service answered: TwitPic's raw reply (a string) or the posted status's
// records (an array of dictionaries) for a photo, TwitVid's answer (a dictionary) for a video, the
// followed user's records for a follow.
class NXTwitterQueryDelegate {
public:
    virtual ~NXTwitterQueryDelegate() = default;
    virtual void photoUploadSucceededWithInfo(const platform::Value& /*info*/) { }
    virtual void photoUploadFailedWithError(const ZWTwitterError& /*error*/) { }
    virtual void requestDidReceiveBytesTotalExpected(std::uint64_t /*received*/, std::uint64_t /*total*/) { }
    virtual void requestDidSendBytesTotalExpected(std::uint64_t /*sent*/, std::uint64_t /*total*/) { }
    virtual void videoUploadSucceededWithInfo(const platform::Value& /*info*/) { }
    virtual void videoUploadFailedWithError(const ZWTwitterError& /*error*/) { }
    virtual void queryExecutionFailedInfo(const std::string& /*query*/, const ZWTwitterError& /*error*/) { }
    virtual void queryExecutedInfo(const std::string& /*query*/, const platform::Value& /*info*/) { }
    virtual void authenticationCancelled() { }
    virtual void authenticationFailed(const std::optional<ZWTwitterError>& /*error*/) { }
    virtual void authenticatedWithInfo(const platform::Value& /*info*/) { }
};
