/*
 * Header look-up on a response by linear scan: repeated fields join in arrival order, so fields a
 * then b give "a, b".
 */
#include "Platform/Foundation/URLResponse.h"

#include "Platform/Foundation/HTTPText.h"

namespace platform {

std::optional<std::string> URLResponse::headerField(std::string_view name) const
{
    std::optional<std::string> joined;
    for (const auto& [field, value] : headerFields) {
        if (!httptext::equalsIgnoringCase(field, name))
            continue;
        joined = joined ? *joined + ", " + value : value;
    }
    return joined;
}

}
