#pragma once

#include <vector>

// The bundle's "EffectsInfo" list: which effect ids the filter and adjust tools look at. A missing
// or malformed file reads as two empty lists, which leaves the tools working but showing nothing
// as already applied.
struct EffectsInfo {
    static EffectsInfo read();

    // Element 0: the filter each thumbnail shows, in order.
    std::vector<int> filters;
    // Element 1: the adjustments shown as applied when the adjust tool opens.
    std::vector<int> adjustments;
};
