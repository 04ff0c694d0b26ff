#pragma once

#include <array>

// A photo's effect set, copied by value: which of the effects are applied, the value of each,
// the effect being edited and the one removed last. It lives in memory only; what each effect
// id means belongs to the editor's rendering.
struct _Effects {
    static constexpr int effectCount = 14;

    // All effects off, every value 1.0, neither an active nor a deleted effect.
    static _Effects resetSet();
    static bool isEffectID(int effect) { return effect >= 0 && effect < effectCount; }

    // How many effects are on.
    int appliedCount() const;

    // Value-initialised (as a new video's set is): everything off, 0.0 and 0.
    std::array<bool, effectCount> bEffectsList {};
    std::array<float, effectCount> fEffectsValue {};
    int eActiveEffect = 0;
    int eDeletedEffect = 0;
};
