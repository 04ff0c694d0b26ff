#pragma once

#include "Platform/Foundation/Value.h"

#include <optional>
#include <string_view>

// The video service's answer, <rsp status="ok|fail"> with child elements, read into a dictionary:
// "status" from the root's attribute, each child's text under its name, and a failure's
// <err code="..." msg="..."/> as "error_code" and "error". A "status" child, as older answers
// carry it, stands beside the attribute. Nothing when the text is no such document.
class TwitVidAnswer {
public:
    static std::optional<platform::Dictionary> parse(std::string_view xml);
};
