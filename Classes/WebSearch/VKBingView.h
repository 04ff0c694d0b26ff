#pragma once

#include "Platform/UI/View.h"

// The search screen's root view: it keeps to the room under the navigation bar when a
// container makes it taller.
class VKBingView : public platform::View {
public:
    static constexpr double maximumHeight = 416.0;

    static std::shared_ptr<VKBingView> create(const platform::Rect& frame);
    using View::View;

    void layoutSubviews() override;
};
