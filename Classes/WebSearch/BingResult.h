#pragma once

#include "Platform/Foundation/Value.h"

#include <memory>

// One result of a search: the attributes of its element as the service sent them. Results are
// plain values once read; they are kept in a keyed archive as dictionaries that name their kind.
class BingResult {
public:
    explicit BingResult(platform::Dictionary attributes);
    virtual ~BingResult() = default;

    static std::shared_ptr<BingResult> initWithDictionary(platform::Dictionary attributes);

    const platform::Dictionary& attrDict() const { return attrDict_; }

    virtual platform::Dictionary encodeWithCoder() const;
    // The kind the archive names, or nothing for an entry that is no result.
    static std::shared_ptr<BingResult> initWithCoder(const platform::Value& archived);

    // A result of the kind of that name ("BingWebResult", ...) with those attributes; nothing
    // for a name of no kind.
    static std::shared_ptr<BingResult> makeResultOfKind(std::string_view kind, platform::Dictionary attributes);

    // The archive's key naming the kind of an entry.
    static constexpr std::string_view classKey = "$class";

protected:
    // The kind the archive names.
    virtual std::string_view archivedClassName() const { return "BingResult"; }
    // Text attribute, or nothing; whole number attribute, or 0.
    std::optional<std::string> text(std::string_view key) const;
    std::uint32_t number(std::string_view key) const;

private:
    platform::Dictionary attrDict_;
};
