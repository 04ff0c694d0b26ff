#pragma once

#include "Platform/UI/Touch.h"

namespace platform {

// Anything that can take touches: views and the controllers of their screens. What a responder
// does not handle goes up the chain to its next responder.
class Responder {
public:
    virtual ~Responder() = default;

    virtual Responder* nextResponder() const { return nullptr; }

    virtual void touchesBegan(const Touches& touches, const Event& event);
    virtual void touchesMoved(const Touches& touches, const Event& event);
    virtual void touchesEnded(const Touches& touches, const Event& event);
    virtual void touchesCancelled(const Touches& touches, const Event& event);

    virtual bool canBecomeFirstResponder() const { return false; }
};

}
