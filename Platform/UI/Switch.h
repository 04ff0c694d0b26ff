#pragma once

#include "Platform/UI/Control.h"

#include <memory>

namespace platform {

class Label;

// An on/off switch of a settings row. A tap that lifts inside flips it and reports ValueChanged;
// setting the state from code reports nothing. It keeps the handset's size, 94 x 27 points, and
// shows dimmed while disabled.
class Switch : public Control {
public:
    static constexpr double width = 94.0;
    static constexpr double height = 27.0;

    static std::shared_ptr<Switch> create(Point origin = {});
    explicit Switch(Point origin);

    bool isOn() const { return on_; }
    void setOn(bool on, bool animated = false);

    void touchesEnded(const Touches& touches, const Event& event) override;

protected:
    void stateDidChange() override { showState(); }

private:
    void showState();

    bool on_ = false;
    std::shared_ptr<Label> text_;
    std::shared_ptr<View> knob_;
};

}
