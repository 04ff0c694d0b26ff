#pragma once

#include "Platform/UI/Button.h"

#include <memory>

// An adjust tool button that remembers whether the slider controls its adjustment and whether
// the photo has it.
class VKAdjustButton : public platform::Button {
public:
    // The bits of mSelectedState.
    static constexpr int selectedBit = 2;
    static constexpr int appliedBit = 4;

    static std::shared_ptr<VKAdjustButton> create(const platform::Rect& frame);
    explicit VKAdjustButton(const platform::Rect& frame);

    int mSelectedState() const { return mSelectedState_; }
    void setMSelectedState(int state) { mSelectedState_ = state; }
    // Toggles the given bits.
    void resetState(int bits) { mSelectedState_ ^= bits; }
    bool isApplied() const { return (mSelectedState_ & appliedBit) != 0; }
    bool isSelectedAdjustment() const { return (mSelectedState_ & selectedBit) != 0; }

private:
    int mSelectedState_ = 0;
};
