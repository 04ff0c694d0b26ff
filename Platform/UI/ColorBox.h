#pragma once

#include "Platform/UI/Button.h"

#include <memory>

namespace platform {

// A square button that offers one colour (its background): selected, it wears a thick frame.
class ColorBox : public Button {
public:
    static std::shared_ptr<ColorBox> create(const Rect& frame, Color colour, int tag);
    ColorBox(const Rect& frame, Color colour);

protected:
    void stateDidChange() override;
};

}
