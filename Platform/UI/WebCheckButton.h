#pragma once

#include "Platform/UI/Button.h"

namespace platform {

// A page's checkbox or radio button in the platform's look, as browsers draw these whatever the
// page's borders say: a white box (round for a radio button) with a grey edge, filled with the
// tint and marked in white when selected. It is still a button: a tap toggles it (through the
// action its owner adds) and its label is how the simulator finds it.
class WebCheckButton final : public Button {
public:
    enum class Shape { Box, Round };

    static std::shared_ptr<WebCheckButton> create(Shape shape, const Rect& frame);
    WebCheckButton(Shape shape, const Rect& frame);

    void drawRect(BitmapContext& context, const Rect& rect) override;

protected:
    bool drawsContent() const override { return true; }
    void stateDidChange() override;

private:
    Shape shape_;
};

}
