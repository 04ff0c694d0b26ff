/*
 * Builds the editor's reset effect set and counts the applied effects.
 */
#include "Classes/Model/_Effects.h"

#include <algorithm>

_Effects _Effects::resetSet()
{
    _Effects effects;
    effects.fEffectsValue.fill(1.0f);
    // -1 fails isEffectID, so no effect is active or deleted.
    effects.eActiveEffect = -1;
    effects.eDeletedEffect = -1;
    return effects;
}

int _Effects::appliedCount() const
{
    return static_cast<int>(std::count(bEffectsList.begin(), bEffectsList.end(), true));
}
