#pragma once

#include "Platform/UI/Button.h"

#include <functional>
#include <memory>
#include <string>

// The strip of buttons along the bottom of the fill-flash and rotate tools: equal slots, each an
// icon ("<image>.png", "<image>On.png" when selected, "<image>Grey.png" when disabled) named for
// people and the simulator by its label, acting on touch-up.
class ToolStrip {
public:
    // Below a 320 x 427 preview, as the last subview of `root`.
    ToolStrip(platform::View& root, int slots);

    std::shared_ptr<platform::Button> addButton(
        int slot, std::string label, const std::string& image, std::function<void(platform::Control*)> action);

    // The action reaches the controller only while it lives.
    template <typename Controller>
    std::shared_ptr<platform::Button> addButton(int slot, std::string label, const std::string& image,
        const std::shared_ptr<Controller>& controller, void (Controller::*action)(platform::Control*))
    {
        return addButton(slot, std::move(label), image,
            [weak = std::weak_ptr<Controller>(controller), action](platform::Control* sender) {
                if (auto strong = weak.lock())
                    ((*strong).*action)(sender);
            });
    }

private:
    std::shared_ptr<platform::View> strip_;
    double slotWidth_;
};
