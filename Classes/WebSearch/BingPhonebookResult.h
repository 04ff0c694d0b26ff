#pragma once

#include "Classes/WebSearch/BingResult.h"

#include <cstdint>
#include <optional>
#include <string>

// A business or person found in the phone book. The image search screen never asks for this kind; its readers look up
// the attributes the service sends, an absent one reading as nothing (or 0).
class BingPhonebookResult : public BingResult {
public:
    using BingResult::BingResult;

    std::optional<std::string> title() const { return text("Title"); }
    std::optional<std::string> url() const { return text("Url"); }
    std::optional<std::string> business() const { return text("Business"); }
    std::optional<std::string> phoneNumber() const { return text("PhoneNumber"); }
    std::optional<std::string> address() const { return text("Address"); }
    std::optional<std::string> city() const { return text("City"); }
    std::optional<std::string> stateOrProvince() const { return text("StateOrProvince"); }
    std::optional<std::string> countryOrRegion() const { return text("CountryOrRegion"); }
    std::optional<std::string> postalCode() const { return text("PostalCode"); }
    // Decimal degrees, as the service wrote them.
    std::optional<std::string> latitude() const { return text("Latitude"); }
    std::optional<std::string> longitude() const { return text("Longitude"); }
    std::optional<std::string> displayUrl() const { return text("DisplayUrl"); }

    static constexpr std::string_view className = "BingPhonebookResult";

protected:
    std::string_view archivedClassName() const override { return className; }
};
