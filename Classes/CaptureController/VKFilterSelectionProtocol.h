#pragma once

#include <cstdint>

// What a filter tile tells its overlay when a touch selects or deselects it.
class VKFilterSelectionProtocol {
public:
    virtual ~VKFilterSelectionProtocol() = default;

    virtual void filterTagSelectStatus(std::int32_t tag, bool selected) = 0;
};
