#pragma once

#include "Classes/Model/_Effects.h"

#include <cstdint>

// What the editor asks of a photo's effect set. Effect ids run from 0 to 13; other ids are
// ignored (reads answer "off" and 1.0).
class VKMediaEffects {
public:
    virtual ~VKMediaEffects() = default;

    virtual void resetAllEffects() = 0;
    virtual void resetDeletedEffect() = 0;
    virtual _Effects effectSet() const = 0;
    virtual void setActiveEffect(int effect) = 0;
    virtual void removeAllEffects() = 0;
    virtual std::int16_t effectCount() const = 0;
    virtual bool effectExists(int effect) const = 0;
    // Turns the effect off, puts its value back to 1.0 and remembers it as the deleted one.
    virtual void removeEffect(int effect) = 0;
    virtual float getValueForEffect(int effect) const = 0;
    virtual void addEffectWithValues(int effect, float value) = 0;
};
