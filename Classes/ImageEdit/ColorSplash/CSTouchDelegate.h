/*
 * The colour-splash screen implements this to receive all four touch phases from CSTouchView, each
 * with that phase's touches and the whole event.
 */
#pragma once

#include "Platform/UI/Touch.h"

// Takes the touches of the colour-splash screen's transparent touch view.
class CSTouchDelegate {
public:
    virtual ~CSTouchDelegate() = default;

    virtual void tBeganWithEvent(const platform::Touches& touches, const platform::Event& event) = 0;
    virtual void tMovedWithEvent(const platform::Touches& touches, const platform::Event& event) = 0;
    virtual void tEndedWithEvent(const platform::Touches& touches, const platform::Event& event) = 0;
    virtual void tCancelledWithEvent(const platform::Touches& touches, const platform::Event& event) = 0;
};
